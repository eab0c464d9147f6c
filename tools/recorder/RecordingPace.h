#pragma once

#include <vector>

#include "console/frame/Pace.h"
#include "testkit/ScreenPicture.h"

namespace tmorph {
class TextScreen;
}

namespace tmorph::harness {

// The show's pace on a clock of its own: a sleep moves the clock on to its
// deadline at once, so the show runs as fast as the host can and every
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

    Duration time() const { return clock_; }
    const std::vector<PauseStart>& pauses() const { return pauses_; }

    void pauseStarts(Single count) override;

protected:
    Moment now() override { return clock_; }
    bool sleepUntil(Moment deadline) override {
        if (clock_ < deadline) clock_ = deadline;
        return true;
    }

private:
    const TextScreen& screen_;
    Duration clock_{0};
    std::vector<PauseStart> pauses_;
};

}  // namespace tmorph::harness
