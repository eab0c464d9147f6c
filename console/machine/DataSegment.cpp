#include "console/machine/DataSegment.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "console/machine/NumberSteps.h"
#include "console/machine/OldMemoryImage.h"
#include "console/machine/RaiseError.h"
#include "console/machine/RunTimeError.h"

namespace tmorph {

namespace {

constexpr double highestOffset = 65535;
constexpr double lowestFromTop = -32768;

void checkSpan(std::size_t offset, std::size_t length) {
    if (length > DataSegment::size - offset) {
        throw std::out_of_range("data segment access past its end");
    }
}

}  // namespace

// The old memory goes in first; the program's loaded image then covers
// offsets 0 to 5021 and the string space's first word, end marker and the
// heap's end tag. The rest of the string space keeps the old memory.
DataSegment::DataSegment() {
    OldMemoryImage::fill(bytes_);
    std::fill(bytes_.begin(), bytes_.begin() + stringSpaceStart, std::uint8_t{0});
    storeWord(stringSpaceStart, stringSpaceFreeWord);
    bytes_[stringSpaceEndMarker] = endMarkerByte;
    bytes_[stringSpaceEndMarker + 1] = endMarkerByte;
    bytes_[heapEndTagOffset] = heapEndTag;
}

void DataSegment::store(std::uint16_t offset, std::span<const std::uint8_t> bytes) {
    checkSpan(offset, bytes.size());
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + offset);
}

std::string_view DataSegment::view(std::uint16_t offset, std::size_t length) const {
    checkSpan(offset, length);
    return {reinterpret_cast<const char*>(bytes_.data() + offset), length};
}

void DataSegment::storeWord(std::uint16_t offset, std::uint16_t word) {
    bytes_[offset] = static_cast<std::uint8_t>(word & 0xFF);
    bytes_[offset + 1] = static_cast<std::uint8_t>(word >> 8);
}

std::uint16_t DataSegment::roundToOffset(double value) {
    if (!std::isfinite(value)) raiseError(RunTimeError::overflow);
    const double nearest = nearestEven(value);
    if (nearest > highestOffset || nearest < lowestFromTop) {
        raiseError(RunTimeError::overflow);
    }
    const auto whole = static_cast<std::int32_t>(nearest);
    return static_cast<std::uint16_t>(whole < 0 ? whole + static_cast<std::int32_t>(size) : whole);
}

}  // namespace tmorph
