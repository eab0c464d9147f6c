/*
 * Compares two pictures and words their differences for a test's failure message. between() checks
 * the sizes, then the cells, then the cursor, and collects one line per fault; an empty result
 * means agreement, so the two full dumps are added only once there is a fault.
 */
#include "testkit/PictureDifferences.h"

#include <cstdio>

namespace tmorph::testkit {

namespace {

// Limits the lines on single cells, so that a wholly different picture still gives a readable
// message.
constexpr int cellsListed = 20;

std::string describedCell(const ScreenPicture::Cell& cell) {
    return PictureDifferences::described(cell.character) + " " + cell.foreground.describe() +
           " on " + cell.background.describe();
}

std::string cursorDifference(const ScreenPicture& expected, const ScreenPicture& shown) {
    if (shown.cursorVisible != expected.cursorVisible) {
        return std::string("the cursor is ") + (shown.cursorVisible ? "visible" : "hidden") +
               ", expected " + (expected.cursorVisible ? "visible" : "hidden") + "\n";
    }
    // Visibility is known to agree here, so this compares places only when both cursors show.
    if (expected.cursorVisible &&
        (shown.cursorRow != expected.cursorRow || shown.cursorColumn != expected.cursorColumn)) {
        return "the cursor is at row " + std::to_string(shown.cursorRow) + ", column " +
               std::to_string(shown.cursorColumn) + ", expected row " +
               std::to_string(expected.cursorRow) + ", column " +
               std::to_string(expected.cursorColumn) + "\n";
    }
    return "";
}

}  // namespace

std::string PictureDifferences::described(char32_t character) {
    // "U+", at most 8 hex digits and the closing null take 11 bytes.
    char code[16];
    (void)std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));  // fits
    std::string text = "'";
    text += utf8Of(character);
    text += "' (";
    text += code;
    text += ")";
    return text;
}

std::string PictureDifferences::between(const ScreenPicture& expected, const ScreenPicture& shown) {
    // Returns at once, because the loops below use the same row and column on both pictures and
    // need equal sizes.
    if (shown.rows() != expected.rows() || shown.columns() != expected.columns()) {
        return "the picture has " + std::to_string(shown.rows()) + " rows of " +
               std::to_string(shown.columns()) + ", expected " + std::to_string(expected.rows()) +
               " of " + std::to_string(expected.columns()) + "\n";
    }
    std::string faults;
    int cellsDiffering = 0;
    for (int row = 1; row <= expected.rows(); ++row) {
        for (int column = 1; column <= expected.columns(); ++column) {
            const ScreenPicture::Cell& want = expected.cell(row, column);
            const ScreenPicture::Cell& got = shown.cell(row, column);
            // The counter goes up only for cells that differ, and goes on past the limit so that
            // the rest can be counted. With 25 differing cells, 20 are listed and the line after
            // them says 5 more.
            if (want == got || ++cellsDiffering > cellsListed) continue;
            faults += "row " + std::to_string(row) + ", column " + std::to_string(column) +
                      ": expected " + describedCell(want) + ", shown " + describedCell(got) + "\n";
        }
    }
    if (cellsDiffering > cellsListed) {
        faults += "... " + std::to_string(cellsDiffering - cellsListed) + " more cells differ\n";
    }
    faults += cursorDifference(expected, shown);
    if (faults.empty()) return faults;
    return faults + "expected:\n" + expected.dump() + "shown:\n" + shown.dump();
}

}  // namespace tmorph::testkit
