#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tmorph {

// Turns code page 437 codes into the bytes that show their glyphs on this
// terminal: UTF-8 when the locale's character set is UTF-8, otherwise the
// locale's own character set, with "?" for a glyph it lacks.
class GlyphEncoder {
public:
    // Uses the LC_CTYPE locale in force (the frame calls setlocale first).
    static GlyphEncoder forCurrentLocale();
    static GlyphEncoder utf8();

    // Whether the character-type locale that the environment names (LC_ALL,
    // else LC_CTYPE, else LANG) has UTF-8 as its character set by its name:
    // then the glyphs need nothing of the locale, which costs more to load
    // than the rest of the start.
    static bool environmentNamesUtf8();

    static char32_t unicodeOf(std::uint8_t code);

    std::string_view encode(std::uint8_t code) const { return encoded_[code]; }

private:
    GlyphEncoder() = default;
    std::array<std::string, 256> encoded_;
};

// The UTF-8 bytes of one code point, U+0000 to U+10FFFF; a surrogate or a
// number past U+10FFFF, which UTF-8 cannot carry, gives those of U+FFFD, the
// replacement character.
std::string utf8Of(char32_t character);

}  // namespace tmorph
