/*
 * Copies the text byte by byte into a new string, passing printable ASCII through and handing
 * every other byte to a helper that appends its escape.
 */
#include "console/terminal/PrintableText.h"

namespace tmorph {

namespace {

constexpr std::string_view cutMark = "...";
constexpr char hexDigits[] = "0123456789abcdef";

void appendEscaped(std::string& out, unsigned char byte) {
    switch (byte) {
        case 0x07: out += "\\a"; return;
        case 0x08: out += "\\b"; return;
        case 0x09: out += "\\t"; return;
        case 0x0a: out += "\\n"; return;
        case 0x0b: out += "\\v"; return;
        case 0x0c: out += "\\f"; return;
        case 0x0d: out += "\\r"; return;
        case 0x1b: out += "\\e"; return;
        default:
            out += "\\x";
            // High four bits first, then the low four, so always two digits: 0x9b gives "\x9b",
            // 0x00 gives "\x00".
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0x0f];
    }
}

}  // namespace

std::string PrintableText::of(std::string_view text, std::size_t longest) {
    const bool cut = text.size() > longest;
    // The limit counts input bytes, before escaping: 64 bytes of 0x01 come out as 256 characters,
    // plus the mark if cut.
    if (cut) text = text.substr(0, longest);
    std::string out;
    out.reserve(text.size() + cutMark.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            appendEscaped(out, byte);
        }
    }
    if (cut) out += cutMark;
    return out;
}

}  // namespace tmorph
