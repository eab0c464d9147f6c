#pragma once

#include <ostream>
#include <string>

#include "console/terminal/PictureColours.h"
#include "testkit/ScreenPicture.h"

namespace tmorph::testkit {

// The PC's light grey on black as the terminal holds the picture's cells at
// each colour depth: the terminal's own colours (none), palette entries 7 on
// 0 (basic) or 248 on 16 (fixedPalette), #AAAAAA on #000000 (direct).
struct ShowColours {
    ScreenPicture::Colour foreground;
    ScreenPicture::Colour background;

    static ShowColours at(PictureColours::Depth depth);
    // Every cell's colours that are from's, to's instead.
    static ScreenPicture recoloured(ScreenPicture picture, const ShowColours& from,
                                    const ShowColours& to);
    // Whether the cell is in these colours.
    bool hold(const ScreenPicture::Cell& cell) const {
        return cell.foreground == foreground && cell.background == background;
    }
    std::string describe() const { return foreground.describe() + " on " + background.describe(); }

    friend bool operator==(const ShowColours&, const ShowColours&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ShowColours& colours) {
        return out << colours.describe();
    }
};

}  // namespace tmorph::testkit
