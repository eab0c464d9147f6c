#pragma once

#include <cstdint>

namespace tmorph {

// One character cell of the PC text screen: a code page 437 code and the PC
// text attribute (foreground in bits 0-3, background in bits 4-6, blink in 7).
struct Cell {
    static constexpr std::uint8_t blankCode = 32;
    static constexpr std::uint8_t normalAttribute = 0x07;  // light grey on black

    std::uint8_t code = blankCode;
    std::uint8_t attribute = normalAttribute;

    friend bool operator==(const Cell&, const Cell&) = default;
};

}  // namespace tmorph
