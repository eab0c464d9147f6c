#include "console/terminal/TerminalCapabilities.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>
#include <termios.h>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

#include "console/terminal/DelayMark.h"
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
// value means set; for a number it is the number.
struct Capability {
    const char* name;
    Member member;
    const char* builtIn;
};

constexpr Capability capabilities[] = {
    {"cup", &Caps::cursorAddress, "\033[%i%p1%d;%p2%dH"},
    {"csr", &Caps::changeScrollRegion, "\033[%i%p1%d;%p2%dr"},
    {"civis", &Caps::cursorInvisible, "\033[?25l"},
    {"cnorm", &Caps::cursorNormal, "\033[?25h"},
    {"cvvis", &Caps::cursorVeryVisible, nullptr},
    {"sgr0", &Caps::exitAttributes, "\033(B\033[m"},
    {"op", &Caps::originalPair, "\033[39;49m"},
    {"setaf", &Caps::setForeground, "\033[3%p1%dm"},
    {"setab", &Caps::setBackground, "\033[4%p1%dm"},
    {"setrgbf", &Caps::setRgbForeground, nullptr},
    {"setrgbb", &Caps::setRgbBackground, nullptr},
    {"clear", &Caps::clearScreen, "\033[H\033[2J"},
    {"ed", &Caps::clearToScreenEnd, "\033[J"},
    {"el", &Caps::clearToLineEnd, "\033[K"},
    {"ech", &Caps::eraseCharacters, nullptr},
    {"ind", &Caps::scrollForward, "\n"},
    {"indn", &Caps::scrollForwardBy, nullptr},
    {"ri", &Caps::scrollReverse, "\033M"},
    {"cr", &Caps::carriageReturn, "\r"},
    {"cud1", &Caps::cursorDown, "\n"},
    {"cuu1", &Caps::cursorUp, "\033[A"},
    {"cud", &Caps::cursorDownBy, "\033[%p1%dB"},
    {"cuu", &Caps::cursorUpBy, "\033[%p1%dA"},
    {"cub1", &Caps::cursorLeft, "\b"},
    {"hpa", &Caps::columnAddress, "\033[%i%p1%dG"},
    {"dch1", &Caps::deleteCharacter, "\033[P"},
    {"dch", &Caps::deleteCharacters, "\033[%p1%dP"},
    {"ich1", &Caps::insertCharacter, nullptr},
    {"ich", &Caps::insertCharacters, "\033[%p1%d@"},
    {"smir", &Caps::enterInsertMode, "\033[4h"},
    {"rmir", &Caps::exitInsertMode, "\033[4l"},
    {"rmam", &Caps::autowrapOff, "\033[?7l"},
    {"smam", &Caps::autowrapOn, "\033[?7h"},
    {"pad", &Caps::padCharacter, nullptr},
    {"Sync", &Caps::synchronizedOutput, nullptr},
    {"bce", &Caps::backColorErase, nullptr},
    {"am", &Caps::autoRightMargin, "yes"},
    {"xenl", &Caps::eatNewlineGlitch, "yes"},
    {"mir", &Caps::movesInInsertMode, "yes"},
    {"xon", &Caps::xonXoff, nullptr},
    {"npc", &Caps::noPadCharacter, nullptr},
    {"colors", &Caps::colors, "8"},
    {"RGB", &Caps::directColours, nullptr},
    {"RGB", &Caps::directColourBits, nullptr},
    {"RGB", &Caps::directColourLayout, nullptr},
    {"lines", &Caps::entryRows, "24"},
    {"cols", &Caps::entryColumns, "80"},
    {"pb", &Caps::paddingBaudRate, nullptr},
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

// Why setupterm found no entry for a type that can name one: the database
// lacks it, or its file cannot be opened or read, is damaged, or names a
// generic type (gn, such as "unknown"), which setupterm reports alike.
Lookup whyNotFound(const std::string& type) {
    const std::optional<TerminfoEntryFile> entry = TerminfoEntryFile::find(type);
    if (!entry) return Lookup{Lookup::noEntry, {}, 0};
    Lookup lookup{Lookup::refused, entry->path(), 0};
    switch (entry->read(lookup.error)) {
        case TerminfoEntryFile::Content::unreadable: lookup.result = Lookup::unreadable; break;
        case TerminfoEntryFile::Content::damaged: lookup.result = Lookup::damaged; break;
        case TerminfoEntryFile::Content::generic: lookup.result = Lookup::generic; break;
        case TerminfoEntryFile::Content::sound: break;
    }
    return lookup;
}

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
        if (loadedName == type) {
            (void)set_curterm(terminal);  // the entry it replaces stays in the list
            return Lookup{};
        }
    }
    int status = 0;
    if (setupterm(type.c_str(), fd, &status) == OK) {
        loaded.emplace_back(type, cur_term);
        return Lookup{};
    }
    // 1: an entry for a hardcopy terminal, which setupterm will not work
    // with; 0: no entry that setupterm could use; -1: no database at all.
    if (status == 1) return Lookup{Lookup::hardcopy, {}, 0};
    if (!canNameAType(type)) return Lookup{Lookup::unnamable, {}, 0};
    return whyNotFound(type);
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

// A delay $<n>, $<n.m>, either followed by * (per line affected, here one)
// and / (mandatory). Returns where it ends, or nullptr where the text is no
// delay and goes out as it is.
const char* readDelay(const char* at, int& tenths, bool& mandatory) {
    if (at[0] != '$' || at[1] != '<') return nullptr;
    const char* p = at + 2;
    if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '.') return nullptr;
    tenths = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) tenths = tenths * 10 + (*p++ - '0');
    tenths *= 10;
    if (*p == '.') {
        ++p;
        if (std::isdigit(static_cast<unsigned char>(*p))) tenths += *p - '0';
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    mandatory = false;
    while (*p == '*' || *p == '/') mandatory = mandatory || *p++ == '/';
    if (*p != '>') return nullptr;
    return p + 1;
}

}  // namespace

void TerminalCapabilities::setPaddingRule() {
    padding_.outputSpeed = outputSpeed;
    padding_.delaysDue =
        !xonXoff && outputSpeed > 0 && (paddingBaudRate <= 0 || outputSpeed >= paddingBaudRate);
    padding_.sleeps = noPadCharacter;
    if (padCharacter != nullptr) padding_.padCharacter = padCharacter[0];
}

void TerminalCapabilities::delay(std::string& out, int tenthsOfMilliseconds) const {
    if (padding_.longestDelay >= 0) {
        tenthsOfMilliseconds = std::min(tenthsOfMilliseconds, padding_.longestDelay);
    }
    if (!padding_.sleeps) {
        const long milliseconds = tenthsOfMilliseconds / 10;
        const long count = milliseconds * padding_.outputSpeed / (bitsPerPadCharacter * 1000);
        out.append(static_cast<std::size_t>(count), padding_.padCharacter);
        return;
    }
    switch (padding_.sleepsAs) {
        case Sleeps::marked: DelayMark::append(out, tenthsOfMilliseconds); return;
        case Sleeps::slept: {
            const long nanoseconds = tenthsOfMilliseconds * 100'000L;
            const timespec wait{nanoseconds / 1'000'000'000L, nanoseconds % 1'000'000'000L};
            // A signal cuts the delay short: acting on it matters more.
            (void)nanosleep(&wait, nullptr);
            return;
        }
        case Sleeps::leftOut: return;
    }
}

void TerminalCapabilities::expand(std::string& out, const char* capability) const {
    for (const char* p = capability; *p != '\0';) {
        int tenths = 0;
        bool mandatory = false;
        if (const char* end = readDelay(p, tenths, mandatory)) {
            if (tenths > 0 && (mandatory || padding_.delaysDue)) delay(out, tenths);
            p = end;
        } else {
            out.push_back(*p++);
        }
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
    caps.setPaddingRule();
    return caps;
}

TerminalCapabilities TerminalCapabilities::forRestore() const {
    TerminalCapabilities restore = *this;
    restore.padding_.longestDelay = restoreDelayBound * 10;
    restore.padding_.sleepsAs = Sleeps::slept;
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

void TerminalCapabilities::putWith(std::string& out, const char* capability, int first) const {
    if (capability == nullptr) return;
    put(out, tiparm(capability, first));
}

void TerminalCapabilities::putWith(std::string& out, const char* capability, int first,
                                   int second) const {
    if (capability == nullptr) return;
    put(out, tiparm(capability, first, second));
}

void TerminalCapabilities::putWith(std::string& out, const char* capability, int first, int second,
                                   int third) const {
    if (capability == nullptr) return;
    put(out, tiparm(capability, first, second, third));
}

}  // namespace tmorph
