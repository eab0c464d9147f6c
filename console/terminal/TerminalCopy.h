#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/screen/TextScreen.h"

namespace tmorph {

// What the renderer knows of the terminal it draws on: its size, what each
// cell of the 80 by 25 picture shows, whether its insert mode is on, and
// the row the last shift moved. The cursor's place is CursorMotion's.
struct TerminalCopy {
    struct Cell {
        std::uint8_t code = 0;
        bool known = false;  // drawn by us, in our colours
    };
    using Row = std::array<Cell, TextScreen::width>;

    Row& row(int number) { return cells[static_cast<std::size_t>(number - 1)]; }
    const Row& row(int number) const { return cells[static_cast<std::size_t>(number - 1)]; }
    const Cell& cell(int rowNumber, int column) const {
        return row(rowNumber)[static_cast<std::size_t>(column - 1)];
    }

    // Where the terminal has columns past the picture's 80, what a shift
    // of a row moves across its edge lands outside the picture.
    bool widerThanThePicture() const { return columns > TextScreen::width; }

    std::array<Row, TextScreen::height> cells{};
    int rows = 0;
    int columns = 0;
    // Where the terminal can move in insert mode, it stays there between
    // pictures: a sweep's next insert is then its glyph alone.
    bool insertMode = false;
    int shiftedRow = 0;  // the row the last shift moved, 0: none yet
};

}  // namespace tmorph
