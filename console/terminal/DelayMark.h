#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/machine/LittleEndian.h"

namespace tmorph {

// A delay that a capability's padding asks for, on a terminal that has no
// pad character (npc): marked where it falls in the output, and waited out
// when the output is written (OutputChannel), each time the string is sent
// and where a signal can cut it short. The mark is a NUL, which such a
// terminal's output never holds otherwise (terminfo strings cannot, and no
// glyph is one), and the delay's length in tenths of milliseconds in four
// bytes.
struct DelayMark {
    static constexpr char lead = '\0';
    static constexpr std::size_t size = 5;

    static void append(std::string& out, int tenthsOfMilliseconds) {
        out += lead;
        LittleEndian::append(out, static_cast<std::uint32_t>(tenthsOfMilliseconds));
    }

    // The delay of the mark that bytes begins with; the bytes a mark cut
    // short lacks count as zeros.
    static int tenthsAt(std::string_view bytes) {
        std::array<char, size - 1> length{};
        bytes.substr(std::min<std::size_t>(1, bytes.size())).copy(length.data(), length.size());
        return static_cast<int>(LittleEndian::read<std::uint32_t>(std::span(length)));
    }
};

}  // namespace tmorph
