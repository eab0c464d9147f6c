/*
 * Compares a picture with the fixed final rows, cursor place and colours, and reports differences
 * as text, where an empty string means agreement. Text faults are gathered over the whole picture,
 * while the colour check stops at its first wrong cell. Both append the picture's dump to a report
 * that is not empty. Rows and columns count from 1 throughout.
 */
#include "testkit/ShowEnding.h"

namespace tmorph::testkit {

namespace {

constexpr int cursorRowAtTheEnd = 24;

std::string padded(std::string_view text) {
    std::string row(text);
    // An empty row becomes 80 spaces, so a stray character on a row meant to be blank counts as a
    // difference.
    row.resize(ShowEnding::pictureWidth, ' ');
    return row;
}

// The picture's first 80 columns of a row.
std::string pictureRow(const ScreenPicture& picture, int row) {
    std::string text;
    // Reads 80 columns whatever the picture's width, so the picture must be at least that wide;
    // text further right is not compared.
    for (int column = 1; column <= ShowEnding::pictureWidth; ++column) {
        text += utf8Of(picture.character(row, column));
    }
    return text;
}

}  // namespace

std::string ShowEnding::faultsIn(const ScreenPicture& picture) {
    std::string faults;
    for (int row = 1; row <= lastTextRow; ++row) {
        // Rows count from 1 but the array from 0: row 5 is compared with rows[4], the "66 MHZ."
        // line.
        const std::string expected = padded(rows[static_cast<std::size_t>(row - 1)]);
        const std::string actual = pictureRow(picture, row);
        if (actual != expected) {
            faults += "row " + std::to_string(row) + " is \"" + actual + "\"\n  expected \"" +
                      expected + "\"\n";
        }
    }
    for (int row = lastTextRow + 1; row <= picture.rows(); ++row) {
        if (!picture.rowBlank(row)) faults += "row " + std::to_string(row) + " is not blank\n";
    }
    if (picture.cursorRow != cursorRowAtTheEnd || picture.cursorColumn != 1 ||
        !picture.cursorVisible) {
        faults += "the cursor should be visible at row 24, column 1\n";
    }
    if (!faults.empty()) faults += picture.dump();
    return faults;
}

std::string ShowEnding::colourFaultsIn(const ScreenPicture& picture, const ShowColours& colours) {
    for (int row = 1; row <= picture.rows(); ++row) {
        for (int column = 1; column <= picture.columns(); ++column) {
            // On a terminal 100 columns wide, row 23 needs the show's colours up to column 80, but
            // the defaults from column 81 on and in all of row 24.
            const bool text = row <= lastTextRow && column <= pictureWidth;
            const ShowColours expected = text ? colours : ShowColours{};
            const ScreenPicture::Cell& cell = picture.cell(row, column);
            if (!expected.hold(cell)) {
                return "row " + std::to_string(row) + ", column " + std::to_string(column) +
                       " is " + cell.foreground.describe() + " on " + cell.background.describe() +
                       ", expected " + expected.describe() + "\n" + picture.dump();
            }
        }
    }
    return "";
}

ScreenPicture ShowEnding::withRowsBelowInDefaultColours(ScreenPicture picture) {
    for (int row = lastTextRow + 1; row <= picture.rows(); ++row) {
        for (int column = 1; column <= picture.columns(); ++column) {
            ScreenPicture::Cell& cell = picture.cell(row, column);
            cell.foreground = ScreenPicture::Colour::terminalDefault();
            cell.background = ScreenPicture::Colour::terminalDefault();
        }
    }
    return picture;
}

}  // namespace tmorph::testkit
