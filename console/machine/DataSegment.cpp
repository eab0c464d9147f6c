#include "console/machine/DataSegment.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

#include "console/machine/LittleEndian.h"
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

constexpr void storeWord(DataSegment::Bytes& bytes, std::uint16_t offset, std::uint16_t word) {
    LittleEndian::write(word, std::span(bytes).subspan(offset));
}

// The old memory goes in first; the program's loaded image then covers
// offsets 0 to 5021 and the string space's first word, end marker and the
// heap's end tag. The rest of the string space keeps the old memory.
constexpr DataSegment::Bytes startImage() {
    using Segment = DataSegment;
    Segment::Bytes bytes{};
    OldMemoryImage::fill(bytes);
    std::fill(bytes.begin(), bytes.begin() + Segment::stringSpaceStart, std::uint8_t{0});
    storeWord(bytes, Segment::stringSpaceStart, Segment::stringSpaceFreeWord);
    bytes[Segment::stringSpaceEndMarker] = Segment::endMarkerByte;
    bytes[Segment::stringSpaceEndMarker + 1] = Segment::endMarkerByte;
    bytes[Segment::heapEndTagOffset] = Segment::heapEndTag;
    return bytes;
}

// Built by the compiler; a new segment is a copy of it.
constexpr DataSegment::Bytes startBytes = startImage();

}  // namespace

DataSegment::DataSegment() : bytes_(startBytes) {}

DataSegment& DataSegment::program() {
    constinit static DataSegment segment{startBytes};
    return segment;
}

void DataSegment::store(std::uint16_t offset, std::span<const std::uint8_t> bytes) {
    checkSpan(offset, bytes.size());
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + offset);
}

SingleVariable DataSegment::variableAt(std::uint16_t offset) {
    checkSpan(offset, sizeof(Single));
    return SingleVariable(std::span(bytes_).subspan(offset).first<sizeof(Single)>());
}

std::string_view DataSegment::view(std::uint16_t offset, std::size_t length) const {
    checkSpan(offset, length);
    return {reinterpret_cast<const char*>(bytes_.data() + offset), length};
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
