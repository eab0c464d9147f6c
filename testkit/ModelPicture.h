#pragma once

#include <optional>
#include <string>

#include "console/terminal/PictureColours.h"
#include "testkit/EmulatedScreen.h"
#include "testkit/ScreenPicture.h"

namespace tmorph {
class TextScreen;
}

namespace tmorph::testkit {

// The screen model as a terminal should show it, for comparing the program's
// own idea of the picture with what an emulator made of its output.
class ModelPicture {
public:
    // The glyph of each code, the colours of each attribute as a terminal
    // drawing at that depth holds them (ShowColours), the cursor (a pending
    // cursor stands in the last column).
    static ScreenPicture of(const TextScreen& screen, PictureColours::Depth colours);

    // The first cell of rows 1 to rows, columns 1 to 80, whose character
    // differs from the model's, or on rows 1 to colouredRows whose colours
    // do, drawn at that depth; described. Nothing when they agree.
    static std::optional<std::string> firstDifference(const TextScreen& model,
                                                      const EmulatedScreen& shown, int rows,
                                                      int colouredRows,
                                                      PictureColours::Depth colours);
};

}  // namespace tmorph::testkit
