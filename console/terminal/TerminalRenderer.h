#pragma once

#include <array>
#include <optional>
#include <string>

#include "console/screen/TextScreen.h"
#include "console/terminal/CapabilityCache.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/TerminalCapabilities.h"

namespace tmorph {

// Brings a real terminal up to date with a TextScreen. It keeps a copy of
// what the terminal shows, scrolls rows 1 to 24 with the terminal's own
// scroll region, sends only the cells that differ, and moves the cursor by
// the cheapest means at hand, weighed by the bytes that reach the terminal.
// Output is appended to a buffer that the caller writes out.
//
// The picture is drawn at the terminal's top left, in light grey on black;
// row 25 only where the terminal has a 25th row. The terminal's autowrap is
// never allowed to scroll: after a write into the last column only a
// carriage return or an absolute move may follow, and only where the entry
// says the cursor waits there (or autowrap is off); elsewhere the cursor
// counts as unknown.
class TerminalRenderer {
public:
    static constexpr int minimumRows = TextScreen::windowBottom;
    static constexpr int minimumColumns = TextScreen::width;

    TerminalRenderer(const TerminalCapabilities& caps, const GlyphEncoder& glyphs);

    // The terminal's size now. Below 80 by 24 nothing is drawn; any change
    // makes the next present() redraw the whole picture.
    void setTerminalSize(int rows, int columns);
    bool canDraw() const { return rows_ >= minimumRows && columns_ >= minimumColumns; }

    // Whether the terminal's output processing turns each line feed into a
    // carriage return and a line feed (ONLCR). Until told, line feeds are
    // used only where both readings put the cursor in the same place.
    void setNewlinesTranslated(bool translated);

    // Appends what brings the terminal from its last picture to the screen's,
    // and marks the screen's changes as seen.
    void present(TextScreen& screen, std::string& out);

    // Appends what gives the terminal back: the scroll region reset to the
    // whole terminal, attributes reset, the cursor at the screen's cursor and
    // shown. Once the screen has finished, the blank rows below the picture
    // are left in the terminal's own colours, so that the cursor standing
    // there shows on any background. After this the renderer redraws
    // everything on its next present().
    void restore(const TextScreen& screen, std::string& out);

    // The same without a screen to consult, built in advance for paths that
    // may not allocate (a fatal signal), whole whatever its length: the
    // cursor goes to the last row.
    const std::string& emergencyRestore() const { return emergencyRestore_; }

private:
    struct ShownCell {
        std::uint8_t code = 0;
        bool known = false;  // drawn by us, in our colours
    };
    using ShownRow = std::array<ShownCell, TextScreen::width>;

    // How the terminal is given back; see appendGiveBack().
    struct GiveBack {
        int rows = 1;
        int cursorRow = 1;
        int cursorColumn = 1;
        bool autowrapOn = false;
        bool insertModeOff = false;
        bool showCursor = true;
        int firstDefaultRow = 0;  // erase from this row down; 0: erase nothing
    };

    bool setsColours() const;
    bool hidesCursor() const;
    bool turnsAutowrapOff() const;
    bool usesInsertMode() const;
    const char* cursorShowing() const;
    static int firstRowLeftBlank(const TextScreen& screen);
    void appendGiveBack(const GiveBack& giveBack, std::string& out) const;

    // known: row and column; rowOnly: the row, the column unknown or held
    // at the right margin waiting to wrap, where only a carriage return
    // gives the column back.
    enum class Cursor { unknown, rowOnly, known };
    enum class Newlines { unknown, asWritten, withCarriageReturn };

    int drawnRows() const { return rows_ >= TextScreen::height ? TextScreen::height : minimumRows; }
    bool isBottomRightCell(int row, int column) const;
    bool erasedCellsLookDrawn() const;
    bool waitsAtRightMargin() const;
    std::size_t wireCost(const std::string& bytes) const;

    void takeOver(const TextScreen& screen, std::string& out);
    void scrollWindow(int count, std::string& out);
    enum class Shift { left, right };
    // A shift from the first changed column, with what goes with it: the
    // opposite shift right of the changed span before or after it, which
    // keeps what lies there in place, and the cells right of the shift
    // written beforehand where the shift will carry them.
    struct ShiftPlan {
        bool undoFirst;
        bool writeAhead;
        bool undoAfter;
    };
    struct RowSnapshot {
        ShownRow row;
        bool insertMode;
        int shiftedRow;
        Cursor cursor;
        int cursorRow;
        int cursorColumn;
    };

    void updateRow(const TextScreen& screen, int row, int first, int last, std::string& out);
    // Stops early, leaving the row half done, once out holds more than
    // limit bytes.
    void writeDifferences(const TextScreen& screen, int row, int first, int last, std::string& out,
                          std::size_t limit = std::string::npos);
    std::size_t costOfCandidate(const std::string& bytes, const RowSnapshot& before, int row) const;
    void overwriteInInsertMode(const TextScreen& screen, int row, int first, int last,
                               std::string& out, std::size_t limit);
    void deleteCells(int row, int column, int count, std::string& out);
    void dropCells(int row, int column, int count);
    bool canShift() const;
    bool canFollow(const ShiftPlan& plan, Shift shift, int last) const;
    std::size_t costOfReturn(int row, int column) const;
    void writeShifted(const TextScreen& screen, int row, int first, int last, Shift shift,
                      const ShiftPlan& plan, std::string& out, std::size_t limit);
    void writeAheadOfShift(const TextScreen& screen, int row, int column, Shift shift,
                           std::string& out, std::size_t limit);
    // An insert brings in the given cell: written by the insert itself in
    // the terminal's insert mode, else a blank to be written over.
    void shiftRow(int row, int column, Shift shift, std::uint8_t inserted, std::string& out);
    bool insertsByWriting(int column) const;
    void leaveInsertMode(std::string& out);
    RowSnapshot snapshot(int row) const;
    void restoreRow(int row, const RowSnapshot& snapshot);
    bool erasingPays(const TextScreen& screen, int row, int column) const;
    void eraseToRowEnd(int row, int column, std::string& out);
    void writeCell(int row, int column, std::uint8_t code, std::string& out);
    void moveTo(int row, int column, std::string& out);
    // The cheapest way to the cell from where the cursor is, if any.
    std::optional<std::string> relativeMove(int row, int column) const;
    // The cheapest way from one column (0: unknown) of the row to another.
    std::optional<std::string> alongRow(int row, int from, int to) const;
    const std::string& oneRowUp(int fromRow) const;
    int columnAfterLineFeeds(int column) const;
    // Appends the glyphs the terminal already shows in the row from column
    // from to to, if it shows them all and they are few: moving the cursor
    // by writing them again.
    bool appendRewrite(int row, int from, int to, std::string& bytes) const;
    void placeCursor(const TextScreen& screen, std::string& out);
    void buildEmergencyRestore();

    const TerminalCapabilities& caps_;
    CapabilityCache strings_;
    const GlyphEncoder& glyphs_;
    std::string attributes_;  // light grey on black
    std::string emergencyRestore_;
    std::array<ShownRow, TextScreen::height> shown_{};
    int rows_ = 0;
    int columns_ = 0;
    bool fullRedrawNeeded_ = true;
    bool autowrapTurnedOff_ = false;
    // Where the terminal can move in insert mode, it stays there between
    // pictures: a sweep's next insert is then its glyph alone.
    bool insertMode_ = false;
    int shiftedRow_ = 0;  // the row the last shift moved, 0: none yet
    bool cursorShown_ = true;
    Newlines newlines_ = Newlines::unknown;
    Cursor cursor_ = Cursor::unknown;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
};

}  // namespace tmorph
