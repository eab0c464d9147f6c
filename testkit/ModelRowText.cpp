/*
 * Reads a stretch of one model row back as raw bytes; first beyond last gives an empty string.
 */
#include "testkit/ModelRowText.h"

namespace tmorph::testkit {

std::string modelRowText(const TextScreen& screen, int row, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column) {
        text += static_cast<char>(screen.cell(row, column).code);
    }
    return text;
}

}  // namespace tmorph::testkit
