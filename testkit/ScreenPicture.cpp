/*
 * Holds a screen as one array of cells, row after row, and turns it into text for failure
 * messages. Cell access goes through indexOf(), also from rowText(), rowBlank() and dump(), so a
 * position off the screen throws. A new picture is all blanks in the default colours.
 */
#include "testkit/ScreenPicture.h"

#include <cstdio>
#include <stdexcept>

namespace tmorph::testkit {

std::string ScreenPicture::Colour::describe() const {
    switch (kind) {
        case Kind::terminalDefault: return "default";
        case Kind::palette: return "palette " + std::to_string(index);
        case Kind::direct: {
            char text[16];
            (void)std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb));  // fits
            return text;
        }
    }
    return "?";
}

// The product is formed as an int before the cast, so it must fit one and must not be negative.
ScreenPicture::ScreenPicture(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

std::size_t ScreenPicture::indexOf(int row, int column) const {
    // The column needs its own check: with 80 columns, row 1, column 81 would give index 80, which
    // is the first cell of row 2.
    if (row < 1 || row > rows_ || column < 1 || column > columns_) {
        throw std::out_of_range("ScreenPicture: no cell at row " + std::to_string(row) +
                                ", column " + std::to_string(column));
    }
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column - 1);
}

ScreenPicture::Cell& ScreenPicture::cell(int row, int column) {
    return cells_[indexOf(row, column)];
}

const ScreenPicture::Cell& ScreenPicture::cell(int row, int column) const {
    return cells_[indexOf(row, column)];
}

std::string ScreenPicture::rowText(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) text += utf8Of(character(row, column));
    return text;
}

bool ScreenPicture::rowBlank(int row) const {
    for (int column = 1; column <= columns_; ++column) {
        // Colours are not looked at, so a space on a coloured background still counts as blank.
        if (character(row, column) != U' ') return false;
    }
    return true;
}

std::string ScreenPicture::dump() const {
    std::string out = "     ";
    for (int column = 1; column <= columns_; ++column) {
        // Each tenth column shows its tens digit: 8 at column 80, 0 at column 100. The five
        // leading spaces match the width of the row prefix below.
        out += column % 10 == 0 ? static_cast<char>('0' + column / 10 % 10) : '.';
    }
    out += '\n';
    for (int row = 1; row <= rows_; ++row) {
        char number[16];
        (void)std::snprintf(number, sizeof number, "%3d |", row);  // fits
        out += number + rowText(row) + "|\n";
    }
    out += "cursor at row " + std::to_string(cursorRow) + ", column " +
           std::to_string(cursorColumn) + (cursorVisible ? ", visible" : ", hidden") + "\n";
    return out;
}

}  // namespace tmorph::testkit
