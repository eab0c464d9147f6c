#include "console/terminal/CursorMotion.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tmorph {

namespace {

// Moving by rewriting what the terminal already shows pays off only for a
// few cells; an absolute move is never longer than about eight bytes.
constexpr int longestRewrite = 6;
constexpr int longestBackspaceRun = 4;
constexpr int longestRowStepRun = 3;

}  // namespace

void CursorMotion::setNewlinesTranslated(bool translated) {
    newlines_ = translated ? Newlines::withCarriageReturn : Newlines::asWritten;
}

std::size_t CursorMotion::wireCost(std::string_view bytes) const {
    if (newlines_ != Newlines::withCarriageReturn) return bytes.size();
    return bytes.size() + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

int CursorMotion::columnAfterLineFeeds(int column) const {
    switch (newlines_) {
        case Newlines::withCarriageReturn: return 1;
        case Newlines::asWritten: return column;
        case Newlines::unknown: break;
    }
    return column == 1 ? 1 : 0;
}

void CursorMotion::moveTo(int row, int column, std::string& out) {
    if (isAt(row, column)) return;
    const std::string& absolute = sequences_.cursorAddress(row, column);
    const std::optional<std::string> relative =
        place_.knowledge == Knowledge::unknown ? std::nullopt : relativeMove(row, column);
    Cheapest<std::string_view> ways;
    if (!absolute.empty()) ways.consider(absolute, wireCost(absolute));
    if (relative) ways.consider(*relative, wireCost(*relative));
    if (ways.found()) out += ways.best();
    placeAt(row, column);
}

std::size_t CursorMotion::costOfMove(int row, int column) const {
    if (isAt(row, column)) return 0;
    const auto relative =
        place_.knowledge == Knowledge::unknown ? std::nullopt : relativeMove(row, column);
    const std::size_t absolute = wireCost(sequences_.cursorAddress(row, column));
    return relative ? std::min(wireCost(*relative), absolute) : absolute;
}

void CursorMotion::weigh(Ways& ways, std::string bytes) const {
    const std::size_t cost = wireCost(bytes);
    ways.consider(std::move(bytes), cost);
}

// Where the cursor waits at the right margin, a carriage return comes first
// (the terminal adds it to a line feed where it translates them).
std::optional<std::string> CursorMotion::relativeMove(int row, int column) const {
    Ways ways;
    const std::string& carriageReturn = sequences_.carriageReturn();
    if (place_.knowledge == Knowledge::known) {
        weighFrom(ways, "", place_.row, place_.column, row, column);
    }
    // Along the cursor's own row, the carriage return is among the ways.
    if (!carriageReturn.empty() && !knownOnRow(row)) {
        weighFrom(ways, carriageReturn, place_.row, 1, row, column);
    }
    if (place_.knowledge == Knowledge::rowOnly && newlines_ == Newlines::withCarriageReturn &&
        sequences_.cursorDown() == "\n" && place_.row < TextScreen::windowBottom) {
        weighFrom(ways, "\n", place_.row + 1, 1, row, column);
    }
    return ways.take();
}

void CursorMotion::weighFrom(Ways& ways, std::string bytes, int fromRow, int fromColumn, int row,
                             int column) const {
    const int rows = row - fromRow;
    if (rows == 0) return weighAlongRow(ways, bytes, row, fromColumn, column);
    // A line feed on the window's bottom row would scroll it; no move down
    // leaves the window.
    if (rows > 0 && row > TextScreen::windowBottom) return;
    const std::string& counted =
        rows < 0 ? sequences_.cursorUpBy(-rows) : sequences_.cursorDownBy(rows);
    if (!counted.empty()) weighAlongRow(ways, bytes + counted, row, fromColumn, column);
    const std::string& step = rows < 0 ? oneRowUp(fromRow) : sequences_.cursorDown();
    if (step.empty() || std::abs(rows) > longestRowStepRun) return;
    for (int i = 0; i < std::abs(rows); ++i) {
        bytes += step;
        if (rows > 0 && step == "\n") fromColumn = columnAfterLineFeeds(fromColumn);
    }
    weighAlongRow(ways, bytes, row, fromColumn, column);
}

void CursorMotion::weighAlongRow(Ways& ways, const std::string& bytes, int row, int fromColumn,
                                 int column) const {
    if (const auto along = alongRow(row, fromColumn, column)) weigh(ways, bytes + *along);
}

// A reverse index scrolls only on the window's top row; any run of them from
// inside the window stops short of that row's step, so it moves up as well
// where it is shorter.
const std::string& CursorMotion::oneRowUp(int fromRow) const {
    const std::string& up = sequences_.cursorUp();
    const std::string& reverse = sequences_.scrollReverse();
    const bool fromInsideWindow = fromRow <= TextScreen::windowBottom;
    Cheapest<const std::string*> ways;
    if (!up.empty()) ways.consider(&up, wireCost(up));
    if (!reverse.empty() && fromInsideWindow) ways.consider(&reverse, wireCost(reverse));
    return ways.found() ? *ways.best() : up;
}

std::optional<std::string> CursorMotion::alongRow(int row, int from, int to) const {
    if (from == to) return std::string();
    Ways ways;
    if (from != 0 && to > from) {
        std::string rewrite;
        if (appendRewrite(row, from, to - 1, rewrite)) weigh(ways, std::move(rewrite));
    }
    if (from != 0 && to < from && from - to <= longestBackspaceRun &&
        !sequences_.cursorLeft().empty()) {
        std::string back;
        for (int i = to; i < from; ++i) back += sequences_.cursorLeft();
        weigh(ways, std::move(back));
    }
    if (!sequences_.carriageReturn().empty()) {
        std::string fromStart = sequences_.carriageReturn();
        if (to == 1 || appendRewrite(row, 1, to - 1, fromStart)) weigh(ways, std::move(fromStart));
    }
    if (!sequences_.columnAddress(to).empty()) weigh(ways, sequences_.columnAddress(to));
    return ways.take();
}

bool CursorMotion::appendRewrite(int row, int from, int to, std::string& bytes) const {
    // In insert mode the glyphs would be inserted, not written over.
    if (terminal_.insertMode || to - from + 1 > longestRewrite || to >= terminal_.columns) {
        return false;
    }
    for (int column = from; column <= to; ++column) {
        const TerminalCopy::Cell& shown = terminal_.cell(row, column);
        if (!shown.known) return false;
        bytes += glyphs_.encode(shown.code);
    }
    return true;
}

}  // namespace tmorph
