#pragma once

#include <cstdint>
#include <source_location>

#include "console/machine/RunTimeError.h"

namespace tmorph {

// Raises a numbered run-time error at the caller's position. The error travels
// up to the frame, which reports it and ends the program; nothing on the way
// needs to know the frame.
[[noreturn]] inline void raiseError(std::uint16_t number,
                                    std::source_location where = std::source_location::current()) {
    throw RunTimeError(number, where);
}

}  // namespace tmorph
