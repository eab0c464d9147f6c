#pragma once

#include <bit>
#include <cstdint>
#include <span>

#include "console/machine/LittleEndian.h"
#include "console/machine/Single.h"

namespace tmorph {

// A Single stored as its four IEEE 754 bytes, least significant first, at a
// fixed place in the data segment: every store is visible to the next byte
// read of that place.
class SingleVariable {
public:
    using Bytes = std::span<std::uint8_t, sizeof(Single)>;

    explicit SingleVariable(Bytes bytes) : bytes_(bytes) {}

    Single load() const { return std::bit_cast<Single>(LittleEndian::read<std::uint32_t>(bytes_)); }

    // The loop's step: the sum is formed wider and rounded to a Single only
    // when it is stored.
    void add(Single step) {
        store(static_cast<Single>(static_cast<double>(load()) + static_cast<double>(step)));
    }

    void store(Single value) { LittleEndian::write(std::bit_cast<std::uint32_t>(value), bytes_); }

private:
    Bytes bytes_;
};

}  // namespace tmorph
