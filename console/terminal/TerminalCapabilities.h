#pragma once

#include <optional>
#include <string>

namespace tmorph {

// What the terminal at hand can do, read from its terminfo entry, or from a
// built-in description of an xterm-compatible terminal where the database
// has no entry for the type. Strings are nullptr where the terminal lacks the
// capability. Output always goes through put() and putWith(), which expand
// the padding the way this terminal needs it.
class TerminalCapabilities {
public:
    // Reads the entry of the given terminal type (TERM when nullptr) for the
    // terminal on fd. On failure returns nothing and says why in problem.
    static std::optional<TerminalCapabilities> load(int fd, std::string& problem,
                                                    const char* type = nullptr);

    // Append the capability's string (nothing for nullptr), with its
    // parameters, padded as this terminal needs at its line's speed: with pad
    // characters, or where it has none (npc) with a DelayMark for the output
    // channel to wait out as it writes the string. A string whose parameters
    // are not the numbers given (CapabilityParameters) appends nothing; load()
    // has left such strings out already.
    void put(std::string& out, const char* capability) const;
    void putWith(std::string& out, const char* capability, int first) const;
    void putWith(std::string& out, const char* capability, int first, int second) const;
    void putWith(std::string& out, const char* capability, int first, int second, int third) const;

    // Whether output put this way may hold DelayMarks.
    bool marksDelays() const { return padding_.sleeps && padding_.sleepsAs == Sleeps::marked; }

    // The same terminal for what gives it back, which nothing may hold up
    // for long: the delays of each string no longer than restoreDelayBound
    // together.
    TerminalCapabilities forRestore() const;
    // The same for strings built ahead and sent later from where nothing
    // may wait: delays that would be waited out (npc) left out, pad
    // characters as for a restore.
    TerminalCapabilities builtAhead() const;

    // How long the delays of one string may last together, whatever the
    // entry asks: no terminal in the database asks for more than a few
    // hundred milliseconds at a time, and a signal is acted on during any
    // delay but a restore's.
    static constexpr int drawingDelayBound = 1000;  // milliseconds
    static constexpr int restoreDelayBound = 50;    // milliseconds
    // The pad characters of one string, whatever the line's speed: 4096 make
    // a second at 38,400 bit/s, and no more than 4 KiB are added to any
    // string the renderer keeps.
    static constexpr long longestPadding = 4096;

    // Sets how delays are sent from the members as they stand: load() does
    // it, and so must whatever sets those members itself.
    void setPaddingRule();

    const char* name = "";
    bool builtIn = false;  // the database had no entry: the built-in description
    int outputSpeed = 0;   // bits per second of fd's terminal, 0 where unknown

    const char* cursorAddress = nullptr;       // cup
    const char* changeScrollRegion = nullptr;  // csr
    const char* cursorInvisible = nullptr;     // civis
    const char* cursorNormal = nullptr;        // cnorm
    const char* cursorVeryVisible = nullptr;   // cvvis
    const char* exitAttributes = nullptr;      // sgr0
    const char* originalPair = nullptr;        // op
    const char* setForeground = nullptr;       // setaf
    const char* setBackground = nullptr;       // setab
    const char* setRgbForeground = nullptr;    // setrgbf
    const char* setRgbBackground = nullptr;    // setrgbb
    const char* clearScreen = nullptr;         // clear
    const char* clearToScreenEnd = nullptr;    // ed
    const char* clearToLineEnd = nullptr;      // el
    const char* eraseCharacters = nullptr;     // ech
    const char* scrollForward = nullptr;       // ind
    const char* scrollForwardBy = nullptr;     // indn
    const char* scrollReverse = nullptr;       // ri
    const char* carriageReturn = nullptr;      // cr
    const char* cursorDown = nullptr;          // cud1
    const char* cursorUp = nullptr;            // cuu1
    const char* cursorDownBy = nullptr;        // cud
    const char* cursorUpBy = nullptr;          // cuu
    const char* cursorLeft = nullptr;          // cub1
    const char* columnAddress = nullptr;       // hpa
    const char* deleteCharacter = nullptr;     // dch1
    const char* deleteCharacters = nullptr;    // dch
    const char* insertCharacter = nullptr;     // ich1
    const char* insertCharacters = nullptr;    // ich
    const char* enterInsertMode = nullptr;     // smir
    const char* exitInsertMode = nullptr;      // rmir
    const char* autowrapOff = nullptr;         // rmam
    const char* autowrapOn = nullptr;          // smam
    const char* padCharacter = nullptr;        // pad
    const char* synchronizedOutput = nullptr;  // Sync: 1 begins an update, 2 ends it
    bool backColorErase = false;               // bce
    bool autoRightMargin = false;              // am
    bool eatNewlineGlitch = false;             // xenl
    bool movesInInsertMode = false;            // mir
    bool xonXoff = false;                      // xon
    bool noPadCharacter = false;               // npc
    int colors = 0;
    // RGB, which ncurses reads as a flag, a number or a string: setaf and
    // setab take direct colours, with as many bits for each of red, green
    // and blue as the number says (the flag: a third of what colors needs),
    // or the string lists ("8/8/8").
    bool directColours = false;
    int directColourBits = 0;
    const char* directColourLayout = nullptr;
    int entryRows = 0;        // lines
    int entryColumns = 0;     // cols
    int paddingBaudRate = 0;  // pb; 0 or less where absent

private:
    // How this terminal wants its delays, as tputs would pad for it. A delay
    // is due where the entry has no xon and the line is at least as fast as
    // pb (any speed where pb is absent); a mandatory one ($<n/>) always. It
    // is sent as pad characters at the line's speed, or waited out where
    // the terminal has none (npc).
    enum class Sleeps { marked, leftOut };
    struct PaddingRule {
        bool delaysDue = false;
        bool sleeps = false;
        Sleeps sleepsAs = Sleeps::marked;
        int longestDelay = drawingDelayBound * 10;  // in tenths of milliseconds
        char padCharacter = '\0';
        int outputSpeed = 0;
    };
    // What is left of one string's bounds.
    struct DelayBudget {
        int tenths = 0;
        long padCharacters = 0;
    };

    void expand(std::string& out, const char* capability) const;
    void delay(std::string& out, int tenthsOfMilliseconds, DelayBudget& budget) const;

    PaddingRule padding_;
};

}  // namespace tmorph
