#pragma once

#include <cstdint>
#include <string>

namespace tmorph {

// (Skeleton: built by the noise block work.)
double roundDown(double value);
std::int16_t roundToInteger(double value);
std::string characterFromCode(std::int16_t code);

}  // namespace tmorph
