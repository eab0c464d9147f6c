/*
 * Appends converted text to the output channel's buffer and leaves sending to others.
 */
#include "console/terminal/StreamWriter.h"

namespace tmorph {

void StreamWriter::put(std::string_view cp437Bytes) {
    std::string& out = output_.buffer();
    for (char c : cp437Bytes) {
        if (c == '\r' || c == '\n') {
            out += c;
        } else {
            // The cast keeps codes above 127 positive where char is signed.
            out += glyphs_.encode(static_cast<unsigned char>(c));
        }
    }
}

}  // namespace tmorph
