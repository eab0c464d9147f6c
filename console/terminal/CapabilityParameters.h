#pragma once

#include <string_view>

namespace tmorph {

// Whether a capability string from the entry can be expanded with the
// numbers its use gives. tiparm takes its arguments as the string's own
// codes say, and an entry comes from outside: a %s or %l takes a string,
// which an integer would be read as the address of; a %p beyond the numbers
// given, or (in a string that names no parameter with %p) more conversions
// than numbers, reads arguments that were never passed; and a field width
// or precision of thousands makes one short string megabytes long. Such a
// string is never expanded.
class CapabilityParameters {
public:
    // The widest field a conversion may ask for; real entries ask for 3.
    static constexpr int widestField = 99;

    // Whether every parameter the string takes is one of the given numbers.
    static bool fit(std::string_view capability, int given);
};

}  // namespace tmorph
