#pragma once

#include <memory>

#include "console/frame/Console.h"
#include "console/machine/DataSegment.h"
#include "console/machine/RandomGenerator.h"
#include "console/screen/TextScreen.h"

namespace tmorph {
class Pace;
class StreamSink;
}  // namespace tmorph

namespace tmorph::testkit {

// The run-time as the frame builds it, with the bare screen model in place
// of the terminal (or, given a stream, in stream mode): a screen, a fresh
// data segment and a generator from its first state. The pace is the
// caller's, since what a test watches the show through is its pace.
class ModelRunTime {
public:
    ModelRunTime();
    explicit ModelRunTime(StreamSink& stream);

    TextScreen& screen() { return *screen_; }
    DataSegment& segment() { return *segment_; }
    RandomGenerator& random() { return random_; }

    // The services the frame hands the show, with the given pace.
    Console consoleWith(Pace& pace);

    // Every step of the show but the program's end.
    void runShow(Pace& pace);

private:
    // On the heap: the segment alone is 64 KiB.
    std::unique_ptr<TextScreen> screen_;
    std::unique_ptr<DataSegment> segment_ = std::make_unique<DataSegment>();
    RandomGenerator random_;
};

}  // namespace tmorph::testkit
