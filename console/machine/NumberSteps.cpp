#include "console/machine/NumberSteps.h"

#include <cmath>

#include "console/machine/RaiseError.h"
#include "console/machine/RunTimeError.h"

namespace tmorph {

namespace {

constexpr double lowestInteger = -32768;
constexpr double highestInteger = 32767;
constexpr std::int16_t highestCode = 255;

}  // namespace

double roundDown(double value) { return std::floor(value); }

// Exact for every double: below an integral value the fraction is
// representable, and from 2^52 on every value is integral already.
double nearestEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5) return below + 1;
    if (fraction < 0.5) return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

std::int16_t roundToInteger(double value) {
    const double rounded = nearestEven(value);
    // Written so that a NaN fails the test as well.
    if (!(rounded >= lowestInteger && rounded <= highestInteger)) {
        raiseError(RunTimeError::overflow);
    }
    return static_cast<std::int16_t>(rounded);
}

std::string characterFromCode(std::int16_t code) {
    if (code < 0 || code > highestCode) raiseError(RunTimeError::illegalFunctionCall);
    return std::string(1, static_cast<char>(static_cast<unsigned char>(code)));
}

}  // namespace tmorph
