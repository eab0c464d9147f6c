// The code point encoder: any 32-bit number (four bytes of the input at a
// time, least significant first) gives the shortest UTF-8 of a code point
// UTF-8 can carry, that one or else U+FFFD; and each code page 437 code's
// bytes on a UTF-8 terminal are those of its glyph.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/terminal/GlyphEncoder.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

// The one code point the bytes encode in the shortest form, or nothing.
std::optional<char32_t> decoded(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > 4) return std::nullopt;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    static constexpr unsigned char leadMasks[] = {0x80, 0xe0, 0xf0, 0xf8};
    static constexpr unsigned char leadValues[] = {0x00, 0xc0, 0xe0, 0xf0};
    static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    const std::size_t extra = bytes.size() - 1;
    if ((lead & leadMasks[extra]) != leadValues[extra]) return std::nullopt;
    char32_t value = lead & static_cast<unsigned char>(~leadMasks[extra]);
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xc0) != 0x80) return std::nullopt;
        value = (value << 6) | (next & 0x3f);
    }
    if (value < smallest[extra] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
        return std::nullopt;
    }
    return value;
}

bool carried(char32_t c) { return c <= 0x10ffff && (c < 0xd800 || c > 0xdfff); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at + 4 <= size; at += 4) {
        const char32_t c = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                           (static_cast<char32_t>(data[at + 3]) << 24);
        const std::optional<char32_t> back = decoded(tmorph::utf8Of(c));
        require(back.has_value() && *back == (carried(c) ? c : U'\ufffd'));
    }
    static const tmorph::GlyphEncoder glyphs = tmorph::GlyphEncoder::utf8();
    for (std::size_t at = 0; at < size; ++at) {
        require(glyphs.encode(data[at]) ==
                tmorph::utf8Of(tmorph::GlyphEncoder::unicodeOf(data[at])));
    }
    return 0;
}
