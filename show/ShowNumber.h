#pragma once

#include <array>
#include <cstddef>

#include "console/machine/Single.h"

namespace tmorph {

// Every Single constant of the show's loops, tests and arithmetic, in the
// order the constant pool stores them. A number used in several places is
// stored once and named after what it is, or after its first use when that
// is its only one.
enum class ShowNumber : std::size_t {
    romStart,            // the ROM sweep's first outer value
    one,                 // start and step of every ascending loop
    bellCode,            // a code the ticker skips; its range test leaves it out already
    zero,                // the RAM sweep's first outer value; a code the ticker skips
    forty,               // lowest code the ticker shows, RAM window width, blanks of the row
    highestShownCode,    // highest code the ticker shows
    romWidth,            // the ROM sweep's window width
    minusOne,            // the ROM sweep's step
    romLimit,            // the ROM sweep's last outer value
    thousandTwentyFour,  // the RAM sweep's last outer value, the noise block's count
    noiseScale,          // multiplies the noise block's drawn value
    noiseBaseCode,       // added to the noise block's scaled value
    shortPause,
    mediumPause,
    longPause,
};

inline constexpr std::array<Single, 15> showNumberValues = {
    65510, 1, 7, 0, 40, 212, 10, -1, 64000, 1024, 100, 65, 4000, 8000, 9000,
};

static_assert(showNumberValues[static_cast<std::size_t>(ShowNumber::longPause)] == 9000);

}  // namespace tmorph
