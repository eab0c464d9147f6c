#include "console/terminal/TerminalRenderer.h"

#include <algorithm>
#include <cstdlib>

namespace tmorph {

namespace {

using Caps = TerminalCapabilities;

constexpr int lightGrey = 7;
constexpr int black = 0;
// Moving by rewriting what the terminal already shows pays off only for a
// few cells; an absolute move is never longer than about eight bytes.
constexpr int longestRewrite = 6;
constexpr int longestBackspaceRun = 4;
constexpr int longestRowStepRun = 3;
// Below this many changed cells a shift cannot pay for its repairs.
constexpr int shortestShiftedSpan = 3;

}  // namespace

TerminalRenderer::TerminalRenderer(const TerminalCapabilities& caps, const GlyphEncoder& glyphs)
    : caps_(caps), strings_(caps), glyphs_(glyphs) {
    Caps::put(attributes_, caps_.exitAttributes);
    if (setsColours()) {
        Caps::putWith(attributes_, caps_.setForeground, lightGrey);
        Caps::putWith(attributes_, caps_.setBackground, black);
    }
}

// Only what the terminal can undo is changed: colours where attributes or
// the colour pair can be reset, the cursor hidden where it can be shown, and
// autowrap turned off where it can be turned on.
bool TerminalRenderer::setsColours() const {
    return caps_.colors >= 8 && caps_.setForeground != nullptr && caps_.setBackground != nullptr &&
           (caps_.exitAttributes != nullptr || caps_.originalPair != nullptr);
}

bool TerminalRenderer::hidesCursor() const {
    return caps_.cursorInvisible != nullptr && cursorShowing() != nullptr;
}

bool TerminalRenderer::turnsAutowrapOff() const {
    return caps_.autoRightMargin && !caps_.eatNewlineGlitch && caps_.autowrapOff != nullptr &&
           caps_.autowrapOn != nullptr;
}

bool TerminalRenderer::usesInsertMode() const {
    return caps_.movesInInsertMode && caps_.enterInsertMode != nullptr &&
           caps_.exitInsertMode != nullptr;
}

const char* TerminalRenderer::cursorShowing() const {
    return caps_.cursorNormal != nullptr ? caps_.cursorNormal : caps_.cursorVeryVisible;
}

void TerminalRenderer::setNewlinesTranslated(bool translated) {
    newlines_ = translated ? Newlines::withCarriageReturn : Newlines::asWritten;
}

void TerminalRenderer::setTerminalSize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    fullRedrawNeeded_ = true;
    buildEmergencyRestore();
}

void TerminalRenderer::present(TextScreen& screen, std::string& out) {
    if (!canDraw()) {
        screen.forgetChanges();
        fullRedrawNeeded_ = true;
        return;
    }
    // Rows the terminal has just blanked gain nothing from a shift.
    if (fullRedrawNeeded_) {
        takeOver(screen, out);
        for (int row = 1; row <= drawnRows(); ++row)
            writeDifferences(screen, row, 1, TextScreen::width, out);
    } else {
        const int scrolls = std::min(screen.pendingScrolls(), TextScreen::windowBottom);
        if (scrolls > 0) scrollWindow(scrolls, out);
        const int firstScrolledIn = TextScreen::windowBottom - scrolls + 1;
        for (int row = 1; row <= drawnRows(); ++row) {
            if (row >= firstScrolledIn && row <= TextScreen::windowBottom) {
                writeDifferences(screen, row, 1, TextScreen::width, out);
            } else if (screen.rowDirty(row)) {
                updateRow(screen, row, screen.firstDirtyColumn(row), screen.lastDirtyColumn(row),
                          out);
            }
        }
    }
    placeCursor(screen, out);
    screen.forgetChanges();
}

void TerminalRenderer::restore(const TextScreen& screen, std::string& out) {
    const int rows = std::max(rows_, 1);
    const int columns = std::max(columns_, 1);
    GiveBack giveBack;
    giveBack.rows = rows;
    giveBack.cursorRow = std::min(screen.cursorRow(), rows);
    giveBack.cursorColumn = std::min({screen.cursorColumn(), TextScreen::width, columns});
    giveBack.autowrapOn = autowrapTurnedOff_;
    giveBack.insertModeOff = insertMode_;
    giveBack.showCursor = !cursorShown_;
    if (screen.finished() && setsColours() && canDraw()) {
        giveBack.firstDefaultRow = firstRowLeftBlank(screen);
    }
    appendGiveBack(giveBack, out);
    autowrapTurnedOff_ = false;
    insertMode_ = false;
    cursorShown_ = true;
    cursor_ = Cursor::unknown;
    fullRedrawNeeded_ = true;
}

// The first of the blank rows that end the finished picture, from row 24 on:
// where the cursor stands and the next program's text will go. Rows below
// the picture's 25 count as blank.
int TerminalRenderer::firstRowLeftBlank(const TextScreen& screen) {
    auto blank = [&screen](int row) {
        for (int column = 1; column <= TextScreen::width; ++column) {
            if (screen.cell(row, column).code != Cell::blankCode) return false;
        }
        return true;
    };
    int row = TextScreen::height + 1;
    while (row > TextScreen::windowBottom && blank(row - 1)) --row;
    return row;
}

// Every way out gives the terminal back through this: the scroll region over
// the whole terminal, attributes and autowrap reset, the rows below the
// picture erased in the terminal's own colours at the end of the show, and
// the cursor placed and shown.
void TerminalRenderer::appendGiveBack(const GiveBack& giveBack, std::string& out) const {
    Caps::putWith(out, caps_.changeScrollRegion, 0, giveBack.rows - 1);
    if (caps_.exitAttributes != nullptr) {
        Caps::put(out, caps_.exitAttributes);
    } else {
        Caps::put(out, caps_.originalPair);
    }
    if (giveBack.autowrapOn) Caps::put(out, caps_.autowrapOn);
    if (giveBack.insertModeOff) Caps::put(out, caps_.exitInsertMode);
    const int firstDefaultRow = giveBack.firstDefaultRow;
    bool cursorPlaced = false;
    if (firstDefaultRow > 0 && firstDefaultRow <= giveBack.rows) {
        if (caps_.clearToScreenEnd != nullptr) {
            Caps::putWith(out, caps_.cursorAddress, firstDefaultRow - 1, 0);
            Caps::put(out, caps_.clearToScreenEnd);
            cursorPlaced = giveBack.cursorRow == firstDefaultRow && giveBack.cursorColumn == 1;
        } else if (caps_.clearToLineEnd != nullptr) {
            for (int row = firstDefaultRow; row <= giveBack.rows; ++row) {
                Caps::putWith(out, caps_.cursorAddress, row - 1, 0);
                Caps::put(out, caps_.clearToLineEnd);
            }
        }
    }
    if (!cursorPlaced) {
        Caps::putWith(out, caps_.cursorAddress, giveBack.cursorRow - 1, giveBack.cursorColumn - 1);
    }
    if (giveBack.showCursor) Caps::put(out, cursorShowing());
}

bool TerminalRenderer::isBottomRightCell(int row, int column) const {
    return row == rows_ && column == columns_;
}

// Cells the terminal blanks itself (clearing, scrolling, shifting) take the
// current background only with back-colour erase; they look like ours anyway
// where we set no colours.
bool TerminalRenderer::erasedCellsLookDrawn() const {
    return caps_.backColorErase || !setsColours();
}

// After a write into the last column the cursor stays on its row: with
// autowrap off, or where the entry says the terminal defers the wrap (xenl);
// a carriage return then clears the pending wrap and goes to the row's
// start, as the VT100 and all that follow it do.
bool TerminalRenderer::waitsAtRightMargin() const {
    return !caps_.autoRightMargin || autowrapTurnedOff_ || caps_.eatNewlineGlitch;
}

std::size_t TerminalRenderer::wireCost(const std::string& bytes) const {
    if (newlines_ != Newlines::withCarriageReturn) return bytes.size();
    return bytes.size() + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

void TerminalRenderer::takeOver(const TextScreen& screen, std::string& out) {
    leaveInsertMode(out);
    if (!screen.cursorVisible() && hidesCursor()) {
        Caps::put(out, caps_.cursorInvisible);
        cursorShown_ = false;
    }
    out += attributes_;
    if (turnsAutowrapOff()) {
        Caps::put(out, caps_.autowrapOff);
        autowrapTurnedOff_ = true;
    }
    Caps::putWith(out, caps_.changeScrollRegion, 0, TextScreen::windowBottom - 1);
    cursor_ = Cursor::unknown;
    // Where the cleared cells take the terminal's default background instead
    // of ours, they still count as undrawn and get painted blank.
    const ShownCell cleared{Cell::blankCode, erasedCellsLookDrawn()};
    for (ShownRow& row : shown_) row.fill(caps_.clearScreen != nullptr ? cleared : ShownCell{});
    if (caps_.clearScreen != nullptr) {
        Caps::put(out, caps_.clearScreen);
        cursor_ = Cursor::known;
        cursorRow_ = 1;
        cursorColumn_ = 1;
    }
    fullRedrawNeeded_ = false;
}

void TerminalRenderer::scrollWindow(int count, std::string& out) {
    leaveInsertMode(out);
    // One scroll per row, or the counted form where that is shorter.
    std::string scroll;
    for (int i = 0; i < count; ++i) {
        if (caps_.scrollForward != nullptr) {
            Caps::put(scroll, caps_.scrollForward);
        } else {
            scroll += '\n';
        }
    }
    if (count > 1 && caps_.scrollForwardBy != nullptr) {
        std::string counted;
        Caps::putWith(counted, caps_.scrollForwardBy, count);
        if (wireCost(counted) <= wireCost(scroll)) scroll = std::move(counted);
    }
    // The cursor goes to the window's bottom row first: a line feed there
    // scrolls the region and nothing else. Any column of that row will do
    // where the column after the scroll is known.
    const bool onBottomRow = cursor_ == Cursor::known && cursorRow_ == TextScreen::windowBottom;
    const bool byLineFeeds = scroll.find('\n') != std::string::npos;
    if (!onBottomRow) moveTo(TextScreen::windowBottom, 1, out);
    int columnAfter = byLineFeeds ? columnAfterLineFeeds(cursorColumn_) : cursorColumn_;
    if (columnAfter == 0) {
        moveTo(TextScreen::windowBottom, 1, out);
        columnAfter = 1;
    }
    out += scroll;
    cursor_ = Cursor::known;
    cursorRow_ = TextScreen::windowBottom;
    cursorColumn_ = columnAfter;

    const auto windowEnd = shown_.begin() + TextScreen::windowBottom;
    std::move(shown_.begin() + count, windowEnd, shown_.begin());
    const ShownCell scrolledIn{Cell::blankCode, erasedCellsLookDrawn()};
    std::for_each(windowEnd - count, windowEnd, [&](ShownRow& row) { row.fill(scrolledIn); });
}

// A row whose text moved one column (the ticker's row does, in every
// iteration) is cheaper to shift with the terminal's own delete or insert
// than to rewrite; the cells the shift gets wrong are then repaired. Several
// ways of doing so are weighed, repairs included, and the cheapest is kept:
// - shift from the first changed column to the row's end, then repair what
//   the shift dragged along beyond the changed span;
// - the same, but first write the cells right of the shift where the shift
//   will carry them from, which saves a trip when the cursor is out there;
// - shift only the changed span, with the opposite shift right of it before
//   (and the cells in between written ahead) or after, so that what an
//   earlier, longer iteration left there stays in place.
// In insert mode the span may also be written over while staying in it.
void TerminalRenderer::updateRow(const TextScreen& screen, int row, int first, int last,
                                 std::string& out) {
    // Some terminals ignore inserts and deletes outside the scroll region.
    const bool insideWindow = row <= TextScreen::windowBottom;
    const bool shifts = last - first + 1 >= shortestShiftedSpan && insideWindow && canShift();
    const bool overwritesInInsertMode = insertMode_ && insideWindow && last < columns_ &&
                                        last < TextScreen::width &&
                                        !strings_.deleteCharacter().empty();
    if (!shifts && !overwritesInInsertMode) {
        writeDifferences(screen, row, first, last, out);
        return;
    }
    static constexpr ShiftPlan plans[] = {
        {false, false, false},
        {false, true, false},
        {false, false, true},
        {true, true, false},
    };
    const RowSnapshot before = snapshot(row);
    const int nextStart = std::min(last + 1, TextScreen::width);
    // Between candidates of equal cost, the one that leaves the cursor
    // nearer the likely start of the row's next change: a sweep changes the
    // same span again.
    auto toGo = [&] { return std::min(costOfReturn(row, first), costOfReturn(row, nextStart)); };
    struct Candidate {
        std::string bytes;
        std::size_t cost;
        std::optional<std::size_t> toGo;
        RowSnapshot after;
    };
    std::optional<Candidate> best;
    // Weighs the candidate just written, with the row in the state it left.
    auto keepIfCheapest = [&](std::string bytes) {
        const std::size_t cost = costOfCandidate(bytes, before, row);
        if (best && cost > best->cost) return;
        const RowSnapshot after = snapshot(row);
        std::optional<std::size_t> candidateToGo;
        if (best && cost == best->cost) {
            if (!best->toGo) {
                restoreRow(row, best->after);
                best->toGo = toGo();
                restoreRow(row, after);
            }
            candidateToGo = toGo();
            if (*candidateToGo >= *best->toGo) return;
        }
        best = Candidate{std::move(bytes), cost, candidateToGo, after};
    };
    auto limit = [&] { return best ? best->cost : std::string::npos; };

    std::string plain;
    writeDifferences(screen, row, first, last, plain);
    keepIfCheapest(std::move(plain));
    if (overwritesInInsertMode) {
        restoreRow(row, before);
        std::string overwrite;
        overwriteInInsertMode(screen, row, first, last, overwrite, limit());
        keepIfCheapest(std::move(overwrite));
    }
    for (const Shift shift : {Shift::left, Shift::right}) {
        for (const ShiftPlan& plan : plans) {
            if (!shifts || !canFollow(plan, shift, last)) continue;
            restoreRow(row, before);
            std::string candidate;
            writeShifted(screen, row, first, last, shift, plan, candidate, limit());
            keepIfCheapest(std::move(candidate));
        }
    }
    restoreRow(row, best->after);
    out += best->bytes;
}

// A candidate that leaves insert mode in the row that a sweep moves is
// charged for entering it again: the sweep's next insert will.
std::size_t TerminalRenderer::costOfCandidate(const std::string& bytes, const RowSnapshot& before,
                                              int row) const {
    const bool leavesSweep = before.insertMode && !insertMode_ && before.shiftedRow == row;
    return wireCost(bytes) + (leavesSweep ? strings_.enterInsertMode().size() : 0);
}

// Writes the span over in insert mode, which inserts it, and deletes as many
// cells after it, which brings back what lay right of the span.
void TerminalRenderer::overwriteInInsertMode(const TextScreen& screen, int row, int first, int last,
                                             std::string& out, std::size_t limit) {
    for (int column = first; column <= last; ++column) {
        shiftRow(row, column, Shift::right, screen.cell(row, column).code, out);
    }
    deleteCells(row, last + 1, last - first + 1, out);
    writeDifferences(screen, row, first, TextScreen::width, out, limit);
}

// What moving the cursor back to the cell would cost.
std::size_t TerminalRenderer::costOfReturn(int row, int column) const {
    if (cursor_ == Cursor::known && cursorRow_ == row && cursorColumn_ == column) return 0;
    const auto relative = cursor_ == Cursor::unknown ? std::nullopt : relativeMove(row, column);
    const std::size_t absolute = wireCost(strings_.cursorAddress(row, column));
    return relative ? std::min(wireCost(*relative), absolute) : absolute;
}

// The opposite shift keeps what lies right of the changed span, so there
// must be something, except where it goes inside the span.
bool TerminalRenderer::canFollow(const ShiftPlan& plan, Shift shift, int last) const {
    const bool leavesTail = last < TextScreen::width;
    if (plan.undoFirst) return shift == Shift::right || leavesTail;
    if (plan.undoAfter) return shift == Shift::left || leavesTail;
    return true;
}

// A delete at the first changed column drags what lies right of the span
// one column left; an insert at the span's last column afterwards, or one
// column further right beforehand, keeps it in place. An insert drags it
// right; a delete one column right of the span afterwards, or at the span's
// last column beforehand, keeps it in place.
void TerminalRenderer::writeShifted(const TextScreen& screen, int row, int first, int last,
                                    Shift shift, const ShiftPlan& plan, std::string& out,
                                    std::size_t limit) {
    const bool left = shift == Shift::left;
    const Shift undo = left ? Shift::right : Shift::left;
    // Whichever insert the plan makes, the cell it brings in ends at the
    // span's edge: its first column for a shift right, its last for the
    // insert that undoes a shift left.
    const std::uint8_t inserted = screen.cell(row, left ? last : first).code;
    if (plan.undoFirst) shiftRow(row, left ? last + 1 : last, undo, inserted, out);
    if (plan.writeAhead) writeAheadOfShift(screen, row, first, shift, out, limit);
    if (out.size() > limit) return;
    shiftRow(row, first, shift, inserted, out);
    if (plan.undoAfter) shiftRow(row, left ? last : last + 1, undo, inserted, out);
    shiftedRow_ = row;
    writeDifferences(screen, row, first, TextScreen::width, out, limit);
}

// Writes each cell right of the shift with what the model wants where the
// shift will carry it.
void TerminalRenderer::writeAheadOfShift(const TextScreen& screen, int row, int column, Shift shift,
                                         std::string& out, std::size_t limit) {
    const int carried = shift == Shift::left ? -1 : 1;
    const int from = shift == Shift::left ? column + 1 : column;
    const int to = shift == Shift::left ? TextScreen::width : TextScreen::width - 1;
    for (int now = from; now <= to; ++now) {
        const int later = now + carried;
        const ShownCell& shown = shown_[row - 1][now - 1];
        const std::uint8_t wanted = screen.cell(row, later).code;
        if (shown.known && shown.code == wanted) continue;
        if (out.size() > limit) return;
        moveTo(row, now, out);
        writeCell(row, now, wanted, out);
    }
}

bool TerminalRenderer::canShift() const {
    return !strings_.deleteCharacter().empty() && !strings_.insertCharacter().empty();
}

// Deletes (left) or inserts (right) one character at the given column. The
// terminal moves everything up to its right margin; what comes in at the
// edge is a blank, in our colours only where erasing uses them. An insert
// made by writing in insert mode brings in its cell at once.
void TerminalRenderer::shiftRow(int row, int column, Shift shift, std::uint8_t inserted,
                                std::string& out) {
    moveTo(row, column, out);
    ShownRow& shown = shown_[row - 1];
    const ShownCell blank{Cell::blankCode, erasedCellsLookDrawn()};
    const auto from = shown.begin() + (column - 1);
    if (shift == Shift::left) {
        out += strings_.deleteCharacter();
        dropCells(row, column, 1);
        return;
    }
    std::move_backward(from, shown.end() - 1, shown.end());
    if (!insertsByWriting(column)) {
        out += strings_.insertCharacter();
        *from = blank;
        return;
    }
    if (!insertMode_) out += strings_.enterInsertMode();
    insertMode_ = true;
    out += glyphs_.encode(inserted);
    *from = ShownCell{inserted, true};
    cursorColumn_ = column + 1;
}

// Deletes count cells at the column, in one sequence where the terminal
// has the counted form.
void TerminalRenderer::deleteCells(int row, int column, int count, std::string& out) {
    moveTo(row, column, out);
    out += strings_.deleteCharacters(count);
    dropCells(row, column, count);
}

// What the terminal shows once count cells at the column are deleted: the
// rest of the row moves left, and what comes in at the edge is a blank, in
// our colours only where erasing uses them.
void TerminalRenderer::dropCells(int row, int column, int count) {
    ShownRow& shown = shown_[row - 1];
    const auto from = shown.begin() + (column - 1);
    const auto kept =
        std::move(from + std::min(count, TextScreen::width - column + 1), shown.end(), from);
    // Past column 80 lies whatever the terminal had there.
    const ShownCell blank{Cell::blankCode, erasedCellsLookDrawn()};
    std::fill(kept, shown.end(), columns_ > TextScreen::width ? ShownCell{} : blank);
}

// Once in insert mode, an insert costs nothing but its glyph; entering the
// mode is worth it where it costs no more than two inserts by themselves, as
// a sweep's next picture pays that back. Never in the last column, where the
// cursor would wait to wrap.
bool TerminalRenderer::insertsByWriting(int column) const {
    if (!usesInsertMode() || column >= columns_) return false;
    return insertMode_ ||
           strings_.enterInsertMode().size() <= 2 * strings_.insertCharacter().size();
}

void TerminalRenderer::leaveInsertMode(std::string& out) {
    if (!insertMode_) return;
    out += strings_.exitInsertMode();
    insertMode_ = false;
}

TerminalRenderer::RowSnapshot TerminalRenderer::snapshot(int row) const {
    return RowSnapshot{shown_[row - 1], insertMode_, shiftedRow_,
                       cursor_,         cursorRow_,  cursorColumn_};
}

void TerminalRenderer::restoreRow(int row, const RowSnapshot& snapshot) {
    shown_[row - 1] = snapshot.row;
    insertMode_ = snapshot.insertMode;
    shiftedRow_ = snapshot.shiftedRow;
    cursor_ = snapshot.cursor;
    cursorRow_ = snapshot.cursorRow;
    cursorColumn_ = snapshot.cursorColumn;
}

void TerminalRenderer::writeDifferences(const TextScreen& screen, int row, int first, int last,
                                        std::string& out, std::size_t limit) {
    const bool autowrapScrollsAtCorner =
        caps_.autoRightMargin && !caps_.eatNewlineGlitch && !autowrapTurnedOff_;
    for (int column = first; column <= last; ++column) {
        const ShownCell& shown = shown_[row - 1][column - 1];
        const std::uint8_t wanted = screen.cell(row, column).code;
        if (shown.known && shown.code == wanted) continue;
        if (autowrapScrollsAtCorner && isBottomRightCell(row, column)) continue;
        if (out.size() > limit) return;
        moveTo(row, column, out);
        if (wanted == Cell::blankCode && erasingPays(screen, row, column)) {
            eraseToRowEnd(row, column, out);
            return;
        }
        writeCell(row, column, wanted, out);
    }
}

// Where the model's row is blank from the column to its end and the terminal
// erases in our colours, erasing pays where it has more cells to blank than
// the erase has bytes.
bool TerminalRenderer::erasingPays(const TextScreen& screen, int row, int column) const {
    if (strings_.clearToLineEnd().empty() || !erasedCellsLookDrawn()) return false;
    for (int rest = column; rest <= TextScreen::width; ++rest) {
        if (screen.cell(row, rest).code != Cell::blankCode) return false;
    }
    const auto& shown = shown_[row - 1];
    const auto toBlank = std::count_if(
        shown.begin() + (column - 1), shown.end(),
        [](const ShownCell& cell) { return !cell.known || cell.code != Cell::blankCode; });
    return static_cast<std::size_t>(toBlank) > strings_.clearToLineEnd().size();
}

void TerminalRenderer::eraseToRowEnd(int row, int column, std::string& out) {
    out += strings_.clearToLineEnd();
    ShownRow& shown = shown_[row - 1];
    std::fill(shown.begin() + (column - 1), shown.end(), ShownCell{Cell::blankCode, true});
}

void TerminalRenderer::writeCell(int row, int column, std::uint8_t code, std::string& out) {
    leaveInsertMode(out);
    out += glyphs_.encode(code);
    shown_[row - 1][column - 1] = ShownCell{code, true};
    if (column >= columns_) {
        cursor_ = waitsAtRightMargin() ? Cursor::rowOnly : Cursor::unknown;
    } else {
        cursorColumn_ = column + 1;
    }
}

bool TerminalRenderer::appendRewrite(int row, int from, int to, std::string& bytes) const {
    // In insert mode the glyphs would be inserted, not written over.
    if (insertMode_ || to - from + 1 > longestRewrite || to >= columns_) return false;
    for (int column = from; column <= to; ++column) {
        const ShownCell& shown = shown_[row - 1][column - 1];
        if (!shown.known) return false;
        bytes += glyphs_.encode(shown.code);
    }
    return true;
}

void TerminalRenderer::moveTo(int row, int column, std::string& out) {
    if (cursor_ == Cursor::known && row == cursorRow_ && column == cursorColumn_) return;
    const std::string& absolute = strings_.cursorAddress(row, column);
    const std::optional<std::string> relative =
        cursor_ == Cursor::unknown ? std::nullopt : relativeMove(row, column);
    if (relative && (absolute.empty() || wireCost(*relative) < wireCost(absolute))) {
        out += *relative;
    } else {
        out += absolute;
    }
    cursor_ = Cursor::known;
    cursorRow_ = row;
    cursorColumn_ = column;
}

// Up or down a few rows one at a time, or any number at once, then along
// the row. Where the cursor waits at the right margin, a carriage return
// comes first (the terminal adds it to a line feed where it translates them).
std::optional<std::string> TerminalRenderer::relativeMove(int row, int column) const {
    std::optional<std::string> best;
    auto consider = [&](std::string candidate) {
        if (!best || wireCost(candidate) < wireCost(*best)) best = std::move(candidate);
    };
    auto thenAlongRow = [&](std::string bytes, int fromColumn) {
        if (const auto along = alongRow(row, fromColumn, column)) consider(bytes + *along);
    };
    auto from = [&](std::string bytes, int fromRow, int fromColumn) {
        const int rows = row - fromRow;
        if (rows == 0) return thenAlongRow(bytes, fromColumn);
        // A line feed on the window's bottom row would scroll it; no move
        // down leaves the window.
        if (rows > 0 && row > TextScreen::windowBottom) return;
        const std::string& counted =
            rows < 0 ? strings_.cursorUpBy(-rows) : strings_.cursorDownBy(rows);
        if (!counted.empty()) thenAlongRow(bytes + counted, fromColumn);
        const std::string& step = rows < 0 ? oneRowUp(fromRow) : strings_.cursorDown();
        if (step.empty() || std::abs(rows) > longestRowStepRun) return;
        for (int i = 0; i < std::abs(rows); ++i) {
            bytes += step;
            if (rows > 0 && step == "\n") fromColumn = columnAfterLineFeeds(fromColumn);
        }
        thenAlongRow(std::move(bytes), fromColumn);
    };
    const std::string& carriageReturn = strings_.carriageReturn();
    if (cursor_ == Cursor::known) from("", cursorRow_, cursorColumn_);
    // Along the cursor's own row, the carriage return is among the ways.
    const bool alongOwnRow = cursor_ == Cursor::known && row == cursorRow_;
    if (!carriageReturn.empty() && !alongOwnRow) from(carriageReturn, cursorRow_, 1);
    if (cursor_ == Cursor::rowOnly && newlines_ == Newlines::withCarriageReturn &&
        strings_.cursorDown() == "\n" && cursorRow_ < TextScreen::windowBottom) {
        from("\n", cursorRow_ + 1, 1);
    }
    return best;
}

// A reverse index scrolls only on the window's top row; any run of them from
// inside the window stops short of that row's step, so it moves up as well
// where it is shorter.
const std::string& TerminalRenderer::oneRowUp(int fromRow) const {
    const std::string& up = strings_.cursorUp();
    const std::string& reverse = strings_.scrollReverse();
    const bool fromInsideWindow = fromRow <= TextScreen::windowBottom;
    if (reverse.empty() || !fromInsideWindow) return up;
    return up.empty() || wireCost(reverse) < wireCost(up) ? reverse : up;
}

std::optional<std::string> TerminalRenderer::alongRow(int row, int from, int to) const {
    if (from == to) return std::string();
    std::optional<std::string> best;
    auto consider = [&](std::string candidate) {
        if (!best || wireCost(candidate) < wireCost(*best)) best = std::move(candidate);
    };
    if (from != 0 && to > from) {
        std::string rewrite;
        if (appendRewrite(row, from, to - 1, rewrite)) consider(rewrite);
    }
    if (from != 0 && to < from && from - to <= longestBackspaceRun &&
        !strings_.cursorLeft().empty()) {
        std::string back;
        for (int i = to; i < from; ++i) back += strings_.cursorLeft();
        consider(back);
    }
    if (!strings_.carriageReturn().empty()) {
        std::string fromStart = strings_.carriageReturn();
        if (to == 1 || appendRewrite(row, 1, to - 1, fromStart)) consider(fromStart);
    }
    if (!strings_.columnAddress(to).empty()) consider(strings_.columnAddress(to));
    return best;
}

// Where a line feed leaves the cursor's column (0: unknown).
int TerminalRenderer::columnAfterLineFeeds(int column) const {
    switch (newlines_) {
        case Newlines::withCarriageReturn: return 1;
        case Newlines::asWritten: return column;
        case Newlines::unknown: break;
    }
    return column == 1 ? 1 : 0;
}

void TerminalRenderer::placeCursor(const TextScreen& screen, std::string& out) {
    const bool visible = screen.cursorVisible();
    if (visible || !hidesCursor()) {
        const int row = std::min(screen.cursorRow(), drawnRows());
        const int column = std::min(screen.cursorColumn(), TextScreen::width);
        moveTo(row, column, out);
    }
    if (visible && !cursorShown_) {
        Caps::put(out, cursorShowing());
        cursorShown_ = true;
    } else if (!visible && cursorShown_ && hidesCursor()) {
        Caps::put(out, caps_.cursorInvisible);
        cursorShown_ = false;
    }
}

// Built ahead for a fatal signal, which may come at any moment: autowrap and
// the cursor as though both had been changed, the cursor on the last row.
void TerminalRenderer::buildEmergencyRestore() {
    GiveBack giveBack;
    giveBack.rows = std::max(rows_, 1);
    giveBack.cursorRow = giveBack.rows;
    giveBack.cursorColumn = 1;
    giveBack.autowrapOn = turnsAutowrapOff();
    giveBack.insertModeOff = usesInsertMode();
    giveBack.showCursor = true;
    const TerminalCapabilities::BuildingAhead ahead;
    emergencyRestore_.clear();
    appendGiveBack(giveBack, emergencyRestore_);
}

}  // namespace tmorph
