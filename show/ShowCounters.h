#pragma once

#include "console/machine/DataSegment.h"
#include "console/machine/SingleVariable.h"

namespace tmorph {

// The show's three counters, Singles kept in the data segment, shared by the
// script's pauses, the memory ticker and the noise block.
struct ShowCounters {
    explicit ShowCounters(DataSegment& segment)
        : outerIndex(segment.variableAt(DataSegment::outerIndexOffset)),
          innerIndex(segment.variableAt(DataSegment::innerIndexOffset)),
          byteValue(segment.variableAt(DataSegment::byteValueOffset)) {}

    SingleVariable outerIndex;
    SingleVariable innerIndex;
    SingleVariable byteValue;
};

}  // namespace tmorph
