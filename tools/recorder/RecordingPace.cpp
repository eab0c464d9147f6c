#include "tools/recorder/RecordingPace.h"

#include "testkit/ModelPicture.h"

namespace tmorph::harness {

void RecordingPace::pauseStarts(Single count) {
    Pace::pauseStarts(count);
    pauses_.push_back({clock_, static_cast<long>(count), ModelPicture::of(screen_)});
}

}  // namespace tmorph::harness
