#pragma once

#include <array>
#include <cstddef>

#include "console/machine/Single.h"

namespace tmorph {

// Every Single constant of the show's loops, tests and arithmetic. A number
// used in several places is stored once and named after what it is, or after
// its first use when that is its only one.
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

struct ShowNumberRow {
    ShowNumber name;
    Single value;
};

// Each number's name beside its value; row i is the number whose name has
// the value i.
inline constexpr std::array showNumbers = {
    ShowNumberRow{ShowNumber::romStart, 65510},
    ShowNumberRow{ShowNumber::one, 1},
    ShowNumberRow{ShowNumber::bellCode, 7},
    ShowNumberRow{ShowNumber::zero, 0},
    ShowNumberRow{ShowNumber::forty, 40},
    ShowNumberRow{ShowNumber::highestShownCode, 212},
    ShowNumberRow{ShowNumber::romWidth, 10},
    ShowNumberRow{ShowNumber::minusOne, -1},
    ShowNumberRow{ShowNumber::romLimit, 64000},
    ShowNumberRow{ShowNumber::thousandTwentyFour, 1024},
    ShowNumberRow{ShowNumber::noiseScale, 100},
    ShowNumberRow{ShowNumber::noiseBaseCode, 65},
    ShowNumberRow{ShowNumber::shortPause, 4000},
    ShowNumberRow{ShowNumber::mediumPause, 8000},
    ShowNumberRow{ShowNumber::longPause, 9000},
};

constexpr bool everyNumberInItsRow() {
    for (std::size_t row = 0; row < showNumbers.size(); ++row) {
        if (showNumbers[row].name != static_cast<ShowNumber>(row)) return false;
    }
    return showNumbers.back().name == ShowNumber::longPause;
}

static_assert(everyNumberInItsRow(), "the rows of showNumbers follow the order of ShowNumber");

}  // namespace tmorph
