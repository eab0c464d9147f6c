#pragma once

#include <vector>

#include "console/frame/Pace.h"
#include "testkit/ScreenPicture.h"

namespace tmorph {
class TextScreen;
}

namespace tmorph::testkit {

// The show's pace on the unpaced clock, which jumps to every deadline at
// once: the show runs as fast as the host can and every moment still has its
// time on the show's timeline. Each pause is noted with the model's picture
// as it begins.
class RecordingPace : public UnpacedPace {
public:
    struct PauseStart {
        Duration time;
        long count;
        ScreenPicture picture;
    };

    explicit RecordingPace(const TextScreen& screen) : screen_(screen) {}

    const std::vector<PauseStart>& pauses() const { return pauses_; }

    void pauseStarts(Single count) override;

private:
    const TextScreen& screen_;
    std::vector<PauseStart> pauses_;
};

}  // namespace tmorph::testkit
