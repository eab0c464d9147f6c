#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tmorph {

// Text from outside the program (TERM, a locale name) made fit for a message
// on a terminal: every byte that is not printable ASCII is written as an
// escape (\e, \a, \t, \x7f, \x9b, ...), so that the message can neither
// drive the terminal nor ring its bell, and a text longer than longest bytes
// is cut there and marked with "...". A backslash stays as it is, so that
// the escapes of a text already made printable pass a second time as they
// are.
class PrintableText {
public:
    static constexpr std::size_t defaultLongest = 64;

    static std::string of(std::string_view text, std::size_t longest = defaultLongest);
};

}  // namespace tmorph
