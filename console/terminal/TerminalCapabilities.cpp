#include "console/terminal/TerminalCapabilities.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <termios.h>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

#include "console/terminal/CapabilityParameters.h"
#include "console/terminal/DelayMark.h"
#include "console/terminal/PaddingDelay.h"
#include "console/terminal/TerminfoEntryFile.h"

namespace tmorph {

namespace {

using Caps = TerminalCapabilities;
using Member = std::variant<const char * Caps::*, bool Caps::*, int Caps::*>;

// Every capability the program uses: its terminfo name, where it goes, and
// its value in the built-in description, which stands in for a terminal type
// the database lacks. That description claims only the common ground of the
// terminals that speak the xterm control sequences: 8 colours, automatic
// margins with the newline glitch, insert mode, no padding. What some of
// them lack it leaves out: back-colour erase (some erase in their default
// colours whatever the current ones) and the counted scroll. For a flag a
// value means set; for a number it is the number. A string's parameters are
// the numbers the program expands it with (put: none, putWith: one to three).
struct Capability {
    const char* name;
    Member member;
    const char* builtIn;
    int parameters;
};

constexpr Capability capabilities[] = {
    {"cup", &Caps::cursorAddress, "\033[%i%p1%d;%p2%dH", 2},
    {"csr", &Caps::changeScrollRegion, "\033[%i%p1%d;%p2%dr", 2},
    {"civis", &Caps::cursorInvisible, "\033[?25l", 0},
    {"cnorm", &Caps::cursorNormal, "\033[?25h", 0},
    {"cvvis", &Caps::cursorVeryVisible, nullptr, 0},
    {"sgr0", &Caps::exitAttributes, "\033(B\033[m", 0},
    {"op", &Caps::originalPair, "\033[39;49m", 0},
    {"setaf", &Caps::setForeground, "\033[3%p1%dm", 1},
    {"setab", &Caps::setBackground, "\033[4%p1%dm", 1},
    {"setrgbf", &Caps::setRgbForeground, nullptr, 3},
    {"setrgbb", &Caps::setRgbBackground, nullptr, 3},
    {"clear", &Caps::clearScreen, "\033[H\033[2J", 0},
    {"ed", &Caps::clearToScreenEnd, "\033[J", 0},
    {"el", &Caps::clearToLineEnd, "\033[K", 0},
    {"ech", &Caps::eraseCharacters, nullptr, 1},
    {"ind", &Caps::scrollForward, "\n", 0},
    {"indn", &Caps::scrollForwardBy, nullptr, 1},
    {"ri", &Caps::scrollReverse, "\033M", 0},
    {"cr", &Caps::carriageReturn, "\r", 0},
    {"cud1", &Caps::cursorDown, "\n", 0},
    {"cuu1", &Caps::cursorUp, "\033[A", 0},
    {"cud", &Caps::cursorDownBy, "\033[%p1%dB", 1},
    {"cuu", &Caps::cursorUpBy, "\033[%p1%dA", 1},
    {"cub1", &Caps::cursorLeft, "\b", 0},
    {"hpa", &Caps::columnAddress, "\033[%i%p1%dG", 1},
    {"dch1", &Caps::deleteCharacter, "\033[P", 0},
    {"dch", &Caps::deleteCharacters, "\033[%p1%dP", 1},
    {"ich1", &Caps::insertCharacter, nullptr, 0},
    {"ich", &Caps::insertCharacters, "\033[%p1%d@", 1},
    {"smir", &Caps::enterInsertMode, "\033[4h", 0},
    {"rmir", &Caps::exitInsertMode, "\033[4l", 0},
    {"rmam", &Caps::autowrapOff, "\033[?7l", 0},
    {"smam", &Caps::autowrapOn, "\033[?7h", 0},
    {"pad", &Caps::padCharacter, nullptr, 0},
    {"Sync", &Caps::synchronizedOutput, nullptr, 1},
    {"bce", &Caps::backColorErase, nullptr, 0},
    {"am", &Caps::autoRightMargin, "yes", 0},
    {"xenl", &Caps::eatNewlineGlitch, "yes", 0},
    {"mir", &Caps::movesInInsertMode, "yes", 0},
    {"xon", &Caps::xonXoff, nullptr, 0},
    {"npc", &Caps::noPadCharacter, nullptr, 0},
    {"colors", &Caps::colors, "8", 0},
    {"RGB", &Caps::directColours, nullptr, 0},
    {"RGB", &Caps::directColourBits, nullptr, 0},
    {"RGB", &Caps::directColourLayout, nullptr, 0},
    {"lines", &Caps::entryRows, "24", 0},
    {"cols", &Caps::entryColumns, "80", 0},
    {"pb", &Caps::paddingBaudRate, nullptr, 0},
};

const char* stringCapability(const char* name) {
    char* value = tigetstr(name);
    // tigetstr says "not a string capability" with the address -1.
    if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) return nullptr;
    return value;
}

template <typename Value>
Value entryValue(const char* name) {
    if constexpr (std::is_same_v<Value, const char*>) {
        return stringCapability(name);
    } else if constexpr (std::is_same_v<Value, bool>) {
        return tigetflag(name) > 0;
    } else {
        return tigetnum(name);
    }
}

template <typename Value>
Value builtInValue(const char* value) {
    if constexpr (std::is_same_v<Value, const char*>) {
        return value;
    } else if constexpr (std::is_same_v<Value, bool>) {
        return value != nullptr;
    } else {
        // Absent, or (which no entry of the table is) no number: -1.
        int number = -1;
        if (value == nullptr ||
            std::from_chars(value, value + std::strlen(value), number).ec != std::errc()) {
            return -1;
        }
        return number;
    }
}

enum class Source { entry, builtIn };

// Every capability from the entry just selected, or from the built-in
// description.
void readCapabilities(Caps& caps, Source source) {
    for (const Capability& capability : capabilities) {
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(caps.*member)>;
                caps.*member = source == Source::entry ? entryValue<Value>(capability.name)
                                                       : builtInValue<Value>(capability.builtIn);
            },
            capability.member);
    }
}

// How the type's entry was looked up; where it was turned down, why, and the
// entry's file where that is part of the reason.
struct Lookup {
    enum Result { found, noEntry, unnamable, generic, hardcopy, unreadable, damaged, refused };
    Result result = found;
    std::string path;
    int error = 0;
};

// Whether the text could name an entry at all: printable, without blanks or
// the characters that terminfo sources and directories give a meaning to.
// Anything else is no terminal type the database merely lacks.
bool canNameAType(const std::string& type) {
    return std::all_of(type.begin(), type.end(), [](char c) {
        return c > ' ' && c < '\x7f' && c != '/' && c != '|' && c != ',';
    });
}

// The entry the library would read for the type, checked before it does:
// found (sound, to be loaded), none, or turned down, and why. A damaged
// entry is never handed to the library, which trusts what it reads.
Lookup checkedEntry(const std::string& type) {
    const std::optional<TerminfoEntryFile> entry = TerminfoEntryFile::find(type);
    if (!entry) return Lookup{Lookup::noEntry, {}, 0};
    Lookup lookup{Lookup::found, entry->path(), 0};
    switch (entry->read(lookup.error)) {
        case TerminfoEntryFile::Content::unreadable: lookup.result = Lookup::unreadable; break;
        case TerminfoEntryFile::Content::damaged: lookup.result = Lookup::damaged; break;
        case TerminfoEntryFile::Content::generic: lookup.result = Lookup::generic; break;
        case TerminfoEntryFile::Content::hardcopy: lookup.result = Lookup::hardcopy; break;
        case TerminfoEntryFile::Content::sound: break;
    }
    return lookup;
}

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// A fuzzer loads ever new entries under one name: each replaces the one
// before, which nothing uses any more.
constexpr bool keepsEveryEntry = false;
#else
constexpr bool keepsEveryEntry = true;
#endif

// Each terminal type's entry is read once and kept for the life of the
// process; reading it again would only replace (and leak) the one in use.
// The list outlives the static destructors too: the capabilities point into
// its entries until the very end. It is one of the program's two
// process-wide mutable objects (the other is the signal handlers' state):
// terminfo's current entry is a global of the library, so the entries it
// switches between are the process's too.
Lookup selectTerminal(const std::string& type, int fd) {
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): see above
    static auto& loaded = *new std::vector<std::pair<std::string, TERMINAL*>>;
    for (const auto& [loadedName, terminal] : loaded) {
        if (keepsEveryEntry && loadedName == type) {
            (void)set_curterm(terminal);  // the entry it replaces stays in the list
            return Lookup{};
        }
    }
    if (!canNameAType(type)) return Lookup{Lookup::unnamable, {}, 0};
    Lookup checked = checkedEntry(type);
    if (checked.result != Lookup::found) return checked;
    int status = 0;
    if (setupterm(type.c_str(), fd, &status) != OK) {
        // 1: an entry for a hardcopy terminal, which setupterm will not
        // work with; 0: no entry that setupterm could use.
        return Lookup{status == 1 ? Lookup::hardcopy : Lookup::refused, checked.path, 0};
    }
    if (!keepsEveryEntry) {
        for (const auto& [loadedName, terminal] : loaded) (void)del_curterm(terminal);
        loaded.clear();
    }
    loaded.emplace_back(type, cur_term);
    return Lookup{};
}

// What the refusal says of a type whose entry was turned down.
std::string problemWith(const Lookup& lookup, const std::string& type) {
    const std::string term = "TERM=" + type;
    switch (lookup.result) {
        case Lookup::unnamable: return "no terminfo entry for " + term;
        case Lookup::generic: return term + " names no particular terminal";
        case Lookup::hardcopy: return term + " is a hardcopy terminal";
        case Lookup::unreadable:
            return "cannot read the terminfo entry for " + term + ": " +
                   std::strerror(lookup.error) + " (" + lookup.path + ")";
        case Lookup::damaged:
            return "the terminfo entry for " + term + " is damaged (" + lookup.path + ")";
        case Lookup::refused:
            return "the terminfo entry for " + term + " could not be loaded (" + lookup.path + ")";
        case Lookup::found:
        case Lookup::noEntry: break;
    }
    return {};
}

int bitsPerSecond(speed_t speed) {
    static constexpr std::pair<speed_t, int> speeds[] = {
        {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
        {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
        {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
    };
    for (const auto& [code, bits] : speeds) {
        if (code == speed) return bits;
    }
    return 0;
}

int outputSpeedOf(int fd) {
    termios modes{};
    if (tcgetattr(fd, &modes) != 0) return 0;
    return bitsPerSecond(cfgetospeed(&modes));
}

// One character time is nine bits, as tputs counts.
constexpr int bitsPerPadCharacter = 9;

// A string from the entry whose parameters are not the numbers its use
// gives is left out; for the two the show cannot do without, the refusal
// names them.
bool parametersFit(const Caps& caps, const Capability& capability) {
    const auto* member = std::get_if<const char * Caps::*>(&capability.member);
    if (member == nullptr || caps.**member == nullptr) return true;
    return CapabilityParameters::fit(caps.**member, capability.parameters);
}

std::string unexpandable(Caps& caps) {
    std::vector<std::string> indispensable;
    for (const Capability& capability : capabilities) {
        if (parametersFit(caps, capability)) continue;
        const auto member = std::get<const char * Caps::*>(capability.member);
        if (member == &Caps::cursorAddress || member == &Caps::changeScrollRegion) {
            indispensable.emplace_back(capability.name);
        }
        caps.*member = nullptr;
    }
    if (indispensable.empty()) return {};
    std::string names = indispensable.front();
    if (indispensable.size() > 1) names += " and " + indispensable.back();
    return std::string("the ") + names + " of TERM=" + caps.name +
           " takes other parameters than numbers, or more than the show gives";
}

}  // namespace

void TerminalCapabilities::setPaddingRule() {
    padding_.outputSpeed = outputSpeed;
    padding_.delaysDue =
        !xonXoff && outputSpeed > 0 && (paddingBaudRate <= 0 || outputSpeed >= paddingBaudRate);
    padding_.sleeps = noPadCharacter;
    if (padCharacter != nullptr) padding_.padCharacter = padCharacter[0];
}

// The delays of one string are bounded together, in time and in pad
// characters: budget is what is left of both.
void TerminalCapabilities::delay(std::string& out, int tenthsOfMilliseconds,
                                 DelayBudget& budget) const {
    tenthsOfMilliseconds = std::min(tenthsOfMilliseconds, budget.tenths);
    budget.tenths -= tenthsOfMilliseconds;
    if (!padding_.sleeps) {
        const long milliseconds = tenthsOfMilliseconds / 10;
        const long count =
            std::min<long>(milliseconds * padding_.outputSpeed / (bitsPerPadCharacter * 1000),
                           budget.padCharacters);
        budget.padCharacters -= count;
        out.append(static_cast<std::size_t>(count), padding_.padCharacter);
        return;
    }
    if (padding_.sleepsAs == Sleeps::marked && tenthsOfMilliseconds > 0) {
        DelayMark::append(out, tenthsOfMilliseconds);
    }
}

void TerminalCapabilities::expand(std::string& out, const char* capability) const {
    DelayBudget budget{padding_.longestDelay, longestPadding};
    const std::string_view text = capability;
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<PaddingDelay> mark = PaddingDelay::at(text.substr(at));
        if (!mark) {
            out.push_back(text[at++]);
            continue;
        }
        if (mark->tenths > 0 && (mark->mandatory || padding_.delaysDue)) {
            delay(out, mark->tenths, budget);
        }
        at += mark->length;
    }
}

std::optional<TerminalCapabilities> TerminalCapabilities::load(int fd, std::string& problem,
                                                               const char* type) {
    const char* term = type != nullptr ? type : std::getenv("TERM");
    if (term == nullptr) {
        problem = "TERM is not set";
        return std::nullopt;
    }
    if (*term == '\0') {
        problem = "TERM is set but empty";
        return std::nullopt;
    }
    TerminalCapabilities caps;
    const Lookup lookup = selectTerminal(term, fd);
    if (lookup.result == Lookup::found) {
        readCapabilities(caps, Source::entry);
        caps.name = termname();
    } else if (lookup.result == Lookup::noEntry) {
        readCapabilities(caps, Source::builtIn);
        caps.builtIn = true;
        caps.name = term;
    } else {
        problem = problemWith(lookup, term);
        return std::nullopt;
    }
    caps.outputSpeed = outputSpeedOf(fd);

    std::vector<std::string> missing;
    if (caps.cursorAddress == nullptr) missing.push_back("cup");
    if (caps.changeScrollRegion == nullptr) missing.push_back("csr");
    if (!missing.empty()) {
        problem = std::string("TERM=") + caps.name + " lacks " + missing.front();
        if (missing.size() > 1) problem += " and " + missing.back();
        return std::nullopt;
    }
    problem = unexpandable(caps);
    if (!problem.empty()) return std::nullopt;
    caps.setPaddingRule();
    return caps;
}

TerminalCapabilities TerminalCapabilities::forRestore() const {
    TerminalCapabilities restore = *this;
    restore.padding_.longestDelay = restoreDelayBound * 10;
    return restore;
}

TerminalCapabilities TerminalCapabilities::builtAhead() const {
    TerminalCapabilities ahead = forRestore();
    ahead.padding_.sleepsAs = Sleeps::leftOut;
    return ahead;
}

void TerminalCapabilities::put(std::string& out, const char* capability) const {
    if (capability == nullptr) return;
    expand(out, capability);
}

// tiparm reads as many integers as the string's codes ask for, up to nine:
// the unused ones are there as zeros, so that it never reads past the
// arguments, whatever the string says.
void TerminalCapabilities::putWith(std::string& out, const char* capability, int first) const {
    if (capability == nullptr || !CapabilityParameters::fit(capability, 1)) return;
    put(out, tiparm(capability, first, 0, 0, 0, 0, 0, 0, 0, 0));
}

void TerminalCapabilities::putWith(std::string& out, const char* capability, int first,
                                   int second) const {
    if (capability == nullptr || !CapabilityParameters::fit(capability, 2)) return;
    put(out, tiparm(capability, first, second, 0, 0, 0, 0, 0, 0, 0));
}

void TerminalCapabilities::putWith(std::string& out, const char* capability, int first, int second,
                                   int third) const {
    if (capability == nullptr || !CapabilityParameters::fit(capability, 3)) return;
    put(out, tiparm(capability, first, second, third, 0, 0, 0, 0, 0, 0));
}

}  // namespace tmorph
