/*
 * Runs libvterm as the terminal: feed() parses bytes into its screen, and firstDifference() walks
 * that screen row by row against the model, reading cells through shownAt(). The picture builds up
 * across feeds and comparing leaves it alone, so the two calls may alternate.
 */
#include "bench/EmulatedTerminal.h"

#include <vterm.h>

#include <cstdio>

#include "console/GlyphEncoder.h"
#include "console/TextScreen.h"

namespace tmorph {

EmulatedTerminal::EmulatedTerminal(int rows, int columns)
    : vt_(vterm_new(rows, columns), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    // The screen belongs to vt_ and is freed with it.
    screen_ = vterm_obtain_screen(vt_.get());
    // libvterm needs this reset before the first input.
    vterm_screen_reset(screen_, 1);
}

void EmulatedTerminal::feed(std::string_view bytes) {
    vterm_input_write(vt_.get(), bytes.data(), bytes.size());
}

namespace {

constexpr int lightGrey = 7;
constexpr int black = 0;

bool isIndexed(const VTermColor& colour, int index) {
    // An RGB colour fails even when it looks the same; idx is meaningful only for indexed colours.
    return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == index;
}

}  // namespace

EmulatedTerminal::Shown EmulatedTerminal::shownAt(int row, int column) const {
    VTermScreenCell cell{};
    // The model counts from 1, libvterm from 0: cell (1,1) is position {0, 0}.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    // A cell never written holds 0 and looks like a space.
    const char32_t character = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    return {character, isIndexed(cell.fg, lightGrey) && isIndexed(cell.bg, black)};
}

std::optional<std::string> EmulatedTerminal::firstDifference(const TextScreen& screen,
                                                             int colouredRows) const {
    for (int row = 1; row <= TextScreen::height; ++row) {
        for (int column = 1; column <= TextScreen::width; ++column) {
            const Shown shown = shownAt(row, column);
            const std::uint8_t code = screen.cell(row, column).code;
            // With colouredRows 24, row 25 is checked for its character only.
            const bool colourRight = shown.lightGreyOnBlack || row > colouredRows;
            if (shown.character == GlyphEncoder::unicodeOf(code) && colourRight) continue;
            char where[112];
            std::snprintf(where, sizeof where,
                          "cell (%d,%d) shows U+%04X%s, the model holds code %d", row, column,
                          static_cast<unsigned>(shown.character),
                          colourRight ? "" : " not in light grey on black", code);
            return where;
        }
    }
    return std::nullopt;
}

}  // namespace tmorph
