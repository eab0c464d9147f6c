#include "console/machine/RandomGenerator.h"

#include <bit>

namespace tmorph {

namespace {

constexpr std::uint32_t signBit = 0x80000000u;
constexpr int repeatShift = 16;
constexpr int topByteShift = 24;

}  // namespace

Single RandomGenerator::draw(Single argument) {
    const auto bits = std::bit_cast<std::uint32_t>(argument);
    if ((bits & signBit) != 0) {
        reseed(bits);
        advance();
    } else if ((bits >> repeatShift) != 0) {
        advance();
    }
    return value();
}

// The low 24 bits plus the top byte, the carry out of bit 23 dropped.
void RandomGenerator::reseed(std::uint32_t bits) {
    state_ = ((bits & stateMask) + (bits >> topByteShift)) & stateMask;
}

// Unsigned arithmetic wraps modulo 2^32, which 2^24 divides, so the mask
// leaves the state modulo 2^24.
void RandomGenerator::advance() { state_ = (state_ * multiplier + increment) & stateMask; }

// Exact: the state has at most 24 significant bits.
Single RandomGenerator::value() const { return static_cast<Single>(state_) / divisor; }

}  // namespace tmorph
