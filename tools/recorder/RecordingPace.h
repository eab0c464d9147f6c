#pragma once

#include <vector>

#include "console/frame/Pace.h"
#include "console/terminal/PictureColours.h"
#include "testkit/ScreenPicture.h"

namespace tmorph {
class TextScreen;
}

namespace tmorph::testkit {

// The show's pace on the unpaced clock, which jumps to every deadline at
// once: the show runs as fast as the host can and every moment still has its
// time on the show's timeline. Each pause is noted with the model's picture
// as it begins, in the colours of the recorded terminal.
class RecordingPace : public UnpacedPace {
public:
    struct PauseStart {
        Duration time;
        long count;
        ScreenPicture picture;
    };

    RecordingPace(const TextScreen& screen, PictureColours::Depth colours)
        : screen_(screen), colours_(colours) {}

    const std::vector<PauseStart>& pauses() const { return pauses_; }

    void pauseStarts(Single count) override;

private:
    const TextScreen& screen_;
    PictureColours::Depth colours_;
    std::vector<PauseStart> pauses_;
};

}  // namespace tmorph::testkit
