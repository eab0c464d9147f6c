#pragma once

#include "console/frame/Pace.h"

namespace tmorph {

// A pace that never sleeps and, when a test drives it, stops at every pause
// of the script until the test lets it go on.
//
// The test opens two pipes as file descriptors 3 and 4. At the start of each
// pause the pace brings the terminal up to date and drains it, so that all
// the picture is queued there, writes "pause <count>\n" to fd 3 and blocks
// until it can read one byte from fd 4. End of file on fd 4
// (or a failed write to fd 3) means: run on without stopping from here on.
// Without both descriptors the pace simply runs the show unpaced.
class SteppedPace : public UnpacedPace {
public:
    static constexpr int noticeDescriptor = 3;
    static constexpr int releaseDescriptor = 4;

    SteppedPace();

    void pauseStarts(Single count) override;

private:
    bool announce(Single count);
    void awaitRelease();

    bool stepping_ = false;
};

}  // namespace tmorph
