#pragma once

namespace tmorph {

// Every counter, bound, step and constant of the show is a 32-bit IEEE 754
// single. All values the show computes are whole numbers below 2^24 or exact
// products, so float arithmetic never rounds away a result.
using Single = float;

static_assert(sizeof(Single) == 4, "Single must be a 32-bit IEEE 754 value");

}  // namespace tmorph
