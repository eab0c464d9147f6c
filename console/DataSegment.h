#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/SingleVariable.h"

namespace tmorph {

// The program's 64 KiB data segment as the memory ticker reads it.
// (Skeleton: the full layout is built by the data segment work.)
class DataSegment {
public:
    static constexpr std::size_t size = 65536;
    static constexpr std::uint16_t outerIndexOffset = 54;
    static constexpr std::uint16_t innerIndexOffset = 58;
    static constexpr std::uint16_t byteValueOffset = 62;

    DataSegment();

    SingleVariable variableAt(std::uint16_t offset) { return SingleVariable(&bytes_[offset]); }
    std::uint8_t peekByte(std::uint16_t offset) const { return bytes_[offset]; }
    static std::uint16_t roundToOffset(double value);

private:
    std::array<std::uint8_t, size> bytes_{};
};

}  // namespace tmorph
