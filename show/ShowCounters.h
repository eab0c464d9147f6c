#pragma once

#include <cstdint>

#include "console/machine/DataSegment.h"
#include "console/machine/SingleVariable.h"

namespace tmorph {

// The show's three counters, Singles kept in the data segment, shared by the
// script's pauses, the memory ticker and the noise block.
struct ShowCounters {
    // Where they live: inside the show's variable block at offsets 48 to 71,
    // behind its first three words, which the show does not use.
    static constexpr std::uint16_t outerIndexOffset = 54;
    static constexpr std::uint16_t innerIndexOffset = 58;
    static constexpr std::uint16_t byteValueOffset = 62;

    explicit ShowCounters(DataSegment& segment)
        : outerIndex(segment.variableAt(outerIndexOffset)),
          innerIndex(segment.variableAt(innerIndexOffset)),
          byteValue(segment.variableAt(byteValueOffset)) {}

    SingleVariable outerIndex;
    SingleVariable innerIndex;
    SingleVariable byteValue;
};

}  // namespace tmorph
