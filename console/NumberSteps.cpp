/*
 * Small number conversions: floor goes down for negatives too (-1.5 gives -2), while the integer
 * cast drops the fraction.
 */
#include "console/NumberSteps.h"

#include <cmath>

namespace tmorph {

double roundDown(double value) { return std::floor(value); }
std::int16_t roundToInteger(double value) { return static_cast<std::int16_t>(value); }
std::string characterFromCode(std::int16_t code) { return std::string(1, static_cast<char>(code)); }

}  // namespace tmorph
