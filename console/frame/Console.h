#pragma once

namespace tmorph {

class DataSegment;
class Pace;
class RandomGenerator;
class TextScreen;

// The run-time services the show stands on, handed to it by the frame.
struct Console {
    TextScreen& screen;
    Pace& pace;
    DataSegment& segment;
    RandomGenerator& random;
};

}  // namespace tmorph
