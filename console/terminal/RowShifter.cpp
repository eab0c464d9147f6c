#include "console/terminal/RowShifter.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tmorph {

namespace {

// Below this many changed cells a shift cannot pay for its repairs.
constexpr int shortestShiftedSpan = 3;

}  // namespace

void RowShifter::update(const TextScreen& screen, int row, int first, int last, std::string& out) {
    // Some terminals ignore inserts and deletes outside the scroll region.
    const bool insideWindow = row <= TextScreen::windowBottom;
    const bool longEnough = last - first + 1 >= shortestShiftedSpan && insideWindow;
    const bool shifts = longEnough && canShift();
    const bool aligns = longEnough && canAlign();
    // Its inserts come before its deletes: see canFollow.
    const bool overwritesInInsertMode = copy_.insertMode && insideWindow && last < copy_.columns &&
                                        last < TextScreen::width && !copy_.widerThanThePicture() &&
                                        !sequences_.deleteCharacter().empty();
    if (!shifts && !aligns && !overwritesInInsertMode) {
        writer_.writeDifferences(screen, row, first, last, out, std::string::npos);
        return;
    }
    Weighing weighing{snapshot(row), row, first, std::min(last + 1, TextScreen::width), {}};
    std::string plain;
    writer_.writeDifferences(screen, row, first, last, plain, std::string::npos);
    keepIfCheapest(weighing, std::move(plain));
    if (overwritesInInsertMode) {
        restoreRow(row, weighing.before);
        std::string overwrite;
        overwriteInInsertMode(screen, row, first, last, overwrite, weighing.cheapest.bound());
        keepIfCheapest(weighing, std::move(overwrite));
    }
    for (const Shift shift : {Shift::left, Shift::right}) {
        for (const ShiftPlan& plan : plans) {
            if (!shifts || !canFollow(plan, shift, last)) continue;
            restoreRow(row, weighing.before);
            std::string candidate;
            writeShifted(screen, row, first, last, shift, plan, candidate,
                         weighing.cheapest.bound());
            keepIfCheapest(weighing, std::move(candidate));
        }
    }
    if (aligns) {
        restoreRow(row, weighing.before);
        std::string aligned;
        if (writeAligned(screen, row, first, aligned, weighing.cheapest.bound())) {
            keepIfCheapest(weighing, std::move(aligned));
        }
    }
    Candidate& best = weighing.cheapest.best();
    restoreRow(row, best.after);
    out += best.bytes;
}

// Weighs the candidate just written, with the row in the state it left.
// Between candidates of equal cost, the one that leaves the cursor nearer
// the likely start of the row's next change: a sweep changes the same span
// again.
void RowShifter::keepIfCheapest(Weighing& weighing, std::string bytes) {
    const std::size_t cost = costOfCandidate(bytes, weighing.before, weighing.row);
    const bool tied = weighing.cheapest.tiedWith(cost);
    if (!tied && !weighing.cheapest.beatenBy(cost)) return;
    const RowSnapshot after = snapshot(weighing.row);
    std::optional<std::size_t> candidateToGo;
    if (tied) {
        Candidate& best = weighing.cheapest.best();
        if (!best.toGo) {
            restoreRow(weighing.row, best.after);
            best.toGo = toGo(weighing);
            restoreRow(weighing.row, after);
        }
        candidateToGo = toGo(weighing);
        if (*candidateToGo >= *best.toGo) return;
    }
    weighing.cheapest.keep(Candidate{std::move(bytes), candidateToGo, after}, cost);
}

std::size_t RowShifter::toGo(const Weighing& weighing) const {
    return std::min(motion_.costOfMove(weighing.row, weighing.first),
                    motion_.costOfMove(weighing.row, weighing.nextStart));
}

// A candidate that leaves insert mode in the row that a sweep moves is
// charged for entering it again: the sweep's next insert will.
std::size_t RowShifter::costOfCandidate(const std::string& bytes, const RowSnapshot& before,
                                        int row) const {
    const bool leavesSweep = before.insertMode && !copy_.insertMode && before.shiftedRow == row;
    return motion_.wireCost(bytes) + (leavesSweep ? sequences_.enterInsertMode().size() : 0);
}

// Writes the span over in insert mode, which inserts it, and deletes as many
// cells after it, which brings back what lay right of the span.
void RowShifter::overwriteInInsertMode(const TextScreen& screen, int row, int first, int last,
                                       std::string& out, std::size_t limit) {
    for (int column = first; column <= last; ++column) {
        shiftRow(row, column, Shift::right, screen.cell(row, column).code, out);
    }
    deleteCells(row, last + 1, last - first + 1, out);
    writer_.writeDifferences(screen, row, first, TextScreen::width, out, limit);
}

bool RowShifter::canShift() const {
    return !sequences_.deleteCharacter().empty() && !sequences_.insertCharacter().empty();
}

// The opposite shift keeps what lies right of the changed span, so there
// must be something, except where it goes inside the span.
//
// On a terminal wider than the picture a shift moves cells across its edge.
// An insert pushes column 80 out into column 81; a delete pulls column 81 in
// and brings a blank in at the terminal's last column, in the current
// colours. A delete followed by an insert, further along or before it, both
// inside the picture, leaves all past the later of the two as it was: the
// insert pushes out again what the delete pulled in, and the blank off the
// row's end. So there every shift is a delete and then the insert that
// undoes it.
bool RowShifter::canFollow(const ShiftPlan& plan, Shift shift, int last) const {
    if (copy_.widerThanThePicture()) {
        const bool deleteFirst = shift == Shift::left ? plan.undoAfter : plan.undoFirst;
        if (!deleteFirst) return false;
    }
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
void RowShifter::writeShifted(const TextScreen& screen, int row, int first, int last, Shift shift,
                              const ShiftPlan& plan, std::string& out, std::size_t limit) {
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
    copy_.shiftedRow = row;
    writer_.writeDifferences(screen, row, first, TextScreen::width, out, limit);
}

// Writes each cell right of the shift with what the model wants where the
// shift will carry it.
void RowShifter::writeAheadOfShift(const TextScreen& screen, int row, int column, Shift shift,
                                   std::string& out, std::size_t limit) {
    const int carried = shift == Shift::left ? -1 : 1;
    const int from = shift == Shift::left ? column + 1 : column;
    const int to = shift == Shift::left ? TextScreen::width : TextScreen::width - 1;
    for (int now = from; now <= to; ++now) {
        const int later = now + carried;
        const TerminalCopy::Cell& shown = copy_.cell(row, now);
        const std::uint8_t wanted = screen.cell(row, later).code;
        if (shown.known && shown.code == wanted) continue;
        if (out.size() > limit) return;
        motion_.moveTo(row, now, out);
        writer_.writeCell(row, now, wanted, out);
    }
}

// Deletes (left) or inserts (right) one character at the given column. The
// terminal moves everything up to its right margin; what comes in at the
// edge is a blank, in our colours only where erasing uses them. An insert
// made by writing in insert mode brings in its cell at once.
void RowShifter::shiftRow(int row, int column, Shift shift, std::uint8_t inserted,
                          std::string& out) {
    motion_.moveTo(row, column, out);
    TerminalCopy::Row& shown = copy_.row(row);
    const auto from = shown.begin() + (column - 1);
    if (shift == Shift::left) {
        out += sequences_.deleteCharacter();
        dropCells(row, column, 1);
        return;
    }
    if (insertsByWriting(column)) return insertWritten(row, column, inserted, out);
    std::move_backward(from, shown.end() - 1, shown.end());
    out += sequences_.insertCharacter();
    *from = blank();
}

// Writes the cell in insert mode, which inserts it.
void RowShifter::insertWritten(int row, int column, std::uint8_t inserted, std::string& out) {
    motion_.moveTo(row, column, out);
    TerminalCopy::Row& shown = copy_.row(row);
    const auto from = shown.begin() + (column - 1);
    std::move_backward(from, shown.end() - 1, shown.end());
    if (!copy_.insertMode) out += sequences_.enterInsertMode();
    copy_.insertMode = true;
    out += glyphs_.encode(inserted);
    *from = TerminalCopy::Cell{inserted, true};
    motion_.advanceTo(column + 1);
}

// Inserts count blanks at the column; what lies right of it moves right,
// past the margin at the end.
void RowShifter::insertBlanks(int row, int column, int count, std::string& out) {
    motion_.moveTo(row, column, out);
    out += insertCharacters(count);
    TerminalCopy::Row& shown = copy_.row(row);
    const auto from = shown.begin() + (column - 1);
    const int kept = std::max(TextScreen::width - (column - 1) - count, 0);
    std::move_backward(from, from + kept, from + kept + count);
    std::fill(from, from + std::min(count, TextScreen::width - column + 1), blank());
}

// Deletes count cells at the column, in one sequence where the terminal
// has the counted form.
void RowShifter::deleteCells(int row, int column, int count, std::string& out) {
    motion_.moveTo(row, column, out);
    out += sequences_.deleteCharacters(count);
    dropCells(row, column, count);
}

// What the terminal shows once count cells at the column are deleted: the
// rest of the row moves left, and what comes in at the edge is a blank, in
// our colours only where erasing uses them.
void RowShifter::dropCells(int row, int column, int count) {
    TerminalCopy::Row& shown = copy_.row(row);
    const auto from = shown.begin() + (column - 1);
    const auto kept =
        std::move(from + std::min(count, TextScreen::width - column + 1), shown.end(), from);
    // Past column 80 lies whatever the terminal had there.
    std::fill(kept, shown.end(),
              copy_.columns > TextScreen::width ? TerminalCopy::Cell{} : blank());
}

// Once in insert mode, an insert costs nothing but its glyph; entering the
// mode is worth it where it costs no more than two inserts by themselves, as
// a sweep's next picture pays that back. Never in the last column, where the
// cursor would wait to wrap.
bool RowShifter::insertsByWriting(int column) const {
    if (!abilities_.movesInInsertMode || column >= copy_.columns) return false;
    return copy_.insertMode ||
           sequences_.enterInsertMode().size() <= 2 * sequences_.insertCharacter().size();
}

TerminalCopy::Cell RowShifter::blank() const {
    return TerminalCopy::Cell{Cell::blankCode, abilities_.blanksInOurColours};
}

RowShifter::RowSnapshot RowShifter::snapshot(int row) const {
    return RowSnapshot{copy_.row(row), copy_.insertMode, copy_.shiftedRow, motion_.place()};
}

void RowShifter::restoreRow(int row, const RowSnapshot& snapshot) {
    copy_.row(row) = snapshot.row;
    copy_.insertMode = snapshot.insertMode;
    copy_.shiftedRow = snapshot.shiftedRow;
    motion_.setPlace(snapshot.cursor);
}

// Deletes, inserts of blanks, or insert mode: any of them makes a shift.
bool RowShifter::canAlign() const {
    return !sequences_.deleteCharacter().empty() || !sequences_.insertCharacter().empty() ||
           abilities_.movesInInsertMode;
}

// Takes the alignment's steps from left to right, writing what is wrong
// before each, then the rest of the row; false where it found no step to
// take, which leaves the row as it was.
bool RowShifter::writeAligned(const TextScreen& screen, int row, int first, std::string& out,
                              std::size_t limit) {
    RowAlignment::Codes wanted{};
    for (int column = 1; column <= TextScreen::width; ++column) {
        wanted[static_cast<std::size_t>(column - 1)] = screen.cell(row, column).code;
    }
    const TerminalCopy::Cell edge =
        copy_.columns > TextScreen::width ? TerminalCopy::Cell{} : blank();
    RowAlignment alignment(copy_.row(row), edge, wanted, alignmentCosts(row),
                           copy_.widerThanThePicture());
    const std::vector<RowAlignment::Step> steps = alignment.cheapestSteps(first, limit);
    if (steps.empty()) return false;
    int done = first;
    for (const RowAlignment::Step& step : steps) {
        writer_.writeDifferences(screen, row, done, step.column - 1, out, limit);
        if (out.size() > limit) return true;
        takeStep(screen, row, step, out, limit);
        done =
            step.kind == RowAlignment::Kind::deleteCells ? step.column : step.column + step.count;
    }
    copy_.shiftedRow = row;
    writer_.writeDifferences(screen, row, done, TextScreen::width, out, limit);
    return true;
}

void RowShifter::takeStep(const TextScreen& screen, int row, const RowAlignment::Step& step,
                          std::string& out, std::size_t limit) {
    const int last = step.column + step.count - 1;
    switch (step.kind) {
        case RowAlignment::Kind::deleteCells: deleteCells(row, step.column, step.count, out); break;
        case RowAlignment::Kind::insertBlanks:
            insertBlanks(row, step.column, step.count, out);
            writer_.writeDifferences(screen, row, step.column, last, out, limit);
            break;
        case RowAlignment::Kind::insertByWriting:
            for (int column = step.column; column <= last; ++column) {
                insertWritten(row, column, screen.cell(row, column).code, out);
            }
            break;
    }
}

// The moves are weighed for the row at hand, from where the cursor is now;
// the moves along a row are weighed again only for another row.
const RowAlignment::Costs& RowShifter::alignmentCosts(int row) {
    if (!fixedCostsWeighed_) weighFixedCosts();
    RowAlignment::Costs& costs = alignmentCosts_;
    costs.insertModeOn = copy_.insertMode;
    costs.lastColumnWrittenInInsertMode = std::min(copy_.columns - 1, TextScreen::width);
    costs.start = [this, row](int column) { return motion_.costOfMove(row, column); };
    if (row == jumpsWeighedForRow_) return costs;
    jumpsWeighedForRow_ = row;
    for (int column = 1; column <= TextScreen::width; ++column) {
        std::size_t jump = motion_.wireCost(sequences_.cursorAddress(row, column));
        const std::string& columnAddress = sequences_.columnAddress(column);
        if (!columnAddress.empty()) jump = std::min(jump, columnAddress.size());
        costs.jump[static_cast<std::size_t>(column)] = jump;
    }
    return costs;
}

void RowShifter::weighFixedCosts() {
    RowAlignment::Costs& costs = alignmentCosts_;
    for (int code = 0; code < 256; ++code) {
        costs.glyph[static_cast<std::size_t>(code)] =
            glyphs_.encode(static_cast<std::uint8_t>(code)).size();
    }
    const auto orUnavailable = [](const std::string& sequence) {
        return sequence.empty() ? RowAlignment::unavailable : sequence.size();
    };
    costs.deletes[0] = costs.inserts[0] = RowAlignment::unavailable;
    for (int count = 1; count <= RowAlignment::longestShift; ++count) {
        costs.deletes[static_cast<std::size_t>(count)] =
            orUnavailable(sequences_.deleteCharacters(count));
        costs.inserts[static_cast<std::size_t>(count)] = orUnavailable(insertCharacters(count));
    }
    costs.enterInsertMode = abilities_.movesInInsertMode ? sequences_.enterInsertMode().size()
                                                         : RowAlignment::unavailable;
    costs.exitInsertMode = sequences_.exitInsertMode().size();
    fixedCostsWeighed_ = true;
}

const std::string& RowShifter::insertCharacters(int count) {
    std::string& inserts = insertCharacters_[static_cast<std::size_t>(count)];
    if (!inserts.empty() || sequences_.insertCharacter().empty()) return inserts;
    for (int i = 0; i < count; ++i) inserts += sequences_.insertCharacter();
    if (count > 1 && caps_.insertCharacters != nullptr) {
        std::string counted;
        caps_.putWith(counted, caps_.insertCharacters, count);
        if (counted.size() < inserts.size()) inserts = std::move(counted);
    }
    return inserts;
}

}  // namespace tmorph
