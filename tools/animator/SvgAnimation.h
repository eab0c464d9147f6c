#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/ScreenPicture.h"

namespace tmorph::testkit {

// Pictures of a terminal, each from its own time on, as an SVG image that
// plays them: every row's text is drawn as SvgPicture draws it, and the
// cursor as the PC's blinking underline, each element hidden but for the
// stretches of time it is shown (SMIL set elements). Those stretches are
// timed from one clock, an animation that starts over once the last picture
// has stood for holdAtTheEnd, so the pictures come at their times to the
// microsecond, again and again. A row's text is written once for each run
// of pictures that shows it where it stands, which keeps the file small.
class SvgAnimation {
public:
    using Time = std::chrono::microseconds;

    struct Frame {
        Time time;  // from the start of the play
        ScreenPicture picture;
    };

    static constexpr Time holdAtTheEnd = std::chrono::seconds(5);
    // The clock's id; the elements begin at "clock.begin+<seconds>s".
    static constexpr std::string_view clockId = "clock";
    // The cursor: two pixel lines at the foot of its cell, as the PC's two
    // lowest scan lines, blinking once a second as on the web page.
    static constexpr int cursorTop = 15;
    static constexpr int cursorHeight = 2;

    // Throws std::invalid_argument for no frames, for times that do not rise
    // strictly from 0 or later, for pictures of different sizes, and for
    // cells that SvgPicture refuses.
    static std::string of(const std::vector<Frame>& frames, std::string_view title);

    // A time of 0 or more in seconds as the file writes it: "0", "1.35",
    // "0.014285".
    static std::string seconds(Time time);
};

}  // namespace tmorph::testkit
