/*
 * Notes a pause's time, count and picture after the base class has handled its start.
 */
#include "tools/recorder/RecordingPace.h"

#include "testkit/ModelPicture.h"

namespace tmorph::testkit {

void RecordingPace::pauseStarts(Single count) {
    UnpacedPace::pauseStarts(count);
    pauses_.push_back({time(), static_cast<long>(count), ModelPicture::of(screen_, colours_)});
}

}  // namespace tmorph::testkit
