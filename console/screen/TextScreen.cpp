/*
 * Applies print and cursor operations to a grid of cells and records what a renderer has to
 * redraw. Text enters through printText(), which hands it to the stream or places it character by
 * character; cells are then written by setCell(), which marks the changed column. A scroll shifts
 * cells and dirty spans together and is counted, so the record stays in step with the grid until
 * forgetChanges() empties it.
 */
#include "console/screen/TextScreen.h"

#include <algorithm>

#include "console/machine/RaiseError.h"
#include "console/machine/RunTimeError.h"

namespace tmorph {

namespace {

constexpr char carriageReturn = 13;
constexpr char lineFeed = 10;
constexpr std::string_view streamLineEndBytes = "\r\n";

bool fitsByte(int value) { return value >= 0 && value <= 255; }

}  // namespace

// Hides the cursor as well; it stays hidden until finish() shows it again.
void TextScreen::startOperation() {
    used_ = true;
    cursorVisible_ = false;
}

void TextScreen::clear() {
    startOperation();
    for (int row = 1; row <= height; ++row) blankRow(row);
    cursorRow_ = 1;
    cursorColumn_ = 1;
}

void TextScreen::moveCursor(int row) {
    startOperation();
    // raiseError() does not return, so a rejected position leaves the cursor where it was.
    if (!fitsByte(row) || row < 1 || row > height) {
        raiseError(RunTimeError::illegalFunctionCall);
    }
    cursorRow_ = row;
}

void TextScreen::moveCursor(int row, int column) {
    startOperation();
    if (!fitsByte(row) || !fitsByte(column) || row < 1 || row > height || column < 1 ||
        column > width) {
        raiseError(RunTimeError::illegalFunctionCall);
    }
    cursorRow_ = row;
    cursorColumn_ = column;
}

void TextScreen::printText(std::string_view text) {
    startOperation();
    if (toStream()) {
        streamText(text);
        return;
    }
    // A text that does not fit the rest of the row starts on the next one, unless it already
    // starts in column 1. At column 75, left is 6, so seven characters move down whole. At pending
    // column 81, left is 0: an empty text stays there, any other breaks first.
    const int left = width - (cursorColumn_ - 1);
    if (static_cast<int>(text.size()) > left && cursorColumn_ != 1) lineEnd();
    for (char c : text) writeCharacter(static_cast<unsigned char>(c));
}

void TextScreen::printLine(std::string_view text) {
    printText(text);
    if (toStream()) {
        streamLineEnd();
    } else {
        // After a text that exactly fills the row the cursor is still pending on it, so this is
        // the only line break and no empty row follows.
        lineEnd();
    }
}

void TextScreen::finish() {
    startOperation();
    if (!toStream()) blankRow(height);
    cursorVisible_ = true;
    finished_ = true;
}

void TextScreen::forgetChanges() {
    // A default span runs from 81 to 0, first above last, which rowDirty() reads as unchanged.
    dirty_.fill(DirtySpan{});
    pendingScrolls_ = 0;
}

void TextScreen::lineEnd() {
    cursorColumn_ = 1;
    // From row 25 the cursor goes up to row 24 and the window scrolls; from row 24 it stays and
    // the window scrolls; higher up it only steps down.
    if (cursorRow_ == height) {
        cursorRow_ = windowBottom;
    } else if (cursorRow_ < windowBottom) {
        ++cursorRow_;
        return;
    }
    scrollWindow();
}

void TextScreen::scrollWindow() {
    // Rows 2 to 24 move to 1 to 23; row 25 is outside the range.
    std::move(cells_.begin() + windowTop, cells_.begin() + windowBottom,
              cells_.begin() + windowTop - 1);
    // The renderer scrolls before it redraws, so a change waiting in row 5 must be looked for in
    // row 4.
    std::move(dirty_.begin() + windowTop, dirty_.begin() + windowBottom,
              dirty_.begin() + windowTop - 1);
    // The renderer's copy scrolls as well and takes the new bottom row in
    // blank: the blanking is no change to it, only what is written there next.
    cells_[windowBottom - 1].fill(Cell{});
    dirty_[windowBottom - 1] = DirtySpan{};
    ++pendingScrolls_;
}

void TextScreen::writeCharacter(unsigned char code) {
    // The wrap waits for the next character, so filling column 80 of row 24 does not scroll by
    // itself.
    if (cursorColumn_ == pendingColumn) lineEnd();
    setCell(cursorRow_, cursorColumn_, code);
    ++cursorColumn_;
}

void TextScreen::setCell(int row, int column, unsigned char code) {
    Cell& cell = cells_[row - 1][column - 1];
    const Cell wanted{code, Cell::normalAttribute};
    // Rewriting the same content leaves nothing to redraw.
    if (cell == wanted) return;
    cell = wanted;
    markDirty(row, column, column);
}

bool TextScreen::changed() const {
    if (pendingScrolls_ > 0) return true;
    for (int row = 1; row <= height; ++row) {
        if (rowDirty(row)) return true;
    }
    return false;
}

void TextScreen::markDirty(int row, int first, int last) {
    DirtySpan& span = dirty_[row - 1];
    // One span per row: changes in columns 5 and 70 mark everything from 5 to 70.
    span.first = std::min(span.first, first);
    span.last = std::max(span.last, last);
}

void TextScreen::blankRow(int row) {
    for (int column = 1; column <= width; ++column) setCell(row, column, Cell::blankCode);
}

void TextScreen::streamText(std::string_view text) {
    // Without a deferred wrap the stream's column can pass 81 after a long
    // text; an empty text still never breaks the line.
    const int left = width - (streamColumn_ - 1);
    // At stream column 101, left is -20, so the size must be compared as a signed number.
    if (!text.empty() && static_cast<int>(text.size()) > left && streamColumn_ != 1) {
        streamLineEnd();
    }
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool special = c == 0 || c == carriageReturn || c == lineFeed;
        if (!special) {
            // Other codes below 32 are passed on but take no column.
            if (static_cast<unsigned char>(c) >= 32) ++streamColumn_;
            continue;
        }
        stream_->put(text.substr(runStart, i - runStart));
        runStart = i + 1;
        // Zero bytes are dropped. A 13 and a 10 each become a full line end, so the pair inside a
        // text gives two.
        if (c != 0) streamLineEnd();
    }
    stream_->put(text.substr(runStart));
}

void TextScreen::streamLineEnd() {
    stream_->put(streamLineEndBytes);
    streamColumn_ = 1;
}

}  // namespace tmorph
