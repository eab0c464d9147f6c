#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/machine/SingleVariable.h"

namespace tmorph {

// The program's 64 KiB data segment: the bytes the memory ticker reads, laid
// out as the program's loaded data image over the memory that was there
// before. Offsets 0 to 5021 hold the loaded image, zero until the program
// stores its variables and constants there (variableAt(), store()); the
// string space starts at 5022 and keeps the old memory above its first
// word; the top holds the string space's end marker and the heap's end tag.
class DataSegment {
public:
    static constexpr std::size_t size = 65536;
    using Bytes = std::array<std::uint8_t, size>;

    // The string space: its first word holds the size of its one free block
    // plus one; everything above that word is old memory until the program
    // writes there.
    static constexpr std::uint16_t stringSpaceStart = 5022;
    static constexpr std::uint16_t stringSpaceEndMarker = 65528;
    static constexpr std::uint16_t stringSpaceFreeWord =
        stringSpaceEndMarker - stringSpaceStart - 1;
    static constexpr std::uint8_t endMarkerByte = 0xFF;
    static constexpr std::uint16_t heapEndTagOffset = 65535;
    static constexpr std::uint8_t heapEndTag = 0x04;

    DataSegment();

    // The running program's own segment. It lies in the executable's data
    // as the start image, so that its pages come in as they are first
    // touched instead of all being copied at the start.
    static DataSegment& program();

    // Setting up the loaded image: copies bytes to the given offset. Throws
    // std::out_of_range when they would reach past the segment.
    void store(std::uint16_t offset, std::span<const std::uint8_t> bytes);

    // A Single kept at a fixed place of the segment; its stores are what
    // peekByte reads back there. Throws std::out_of_range when its four
    // bytes would reach past the segment.
    SingleVariable variableAt(std::uint16_t offset);

    // A view of stored bytes, valid as long as the segment. Throws
    // std::out_of_range when it would reach past the segment.
    std::string_view view(std::uint16_t offset, std::size_t length) const;

    std::uint8_t peekByte(std::uint16_t offset) const { return bytes_[offset]; }

    // The offset for a real value: nearest integer (ties to even), 0 to 65535
    // as it is, -32768 to -1 counted from the top. Anything else raises
    // run-time error 6, Overflow.
    static std::uint16_t roundToOffset(double value);

private:
    constexpr explicit DataSegment(const Bytes& image) : bytes_(image) {}

    Bytes bytes_;
};

}  // namespace tmorph
