#pragma once

#include "console/machine/Single.h"

namespace tmorph {

struct Stage;

// The flickering bytes on row 22 while the show claims to read ROM and RAM.
// Each outer iteration of a sweep rewrites the row from column 1 with the
// bytes of a window of the data segment that lie in 40 to 212; the window
// moves by the sweep's step from one iteration to the next.
class MemoryTicker {
public:
    static constexpr int tickerRow = 22;

    // outerIndex runs from start to limit by step (the limit gets an
    // iteration); each iteration reads offsets outerIndex + 1 to
    // outerIndex + width in ascending order through innerIndex, keeping the
    // byte read last in byteValue.
    static void sweep(Stage& stage, Single start, Single limit, Single step, Single width);

    // Forty one-blank writes from column 1 of the ticker's row.
    static void blankRow(Stage& stage);
};

}  // namespace tmorph
