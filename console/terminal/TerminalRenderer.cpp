#include "console/terminal/TerminalRenderer.h"

#include <algorithm>
#include <utility>

#include "console/terminal/Cheapest.h"

namespace tmorph {

namespace {

constexpr int updateBegins = 1;
constexpr int updateEnds = 2;

}  // namespace

TerminalRenderer::TerminalRenderer(const TerminalCapabilities& caps, const GlyphEncoder& glyphs,
                                   PictureColours::Depth depth)
    : caps_(caps),
      sequences_(caps),
      glyphs_(glyphs),
      colours_(caps, depth),
      motion_(sequences_, glyphs_, copy_),
      shifter_(caps_, sequences_, glyphs_,
               RowShifter::Abilities{usesInsertMode(), erasedCellsLookDrawn()}, copy_, motion_,
               *this) {
    caps_.putWith(updateBegins_, caps_.synchronizedOutput, updateBegins);
    caps_.putWith(updateEnds_, caps_.synchronizedOutput, updateEnds);
}

// Only what the terminal can undo is changed: colours where attributes or
// the colour pair can be reset (PictureColours), the cursor hidden where it
// can be shown, and autowrap turned off where it can be turned on.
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
    motion_.setNewlinesTranslated(translated);
}

void TerminalRenderer::setTerminalSize(int rows, int columns) {
    copy_.rows = rows;
    copy_.columns = columns;
    fullRedrawNeeded_ = true;
    buildEmergencyRestore();
}

void TerminalRenderer::present(TextScreen& screen, std::string& out) {
    if (!canDraw()) {
        screen.forgetChanges();
        fullRedrawNeeded_ = true;
        return;
    }
    const std::size_t pictureStart = out.size();
    // Rows the terminal has just blanked gain nothing from a shift.
    if (fullRedrawNeeded_) {
        redrawAll(screen, out);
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
                shifter_.update(screen, row, screen.firstDirtyColumn(row),
                                screen.lastDirtyColumn(row), out);
            }
        }
    }
    placeCursor(screen, out);
    screen.forgetChanges();
    synchronize(out, pictureStart);
}

// The picture's bytes, if any, as one update: the terminal shows it once it
// has all of it.
void TerminalRenderer::synchronize(std::string& out, std::size_t pictureStart) const {
    if (updateBegins_.empty() || out.size() == pictureStart) return;
    out.insert(pictureStart, updateBegins_);
    out += updateEnds_;
}

void TerminalRenderer::restore(const TextScreen& screen, std::string& out) {
    const int rows = std::max(copy_.rows, 1);
    const int columns = std::max(copy_.columns, 1);
    GiveBack giveBack;
    giveBack.rows = rows;
    giveBack.cursorRow = std::min(screen.cursorRow(), rows);
    giveBack.cursorColumn = std::min({screen.cursorColumn(), TextScreen::width, columns});
    giveBack.autowrapOn = autowrapTurnedOff_;
    giveBack.insertModeOff = copy_.insertMode;
    giveBack.showCursor = !cursorShown_;
    if (screen.finished() && colours_.set() && canDraw()) {
        giveBack.firstDefaultRow = firstRowLeftBlank(screen);
    }
    appendGiveBack(caps_.forRestore(), giveBack, out);
    autowrapTurnedOff_ = false;
    copy_.insertMode = false;
    cursorShown_ = true;
    motion_.forget();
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

// Every way out gives the terminal back through this: an update that a
// signal cut short ended, the scroll region over the whole terminal,
// attributes and autowrap reset, the rows below the picture erased in the
// terminal's own colours at the end of the show, and the cursor placed and
// shown.
void TerminalRenderer::appendGiveBack(const TerminalCapabilities& caps, const GiveBack& giveBack,
                                      std::string& out) const {
    endSynchronizedUpdate(caps, out);
    caps.putWith(out, caps.changeScrollRegion, 0, giveBack.rows - 1);
    if (caps.exitAttributes != nullptr) {
        caps.put(out, caps.exitAttributes);
    } else {
        caps.put(out, caps.originalPair);
    }
    if (giveBack.autowrapOn) caps.put(out, caps.autowrapOn);
    if (giveBack.insertModeOff) caps.put(out, caps.exitInsertMode);
    const int firstDefaultRow = giveBack.firstDefaultRow;
    bool cursorPlaced = false;
    if (firstDefaultRow > 0 && firstDefaultRow <= giveBack.rows) {
        if (caps.clearToScreenEnd != nullptr) {
            caps.putWith(out, caps.cursorAddress, firstDefaultRow - 1, 0);
            caps.put(out, caps.clearToScreenEnd);
            cursorPlaced = giveBack.cursorRow == firstDefaultRow && giveBack.cursorColumn == 1;
        } else if (caps.clearToLineEnd != nullptr) {
            for (int row = firstDefaultRow; row <= giveBack.rows; ++row) {
                caps.putWith(out, caps.cursorAddress, row - 1, 0);
                caps.put(out, caps.clearToLineEnd);
            }
        }
    }
    if (!cursorPlaced) {
        caps.putWith(out, caps.cursorAddress, giveBack.cursorRow - 1, giveBack.cursorColumn - 1);
    }
    if (giveBack.showCursor) caps.put(out, cursorShowing());
}

// Where the terminal is in the middle of an update, nothing shows until it
// ends; where it is not, the end is nothing to it.
void TerminalRenderer::endSynchronizedUpdate(const TerminalCapabilities& caps, std::string& out) {
    caps.putWith(out, caps.synchronizedOutput, updateEnds);
}

bool TerminalRenderer::isBottomRightCell(int row, int column) const {
    return row == copy_.rows && column == copy_.columns;
}

// Where the terminal has no cell outside the picture, what it blanks may as
// well be blanked in the picture's colours.
bool TerminalRenderer::windowIsThePicture() const {
    return copy_.columns == TextScreen::width && copy_.rows <= TextScreen::height;
}

// Cells the terminal blanks itself (clearing, scrolling, shifting) take the
// current background only with back-colour erase; they look like ours anyway
// where we set no colours.
bool TerminalRenderer::erasedCellsLookDrawn() const {
    return caps_.backColorErase || !colours_.set();
}

// A scroll of the scroll region moves whole rows: on a terminal wider than
// the picture that erases in the current colours, the row that comes in
// would be the picture's colours past column 80, so it comes in the
// terminal's own, and its 80 cells are painted.
bool TerminalRenderer::scrollsInTheTerminalsColours() const {
    return caps_.backColorErase && colours_.set() && copy_.widerThanThePicture();
}

// After a write into the last column the cursor stays on its row: with
// autowrap off, or where the entry says the terminal defers the wrap (xenl);
// a carriage return then clears the pending wrap and goes to the row's
// start, as the VT100 and all that follow it do.
bool TerminalRenderer::waitsAtRightMargin() const {
    return !caps_.autoRightMargin || autowrapTurnedOff_ || caps_.eatNewlineGlitch;
}

void TerminalRenderer::redrawAll(const TextScreen& screen, std::string& out) {
    leaveInsertMode(out);
    if (!screen.cursorVisible() && hidesCursor()) {
        caps_.put(out, caps_.cursorInvisible);
        cursorShown_ = false;
    }
    // A window larger than the picture is cleared in the terminal's own
    // colours, which the cells outside the picture keep.
    const bool clearedInOurColours = windowIsThePicture();
    out += colours_.reset();
    if (clearedInOurColours) out += colours_.picture();
    if (turnsAutowrapOff()) {
        caps_.put(out, caps_.autowrapOff);
        autowrapTurnedOff_ = true;
    }
    caps_.putWith(out, caps_.changeScrollRegion, 0, TextScreen::windowBottom - 1);
    motion_.forget();
    // Where the cleared cells take the terminal's default background instead
    // of ours, they still count as undrawn and get painted blank.
    const bool clearedLookDrawn = !colours_.set() || (clearedInOurColours && caps_.backColorErase);
    const TerminalCopy::Cell cleared{Cell::blankCode, clearedLookDrawn};
    for (TerminalCopy::Row& row : copy_.cells) {
        row.fill(caps_.clearScreen != nullptr ? cleared : TerminalCopy::Cell{});
    }
    if (caps_.clearScreen != nullptr) {
        caps_.put(out, caps_.clearScreen);
        motion_.placeAt(1, 1);
    }
    if (!clearedInOurColours) out += colours_.picture();
    fullRedrawNeeded_ = false;
}

void TerminalRenderer::scrollWindow(int count, std::string& out) {
    leaveInsertMode(out);
    const std::string scroll = scrollSequence(count);
    // The cursor goes to the window's bottom row first: a line feed there
    // scrolls the region and nothing else. Any column of that row will do
    // where the column after the scroll is known.
    const bool onBottomRow = motion_.knownOnRow(TextScreen::windowBottom);
    const bool byLineFeeds = scroll.find('\n') != std::string::npos;
    if (!onBottomRow) motion_.moveTo(TextScreen::windowBottom, 1, out);
    const int columnBefore = motion_.place().column;
    int columnAfter = byLineFeeds ? motion_.columnAfterLineFeeds(columnBefore) : columnBefore;
    if (columnAfter == 0) {
        motion_.moveTo(TextScreen::windowBottom, 1, out);
        columnAfter = 1;
    }
    const bool inTheTerminalsColours = scrollsInTheTerminalsColours();
    if (inTheTerminalsColours) out += colours_.terminalOwn();
    out += scroll;
    if (inTheTerminalsColours) out += colours_.picture();
    motion_.placeAt(TextScreen::windowBottom, columnAfter);

    const auto windowEnd = copy_.cells.begin() + TextScreen::windowBottom;
    std::move(copy_.cells.begin() + count, windowEnd, copy_.cells.begin());
    const TerminalCopy::Cell scrolledIn{Cell::blankCode,
                                        erasedCellsLookDrawn() && !inTheTerminalsColours};
    std::for_each(windowEnd - count, windowEnd,
                  [&](TerminalCopy::Row& row) { row.fill(scrolledIn); });
}

// One scroll per row, or the counted form where that is no longer.
std::string TerminalRenderer::scrollSequence(int count) const {
    std::string repeated;
    for (int i = 0; i < count; ++i) {
        if (caps_.scrollForward != nullptr) {
            caps_.put(repeated, caps_.scrollForward);
        } else {
            repeated += '\n';
        }
    }
    Cheapest<std::string> ways;
    if (count > 1 && caps_.scrollForwardBy != nullptr) {
        std::string counted;
        caps_.putWith(counted, caps_.scrollForwardBy, count);
        const std::size_t cost = motion_.wireCost(counted);
        ways.consider(std::move(counted), cost);
    }
    const std::size_t cost = motion_.wireCost(repeated);
    ways.consider(std::move(repeated), cost);
    return std::move(ways.best());
}

void TerminalRenderer::writeDifferences(const TextScreen& screen, int row, int first, int last,
                                        std::string& out, std::size_t limit) {
    const bool autowrapScrollsAtCorner =
        caps_.autoRightMargin && !caps_.eatNewlineGlitch && !autowrapTurnedOff_;
    for (int column = first; column <= last; ++column) {
        const TerminalCopy::Cell& shown = copy_.cell(row, column);
        const std::uint8_t wanted = screen.cell(row, column).code;
        if (shown.known && shown.code == wanted) continue;
        if (autowrapScrollsAtCorner && isBottomRightCell(row, column)) continue;
        if (out.size() > limit) return;
        motion_.moveTo(row, column, out);
        if (wanted == Cell::blankCode && erasingPays(screen, row, column)) {
            eraseToRowEnd(row, column, out);
            return;
        }
        writeCell(row, column, wanted, out);
    }
}

// What blanks the row from the column to the picture's edge in our colours:
// the erase to the row's end where the row ends there, else the counted
// erase, which never reaches past it; whichever is shorter, or nothing where
// the terminal erases in its own colours.
std::string_view TerminalRenderer::rowEndErase(int column) const {
    if (!erasedCellsLookDrawn()) return {};
    std::string_view erase = sequences_.eraseCharacters(TextScreen::width - column + 1);
    const std::string& toRowEnd = sequences_.clearToLineEnd();
    const bool rowEndsAtTheEdge = !copy_.widerThanThePicture();
    if (rowEndsAtTheEdge && !toRowEnd.empty() &&
        (erase.empty() || toRowEnd.size() <= erase.size())) {
        erase = toRowEnd;
    }
    return erase;
}

// Where the model's row is blank from the column to its end and the terminal
// erases in our colours, erasing pays where it has more cells to blank than
// the erase has bytes.
bool TerminalRenderer::erasingPays(const TextScreen& screen, int row, int column) const {
    const std::string_view erase = rowEndErase(column);
    if (erase.empty()) return false;
    for (int rest = column; rest <= TextScreen::width; ++rest) {
        if (screen.cell(row, rest).code != Cell::blankCode) return false;
    }
    const TerminalCopy::Row& shown = copy_.row(row);
    const auto toBlank = std::count_if(
        shown.begin() + (column - 1), shown.end(),
        [](const TerminalCopy::Cell& cell) { return !cell.known || cell.code != Cell::blankCode; });
    return static_cast<std::size_t>(toBlank) > erase.size();
}

void TerminalRenderer::eraseToRowEnd(int row, int column, std::string& out) {
    out += rowEndErase(column);
    TerminalCopy::Row& shown = copy_.row(row);
    std::fill(shown.begin() + (column - 1), shown.end(), TerminalCopy::Cell{Cell::blankCode, true});
}

void TerminalRenderer::writeCell(int row, int column, std::uint8_t code, std::string& out) {
    leaveInsertMode(out);
    out += glyphs_.encode(code);
    copy_.row(row)[static_cast<std::size_t>(column - 1)] = TerminalCopy::Cell{code, true};
    if (column >= copy_.columns) {
        motion_.heldAtRightMargin(waitsAtRightMargin());
    } else {
        motion_.advanceTo(column + 1);
    }
}

void TerminalRenderer::leaveInsertMode(std::string& out) {
    if (!copy_.insertMode) return;
    out += sequences_.exitInsertMode();
    copy_.insertMode = false;
}

// A cursor the model hides stays where drawing left it, even where the
// terminal cannot hide it: the model shows nothing of where it stands, and
// moving it after every picture costs more bytes than the picture's moves.
void TerminalRenderer::placeCursor(const TextScreen& screen, std::string& out) {
    const bool visible = screen.cursorVisible();
    if (visible) {
        const int row = std::min(screen.cursorRow(), drawnRows());
        const int column = std::min(screen.cursorColumn(), TextScreen::width);
        motion_.moveTo(row, column, out);
    }
    if (visible && !cursorShown_) {
        caps_.put(out, cursorShowing());
        cursorShown_ = true;
    } else if (!visible && cursorShown_ && hidesCursor()) {
        caps_.put(out, caps_.cursorInvisible);
        cursorShown_ = false;
    }
}

// Built ahead for a fatal signal, which may come at any moment: autowrap and
// the cursor as though both had been changed, the cursor on the last row.
void TerminalRenderer::buildEmergencyRestore() {
    GiveBack giveBack;
    giveBack.rows = std::max(copy_.rows, 1);
    giveBack.cursorRow = giveBack.rows;
    giveBack.cursorColumn = 1;
    giveBack.autowrapOn = turnsAutowrapOff();
    giveBack.insertModeOff = usesInsertMode();
    giveBack.showCursor = true;
    emergencyRestore_.clear();
    appendGiveBack(caps_.builtAhead(), giveBack, emergencyRestore_);
}

}  // namespace tmorph
