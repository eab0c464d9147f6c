/*
 * Builds an asciicast's text in memory: the header line, then one line for each output in the
 * recording's order. Titles, environment values and output bytes all pass through jsonString,
 * which walks the text one UTF-8 sequence at a time and throws at the first byte that starts none.
 * Each output must therefore hold whole characters: a sequence split between two outputs is
 * refused, and no file text is returned.
 */
#include "tools/recorder/AsciicastWriter.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace tmorph::testkit {

namespace {

// The length of the UTF-8 sequence at the start of text, or 0 where none
// starts there: no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t sequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continues = [&](std::size_t i) {
        // The bounds check makes a sequence cut off by the end of the text count as invalid.
        return i < text.size() && (byte(i) & 0xC0) == 0x80;
    };
    // Reads the first byte unchecked, so the text must not be empty; jsonString's loop condition
    // sees to that.
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could only lead overlong forms of ASCII, so they fall through to 0, as do
    // stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) return continues(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continues(1) || !continues(2)) return 0;
        if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
        if (lead == 0xED && byte(1) >= 0xA0) return 0;  // a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continues(1) || !continues(2) || !continues(3)) return 0;
        if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
        if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

void appendEscaped(std::string& out, unsigned char byte) {
    switch (byte) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    if (byte < 0x20 || byte == 0x7F) {
        // ESC, 0x1B, comes out as a backslash and u001b; with the terminating null that takes
        // seven of the eight chars.
        char code[8];
        (void)std::snprintf(code, sizeof code, "\\u%04x", byte);  // a byte: six characters
        out += code;
        return;
    }
    out += static_cast<char>(byte);
}

}  // namespace

std::string AsciicastWriter::of(const ShowRecording& recording, std::string_view title) {
    // The header takes the same constants that the recording's renderer is set up with, so size
    // and terminal type match the bytes.
    std::string file = header(ShowRecording::columns, ShowRecording::rows,
                              {ShowRecording::terminalType, ShowRecording::colorTerm}, title);
    for (const ShowRecording::Output& output : recording.outputs) {
        file += event(output.time, output.bytes);
    }
    return file;
}

std::string AsciicastWriter::header(int width, int height, const Terminal& terminal,
                                    std::string_view title) {
    std::string line = "{\"version\": 2, \"width\": ";
    line += std::to_string(width);
    line += ", \"height\": ";
    line += std::to_string(height);
    line += ", \"env\": {\"TERM\": ";
    line += jsonString(terminal.term);
    if (!terminal.colorTerm.empty()) {
        line += ", \"COLORTERM\": ";
        line += jsonString(terminal.colorTerm);
    }
    line += "}, \"title\": ";
    line += jsonString(title);
    line += "}\n";
    return line;
}

std::string AsciicastWriter::event(Pace::Duration time, std::string_view bytes) {
    std::string line = "[";
    line += seconds(time);
    line += ", \"o\", ";
    line += jsonString(bytes);
    line += "]\n";
    return line;
}

std::string AsciicastWriter::seconds(Pace::Duration time) {
    // The cast cuts towards zero, so a negative time of less than a microsecond becomes 0 and
    // passes the check.
    const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(time).count();
    if (micros < 0) throw std::invalid_argument("a time before the recording's start");
    // 1'000'050 microseconds split into 1 and 50 and give "1.000050"; without the zero padding
    // they would read as 1.50.
    char text[32];
    // A long long's seconds and six digits fit.
    (void)std::snprintf(text, sizeof text, "%lld.%06lld", micros / 1'000'000, micros % 1'000'000);
    return text;
}

std::string AsciicastWriter::jsonString(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    // The start of text moves on with each character, so offset keeps the place in the whole
    // string for the error message.
    for (std::size_t offset = 0; !text.empty();) {
        const std::size_t length = sequenceLength(text);
        if (length == 0) throw std::invalid_argument("not UTF-8 at byte " + std::to_string(offset));
        offset += length;
        if (length == 1) {
            appendEscaped(out, static_cast<unsigned char>(text[0]));
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    out += '"';
    return out;
}

}  // namespace tmorph::testkit
