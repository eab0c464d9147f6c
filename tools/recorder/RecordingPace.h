#pragma once

#include <vector>

#include "console/frame/Pace.h"
#include "testkit/ScreenPicture.h"

namespace tmorph {
class TextScreen;
}

namespace tmorph::harness {

// The show's pace on a clock of its own: waiting the cost off moves the clock
// on instead of sleeping, so the show runs as fast as the host can and every
// moment still has its time on the show's timeline. Each pause is noted with
// the model's picture as it begins.
class RecordingPace : public Pace {
public:
    struct PauseStart {
        Duration time;
        long count;
        ScreenPicture picture;
    };

    explicit RecordingPace(const TextScreen& screen) : screen_(screen) {}

    Duration now() const { return clock_; }
    const std::vector<PauseStart>& pauses() const { return pauses_; }

    void pauseStarts(Single count) override;

protected:
    void waitOff(Duration owed) override { clock_ += owed; }

private:
    const TextScreen& screen_;
    Duration clock_{0};
    std::vector<PauseStart> pauses_;
};

}  // namespace tmorph::harness
