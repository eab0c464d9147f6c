#pragma once

#include <cstdint>
#include <cstring>

#include "console/machine/Single.h"

namespace tmorph {

// A Single stored as its four IEEE 754 bytes, least significant first, at a
// fixed place in the data segment: every store is visible to the next byte
// read of that place.
class SingleVariable {
public:
    explicit SingleVariable(std::uint8_t* bytes) : bytes_(bytes) {}

    Single load() const {
        std::uint32_t bits = 0;
        for (int i = 3; i >= 0; --i) bits = (bits << 8) | bytes_[i];
        Single value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // The loop's step: the sum is formed wider and rounded to a Single only
    // when it is stored.
    void add(Single step) {
        store(static_cast<Single>(static_cast<double>(load()) + static_cast<double>(step)));
    }

    void store(Single value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 4; ++i) bytes_[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }

private:
    std::uint8_t* bytes_;
};

}  // namespace tmorph
