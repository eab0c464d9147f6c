#pragma once

#include <optional>
#include <string>

namespace tmorph {

// What the terminal at hand can do, read from its terminfo entry. Strings are
// nullptr where the entry lacks the capability. Output always goes through
// put() and putWith(), which let tputs handle padding.
class TerminalCapabilities {
public:
    // Reads the entry of the given terminal type (TERM when nullptr) for the
    // terminal on fd. On failure returns nothing and says why in problem.
    static std::optional<TerminalCapabilities> load(int fd, std::string& problem,
                                                    const char* type = nullptr);

    static void put(std::string& out, const char* capability);
    static void putWith(std::string& out, const char* capability, int first);
    static void putWith(std::string& out, const char* capability, int first, int second);

    const char* name = "";
    const char* cursorAddress = nullptr;       // cup
    const char* changeScrollRegion = nullptr;  // csr
    const char* cursorInvisible = nullptr;     // civis
    const char* cursorNormal = nullptr;        // cnorm
    const char* exitAttributes = nullptr;      // sgr0
    const char* setForeground = nullptr;       // setaf
    const char* setBackground = nullptr;       // setab
    const char* clearScreen = nullptr;         // clear
    const char* scrollForward = nullptr;       // ind
    const char* scrollForwardBy = nullptr;     // indn
    const char* carriageReturn = nullptr;      // cr
    const char* cursorDown = nullptr;          // cud1
    const char* cursorLeft = nullptr;          // cub1
    const char* columnAddress = nullptr;       // hpa
    const char* deleteCharacter = nullptr;     // dch1
    const char* deleteCharacters = nullptr;    // dch
    const char* insertCharacter = nullptr;     // ich1
    const char* insertCharacters = nullptr;    // ich
    const char* autowrapOff = nullptr;         // rmam
    const char* autowrapOn = nullptr;          // smam
    bool backColorErase = false;               // bce
    bool autoRightMargin = false;              // am
    bool eatNewlineGlitch = false;             // xenl
    int colors = 0;
    int entryRows = 0;     // lines
    int entryColumns = 0;  // cols
};

}  // namespace tmorph
