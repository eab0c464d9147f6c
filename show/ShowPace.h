#pragma once

#include <chrono>

namespace tmorph {

// What each unit of the show's work costs in time, modelled on a period PC so
// that the show runs at the same pace on any host.
namespace showPace {

using namespace std::chrono_literals;

// One iteration of a pause loop: a pause of 9000 lasts 1.35 s.
inline constexpr std::chrono::nanoseconds pauseIteration = 150us;
// One byte read by the memory ticker.
inline constexpr std::chrono::nanoseconds tickerByteRead = 150us;
// One character of the noise block.
inline constexpr std::chrono::nanoseconds noiseCharacter = 300us;

}  // namespace showPace

}  // namespace tmorph
