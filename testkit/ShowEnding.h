#pragma once

#include <array>
#include <string>
#include <string_view>

#include "testkit/ScreenPicture.h"
#include "testkit/ShowColours.h"

namespace tmorph::testkit {

// What the terminal shows once the show has ended: rows 1 to 23 hold its
// last 23 lines, every row below is blank, and the cursor is visible at
// row 24, column 1.
class ShowEnding {
public:
    static constexpr int lastTextRow = 23;
    static constexpr int pictureWidth = 80;

    static constexpr std::array<std::string_view, lastTextRow> rows = {
        "",
        "Writing changes to memory...",
        "",
        "Testing speed...",
        "66 MHZ.   Successfull!",
        "",
        "Processor type :386",
        "",
        "Modifying CPU  (All changes are temporary, till' you reset computer)",
        "",
        "Processor type :486-66",
        "",
        "conversion successfull...",
        "",
        "MATH CO-PROCESSOR EMULATION INSTALLED.",
        "486-66 CPU INSTALLED.",
        "CPU CO-PROCESSOR INSTALLED.",
        "",
        "Done.  Your 386 has been converted to a 486-66!   Now you can",
        "enjoy 486-66 speed, without paying extra money.   ",
        "",
        "",
        "Resetting your computer will put it back to normal.",
    };

    // Nothing when the picture shows the ending; otherwise one line for each
    // row that differs, then the whole picture.
    static std::string faultsIn(const ScreenPicture& picture);

    // The ending's colours: the picture's 80 columns of rows 1 to 23 in the
    // show's colours, every other cell in the terminal's own, those of the
    // rows below, where the next program's text and the cursor go, and
    // those right of the picture on a wider terminal. Nothing when they
    // agree; otherwise the first cell that differs, then the whole picture.
    static std::string colourFaultsIn(const ScreenPicture& picture, const ShowColours& colours);

    // The picture with the rows below the text in the terminal's own colours,
    // as the end of the show leaves them.
    static ScreenPicture withRowsBelowInDefaultColours(ScreenPicture picture);
};

}  // namespace tmorph::testkit
