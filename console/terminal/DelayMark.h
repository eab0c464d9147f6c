#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
        const auto tenths = static_cast<std::uint32_t>(tenthsOfMilliseconds);
        out += lead;
        for (int shift = 0; shift < 32; shift += 8) {
            out += static_cast<char>((tenths >> shift) & 0xFF);
        }
    }

    // The delay of the mark that bytes begins with.
    static int tenthsAt(std::string_view bytes) {
        std::uint32_t tenths = 0;
        for (std::size_t i = 0; i < 4 && i + 1 < bytes.size(); ++i) {
            tenths |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]))
                      << (8 * i);
        }
        return static_cast<int>(tenths);
    }
};

}  // namespace tmorph
