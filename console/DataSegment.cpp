/*
 * Sets up the segment and converts doubles to offsets, dropping the fraction.
 */
#include "console/DataSegment.h"

namespace tmorph {

DataSegment::DataSegment() = default;

std::uint16_t DataSegment::roundToOffset(double value) { return static_cast<std::uint16_t>(value); }

}  // namespace tmorph
