#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tmorph {

// A delay that a capability string asks for where it stands: "$<", a number
// of milliseconds (digits with at most one "." and tenths after it), any of
// "*" (per line affected, here always one) and "/" (mandatory: due even
// with flow control), then ">". Anything else that begins with "$<" is no
// delay and goes out as text, as tputs sends it. The entry comes from
// outside: the mark is read in one pass that stops at its first byte that
// does not fit, and a number too long to hold is clamped.
struct PaddingDelay {
    // Longer than any bound a delay is given, and far from overflowing.
    static constexpr int longestTenths = 10'000'000;  // 1,000 seconds

    int tenths = 0;  // of a millisecond
    bool mandatory = false;
    std::size_t length = 0;  // the mark's bytes in the string

    // The delay that text begins with, or nothing where it begins otherwise.
    static std::optional<PaddingDelay> at(std::string_view text);
};

}  // namespace tmorph
