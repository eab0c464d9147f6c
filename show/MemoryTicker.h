#pragma once

#include "console/Single.h"

namespace tmorph {

struct Stage;

// The flickering bytes on row 22 while the show claims to read ROM and RAM.
// (Skeleton: built by the memory ticker work.)
class MemoryTicker {
public:
    static void sweep(Stage& stage, Single start, Single limit, Single step, Single width);
    static void blankRow(Stage& stage);
};

}  // namespace tmorph
