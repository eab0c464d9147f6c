#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen/TextScreen.h"
#include "console/terminal/CapabilityCache.h"
#include "console/terminal/CursorMotion.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/PictureColours.h"
#include "console/terminal/RowShifter.h"
#include "console/terminal/TerminalCapabilities.h"
#include "console/terminal/TerminalCopy.h"

namespace tmorph {

// Brings a real terminal up to date with a TextScreen. It keeps a copy of
// what the terminal shows, scrolls rows 1 to 24 with the terminal's own
// scroll region, sends only the cells that differ, and moves the cursor by
// the cheapest means at hand, weighed by the bytes that reach the terminal.
// Output is appended to a buffer that the caller writes out.
//
// The picture is drawn at the terminal's top left, in the PC's light grey on
// black as exactly as the terminal shows them (PictureColours); row 25 only
// where the terminal has a 25th row. On a larger terminal the cells outside
// the 80 by 25 picture keep the terminal's own colours: nothing is erased,
// scrolled in or shifted there in the picture's. Where the entry declares
// synchronized output (Sync), each picture is one update, which the
// terminal shows whole. The terminal's autowrap is never allowed to scroll:
// after a write into the last column only a carriage return or an absolute
// move may follow, and only where the entry says the cursor waits there (or
// autowrap is off); elsewhere the cursor counts as unknown.
class TerminalRenderer final : private RowShifter::CellWriter {
public:
    static constexpr int minimumRows = TextScreen::windowBottom;
    static constexpr int minimumColumns = TextScreen::width;

    TerminalRenderer(const TerminalCapabilities& caps, const GlyphEncoder& glyphs,
                     PictureColours::Depth depth);
    // Its parts refer to one another.
    TerminalRenderer(const TerminalRenderer&) = delete;
    TerminalRenderer& operator=(const TerminalRenderer&) = delete;

    // The terminal's size now. Below 80 by 24 nothing is drawn; any change
    // makes the next present() redraw the whole picture.
    void setTerminalSize(int rows, int columns);
    bool canDraw() const { return copy_.rows >= minimumRows && copy_.columns >= minimumColumns; }

    // Whether the terminal's output processing turns each line feed into a
    // carriage return and a line feed (ONLCR). Until told, line feeds are
    // used only where both readings put the cursor in the same place.
    void setNewlinesTranslated(bool translated);

    // Appends what brings the terminal from its last picture to the screen's,
    // as one synchronized update where the terminal has them, and marks the
    // screen's changes as seen.
    void present(TextScreen& screen, std::string& out);

    // Appends what gives the terminal back: an update cut short ended, the
    // scroll region reset to the whole terminal, attributes reset, the cursor
    // at the screen's cursor and shown. Once the screen has finished, the blank rows below the
    // picture are left in the terminal's own colours, so that the cursor standing there shows on
    // any background. No delay in it lasts longer than TerminalCapabilities::restoreDelayBound.
    // After this the renderer redraws everything on its next present().
    void restore(const TextScreen& screen, std::string& out);

    // The same without a screen to consult, built in advance for paths that
    // may not allocate (a fatal signal), whole whatever its length: the
    // cursor goes to the last row.
    const std::string& emergencyRestore() const { return emergencyRestore_; }

private:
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

    bool hidesCursor() const;
    bool turnsAutowrapOff() const;
    bool usesInsertMode() const;
    const char* cursorShowing() const;
    static int firstRowLeftBlank(const TextScreen& screen);
    // Sent with the given capabilities: these for a restore, or these built
    // ahead.
    void appendGiveBack(const TerminalCapabilities& caps, const GiveBack& giveBack,
                        std::string& out) const;
    static void endSynchronizedUpdate(const TerminalCapabilities& caps, std::string& out);
    void synchronize(std::string& out, std::size_t pictureStart) const;

    int drawnRows() const {
        return copy_.rows >= TextScreen::height ? TextScreen::height : minimumRows;
    }
    bool isBottomRightCell(int row, int column) const;
    bool windowIsThePicture() const;
    bool erasedCellsLookDrawn() const;
    bool scrollsInTheTerminalsColours() const;
    bool waitsAtRightMargin() const;

    // Clears the terminal and sets it up for the picture, which is then
    // drawn whole.
    void redrawAll(const TextScreen& screen, std::string& out);
    void scrollWindow(int count, std::string& out);
    std::string scrollSequence(int count) const;
    void writeDifferences(const TextScreen& screen, int row, int first, int last, std::string& out,
                          std::size_t limit) override;
    void writeDifferences(const TextScreen& screen, int row, int first, int last,
                          std::string& out) {
        writeDifferences(screen, row, first, last, out, std::string::npos);
    }
    void writeCell(int row, int column, std::uint8_t code, std::string& out) override;
    void leaveInsertMode(std::string& out);
    std::string_view rowEndErase(int column) const;
    bool erasingPays(const TextScreen& screen, int row, int column) const;
    void eraseToRowEnd(int row, int column, std::string& out);
    void placeCursor(const TextScreen& screen, std::string& out);
    void buildEmergencyRestore();

    const TerminalCapabilities& caps_;
    // The capabilities' strings that the renderer sends most, expanded.
    CapabilityCache sequences_;
    const GlyphEncoder& glyphs_;
    const PictureColours colours_;
    // Sync with 1 and with 2, or empty
    std::string updateBegins_;
    std::string updateEnds_;
    std::string emergencyRestore_;
    TerminalCopy copy_;
    CursorMotion motion_;
    RowShifter shifter_;
    bool fullRedrawNeeded_ = true;
    bool autowrapTurnedOff_ = false;
    bool cursorShown_ = true;
};

}  // namespace tmorph
