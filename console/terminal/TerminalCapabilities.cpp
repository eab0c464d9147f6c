#include "console/terminal/TerminalCapabilities.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace tmorph {

namespace {

// tputs writes through a character callback without a context argument.
std::string* tputsTarget = nullptr;

int appendToTarget(int c) {
    tputsTarget->push_back(static_cast<char>(c));
    return c;
}

const char* stringCapability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
    return value;
}

bool flagCapability(const char* name) { return tigetflag(name) > 0; }

// Each terminal type's entry is read once and kept for the life of the
// process; reading it again would only replace (and leak) the one in use.
bool selectTerminal(const char* type, int fd) {
    static std::vector<std::pair<std::string, TERMINAL*>> loaded;
    const char* name = type != nullptr ? type : std::getenv("TERM");
    const std::string key = name != nullptr ? name : "";
    for (const auto& [loadedName, terminal] : loaded) {
        if (loadedName == key) {
            set_curterm(terminal);
            return true;
        }
    }
    int status = 0;
    if (setupterm(type, fd, &status) != OK) return false;
    loaded.emplace_back(key, cur_term);
    return true;
}

}  // namespace

std::optional<TerminalCapabilities> TerminalCapabilities::load(int fd, std::string& problem,
                                                               const char* type) {
    if (!selectTerminal(type, fd)) {
        const char* term = type != nullptr ? type : std::getenv("TERM");
        problem = term == nullptr || *term == '\0'
                      ? "TERM is not set"
                      : "no terminfo entry for TERM=" + std::string(term);
        return std::nullopt;
    }
    TerminalCapabilities caps;
    caps.name = termname();
    caps.cursorAddress = stringCapability("cup");
    caps.changeScrollRegion = stringCapability("csr");
    caps.cursorInvisible = stringCapability("civis");
    caps.cursorNormal = stringCapability("cnorm");
    caps.exitAttributes = stringCapability("sgr0");
    caps.setForeground = stringCapability("setaf");
    caps.setBackground = stringCapability("setab");
    caps.clearScreen = stringCapability("clear");
    caps.scrollForward = stringCapability("ind");
    caps.scrollForwardBy = stringCapability("indn");
    caps.carriageReturn = stringCapability("cr");
    caps.cursorDown = stringCapability("cud1");
    caps.cursorLeft = stringCapability("cub1");
    caps.columnAddress = stringCapability("hpa");
    caps.deleteCharacter = stringCapability("dch1");
    caps.deleteCharacters = stringCapability("dch");
    caps.insertCharacter = stringCapability("ich1");
    caps.insertCharacters = stringCapability("ich");
    caps.autowrapOff = stringCapability("rmam");
    caps.autowrapOn = stringCapability("smam");
    caps.backColorErase = flagCapability("bce");
    caps.autoRightMargin = flagCapability("am");
    caps.eatNewlineGlitch = flagCapability("xenl");
    caps.colors = tigetnum("colors");
    caps.entryRows = tigetnum("lines");
    caps.entryColumns = tigetnum("cols");

    std::vector<std::string> missing;
    if (caps.cursorAddress == nullptr) missing.push_back("cup");
    if (caps.changeScrollRegion == nullptr) missing.push_back("csr");
    if (!missing.empty()) {
        problem = std::string("TERM=") + caps.name + " lacks " + missing.front();
        if (missing.size() > 1) problem += " and " + missing.back();
        return std::nullopt;
    }
    return caps;
}

void TerminalCapabilities::put(std::string& out, const char* capability) {
    if (capability == nullptr) return;
    tputsTarget = &out;
    tputs(capability, 1, appendToTarget);
    tputsTarget = nullptr;
}

void TerminalCapabilities::putWith(std::string& out, const char* capability, int first) {
    if (capability == nullptr) return;
    put(out, tiparm(capability, first));
}

void TerminalCapabilities::putWith(std::string& out, const char* capability, int first,
                                   int second) {
    if (capability == nullptr) return;
    put(out, tiparm(capability, first, second));
}

}  // namespace tmorph
