#pragma once

#include <string>

#include "testkit/ScreenPicture.h"

namespace tmorph::testkit {

// How a shown picture differs from the expected one, cell for cell: each
// cell's character and colours, and the cursor's visibility and, where it is
// visible, its place (a hidden cursor stays wherever the last write left it).
class PictureDifferences {
public:
    // Empty when they agree; otherwise the first cells that differ, the
    // cursor, and both pictures.
    static std::string between(const ScreenPicture& expected, const ScreenPicture& shown);

    // A character as the differences name it: the glyph and its code point.
    static std::string described(char32_t character);
};

}  // namespace tmorph::testkit
