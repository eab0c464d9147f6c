#pragma once

#include <cstdint>

#include "console/Single.h"

namespace tmorph {

// (Skeleton: the 24-bit generator is built by the noise block work.)
class RandomGenerator {
public:
    Single draw(Single argument);
    std::uint32_t state() const { return state_; }

private:
    std::uint32_t state_ = 327680;
};

}  // namespace tmorph
