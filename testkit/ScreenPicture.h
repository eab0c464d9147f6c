#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// utf8Of, which pictures and their descriptions use
#include "console/terminal/GlyphEncoder.h"

namespace tmorph::testkit {

// What a terminal shows at one moment: every cell's character and colours,
// the cursor and whether it is visible. Rows and columns count from 1.
class ScreenPicture {
public:
    // A cell colour as the terminal holds it: its default, an entry of its
    // palette, or a direct RGB value.
    struct Colour {
        enum class Kind : std::uint8_t { terminalDefault, palette, direct };
        Kind kind = Kind::terminalDefault;
        int index = 0;          // palette entry
        std::uint32_t rgb = 0;  // 0xRRGGBB, direct colours

        static Colour terminalDefault() { return {}; }
        static Colour palette(int index) { return {Kind::palette, index, 0}; }
        static Colour direct(std::uint32_t rgb) { return {Kind::direct, 0, rgb}; }
        std::string describe() const;

        friend bool operator==(const Colour&, const Colour&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Colour& colour) {
            return out << colour.describe();
        }
    };

    struct Cell {
        char32_t character = U' ';  // a cell with no character counts as a blank
        Colour foreground;
        Colour background;

        friend bool operator==(const Cell&, const Cell&) = default;
    };

    ScreenPicture(int rows, int columns);

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    Cell& cell(int row, int column);
    const Cell& cell(int row, int column) const;
    char32_t character(int row, int column) const { return cell(row, column).character; }
    // The row's characters as UTF-8, all columns, trailing blanks kept.
    std::string rowText(int row) const;
    bool rowBlank(int row) const;

    int cursorRow = 1;
    int cursorColumn = 1;
    bool cursorVisible = true;

    // The whole picture as text for failure messages: a ruler, every row
    // between bars, and the cursor.
    std::string dump() const;

    friend bool operator==(const ScreenPicture&, const ScreenPicture&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ScreenPicture& picture) {
        return out << picture.dump();
    }

private:
    std::size_t indexOf(int row, int column) const;

    int rows_;
    int columns_;
    std::vector<Cell> cells_;
};

}  // namespace tmorph::testkit
