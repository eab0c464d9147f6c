#pragma once

#include <cstdint>

#include "console/machine/Single.h"

namespace tmorph {

// The 24-bit linear congruential generator behind the noise block. Its state
// starts from the same value in every run and nothing outside the program
// ever seeds it, so every run draws the same sequence.
class RandomGenerator {
public:
    static constexpr std::uint32_t multiplier = 16598013;  // 0xFD43FD
    static constexpr std::uint32_t increment = 12820163;   // 0xC39EC3
    static constexpr std::uint32_t stateMask = 0xFFFFFF;   // the modulus is 2^24
    static constexpr std::uint32_t initialState = 327680;  // 0x050000
    static constexpr Single divisor = 16777216.0f;         // 2^24

    // Only the argument's bit pattern counts: a negative one (sign bit set,
    // -0.0 included) reseeds from that pattern and advances; a positive one
    // advances; one whose upper 16 bits are all zero (+0.0 and the smallest
    // denormals) repeats. The result is the state divided by 2^24, exactly.
    Single draw(Single argument);

    std::uint32_t state() const { return state_; }

private:
    void reseed(std::uint32_t bits);
    void advance();
    Single value() const;

    std::uint32_t state_ = initialState;
};

}  // namespace tmorph
