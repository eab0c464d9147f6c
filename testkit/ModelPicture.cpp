/*
 * Turns the program's screen model into the picture a terminal should show, and compares an
 * emulated screen with it. of() first builds the picture in the 16 basic palette colours and then
 * has ShowColours convert it to the wanted depth; firstDifference() builds on of() and reads the
 * emulator cell by cell.
 */
#include "testkit/ModelPicture.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "console/screen/TextScreen.h"
#include "console/terminal/GlyphEncoder.h"
#include "testkit/ShowColours.h"

namespace tmorph::testkit {

namespace {

using Colour = ScreenPicture::Colour;

// A PC colour number (bits: blue 0, green 1, red 2, intensity 3) as the
// terminal palette's index, which orders red, green, blue.
int paletteIndexOf(int pcColour) {
    // Swaps the blue and red bits and leaves green and intensity in place: blue 1 becomes 4, and
    // yellow 14 (8+4+2) becomes 11 (8+2+1).
    return (pcColour & 0x8) | ((pcColour & 0x1) << 2) | (pcColour & 0x2) | ((pcColour & 0x4) >> 2);
}

}  // namespace

ScreenPicture ModelPicture::of(const TextScreen& screen, PictureColours::Depth colours) {
    ScreenPicture picture(TextScreen::height, TextScreen::width);
    for (int row = 1; row <= TextScreen::height; ++row) {
        for (int column = 1; column <= TextScreen::width; ++column) {
            const Cell& cell = screen.cell(row, column);
            ScreenPicture::Cell& shown = picture.cell(row, column);
            shown.character = GlyphEncoder::unicodeOf(cell.code);
            shown.foreground = Colour::palette(paletteIndexOf(cell.attribute & 0x0F));
            // Three bits only, so the background index stays within 0 to 7 and the attribute's top
            // bit has no effect. Attribute 0x1E gives foreground 11 and background 4.
            shown.background = Colour::palette(paletteIndexOf((cell.attribute >> 4) & 0x07));
        }
    }
    picture.cursorRow = screen.cursorRow();
    // The model's column can lie past the width while a wrap is pending.
    picture.cursorColumn = std::min(screen.cursorColumn(), TextScreen::width);
    picture.cursorVisible = screen.cursorVisible();
    return ShowColours::recoloured(std::move(picture),
                                   ShowColours::at(PictureColours::Depth::basic),
                                   ShowColours::at(colours));
}

// Goes row by row from the left and stops at the first fault. The cursor is not compared, and
// asking for more rows than the emulated screen has makes its cell reads throw.
std::optional<std::string> ModelPicture::firstDifference(const TextScreen& model,
                                                         const EmulatedScreen& shown, int rows,
                                                         int colouredRows,
                                                         PictureColours::Depth colours) {
    const ScreenPicture expected = of(model, colours);
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= TextScreen::width; ++column) {
            const ScreenPicture::Cell& want = expected.cell(row, column);
            const char32_t character = shown.character(row, column);
            // Rows below colouredRows count as right in colour, so there only the character can
            // differ.
            const bool colourRight =
                row > colouredRows || (shown.foreground(row, column) == want.foreground &&
                                       shown.background(row, column) == want.background);
            if (character == want.character && colourRight) continue;
            char where[112];
            // Room for the longest: every number at its widest.
            (void)std::snprintf(
                where, sizeof where, "cell (%d,%d) shows U+%04X%s, the model holds code %d", row,
                column, static_cast<unsigned>(character),
                colourRight ? "" : " in the wrong colours", model.cell(row, column).code);
            // The return copies the buffer into a string before the buffer goes out of scope.
            return where;
        }
    }
    return std::nullopt;
}

}  // namespace tmorph::testkit
