#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/frame/Pace.h"
#include "testkit/ScreenPicture.h"
#include "tools/recorder/RecordingPace.h"

namespace tmorph::testkit {

// The show as an 80 by 25 xterm-256color terminal that takes direct colours
// (COLORTERM=truecolor) receives it, flush by flush, each with its time on
// the show's timeline: the real renderer and the frame's steps at the start
// and the end, on a clock that the show's own pace costs move on. The show
// writes the same bytes on every run, so one recording stands for every run
// on such a terminal. In direct colours its players, which all take them,
// show the PC's light grey on black whatever their theme.
struct ShowRecording {
    static constexpr int rows = 25;
    static constexpr int columns = 80;
    static constexpr const char* terminalType = "xterm-256color";
    static constexpr const char* colorTerm = "truecolor";  // COLORTERM

    struct Output {
        Pace::Duration time;
        std::string bytes;
    };

    std::vector<Output> outputs;
    std::vector<RecordingPace::PauseStart> pauses;
    ScreenPicture end{rows, columns};  // the model's last picture

    // Throws std::runtime_error when the terminal type has no terminfo entry.
    static ShowRecording make();

    // What a terminal gets of the bytes a program writes, with the output
    // processing a terminal line does by default: every line feed goes out
    // as a carriage return and a line feed.
    static std::string onTheLine(std::string_view written);
};

}  // namespace tmorph::testkit
