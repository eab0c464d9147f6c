#pragma once

#include "console/frame/Pace.h"

namespace tmorph {

// The show unpaced but for one pause, which waits on the real clock, the
// way the shipped program waits, and for an hour instead of its own
// length: a test that waits for a signal to be acted on in that wait would
// give up long before the wait could end of itself. So the shipped pace's
// sleep is tried without playing the show at its pace.
//
// When the long wait begins, with the picture drained to the terminal, the
// pace writes "pause <count>\n" to file descriptor 3 if it is open. It
// never waits for a release.
class RealPausePace : public RealTimePace {
public:
    static constexpr int noticeDescriptor = 3;

    // pause: which pause waits, counting from 1.
    explicit RealPausePace(int pause) : pause_(pause) {}

    void pauseStarts(Single count) override;
    void pauseEnds() override;

protected:
    Moment now() override;
    bool sleepUntil(Moment deadline) override;

private:
    void announce() const;

    int pause_;
    int reached_ = 0;
    Single count_ = 0;
    bool realWait_ = false;
    // The time every other wait skipped: the clock runs that far ahead of
    // the real one.
    Duration skipped_{0};
};

}  // namespace tmorph
