#pragma once

#include <string>

#include "console/terminal/TerminalCapabilities.h"

namespace tmorph {

// The colours the picture is drawn in: the PC's light grey (#AAAAAA) on
// black (#000000), as exactly as the terminal at hand can show them. By
// depth, the first that applies:
// - none: no colour is set at all, where NO_COLOR is set and not empty, or
//   where the terminal has no colours it can reset (sgr0 or op);
// - direct: the colours themselves, where the entry says that setaf and
//   setab take direct colours (RGB), or COLORTERM says that the terminal
//   does ("truecolor" or "24bit", in any case) and the entry has 256
//   colours or more;
// - fixedPalette: with 256 colours, entries 248 (#A8A8A8) on 16
//   (#000000), which themes leave as they are;
// - basic: colours 7 on 0, which are the theme's (on the Linux console 7
//   is #AAAAAA).
class PictureColours {
public:
    enum class Depth { none, basic, fixedPalette, direct };

    // What the environment says of colours.
    struct Environment {
        const char* noColor = nullptr;    // NO_COLOR
        const char* colorTerm = nullptr;  // COLORTERM
        static Environment ofProcess();
    };

    static Depth depthFor(const TerminalCapabilities& caps, const Environment& environment);

    PictureColours(const TerminalCapabilities& caps, Depth depth);

    Depth depth() const { return depth_; }
    bool set() const { return depth_ != Depth::none; }
    // What resets the attributes before the picture is drawn whole: sgr0,
    // or where colours are set and it is missing, op.
    const std::string& reset() const { return reset_; }
    // From the terminal's own colours to the picture's (empty at depth
    // none).
    const std::string& picture() const { return picture_; }
    // From the picture's colours to the terminal's own: the shorter of sgr0
    // and op (empty at depth none).
    const std::string& terminalOwn() const { return terminalOwn_; }

private:
    Depth depth_;
    std::string reset_;
    std::string picture_;
    std::string terminalOwn_;
};

}  // namespace tmorph
