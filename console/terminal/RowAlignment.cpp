#include "console/terminal/RowAlignment.h"

#include <algorithm>

namespace tmorph {

namespace {

constexpr int width = TextScreen::width;
// An offset that matches fewer cells cannot pay for the shift to it.
constexpr int fewestMatches = 3;

}  // namespace

// The table is left as it is: an alignment sets the entries it goes through.
// NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): see above
RowAlignment::RowAlignment(const TerminalCopy::Row& shown, TerminalCopy::Cell edge,
                           const Codes& wanted, const Costs& costs, bool rowGoesOn)
    : shown_(shown), edge_(edge), wanted_(wanted), costs_(costs), rowGoesOn_(rowGoesOn) {
    for (int column = 1; column <= width; ++column) {
        glyphsBefore_[column] = glyphsBefore_[column - 1] + costs_.glyph[wanted_[column - 1]];
    }
    setShownCodes();
    end_ = lastColumnThatCounts();
}

std::vector<RowAlignment::Step> RowAlignment::cheapestSteps(int first, std::size_t bound) {
    if (first > end_) return {};
    chooseOffsets(first);
    if (offsetCount_ < 2 || leastCost(first) >= bound) return {};
    std::fill(table_.begin() + first * statesPerColumn,
              table_.begin() + (end_ + 2) * statesPerColumn, unreached);
    startAt(first);
    for (int column = first; column <= end_; ++column) {
        // A delete is never followed by another at the same column: one
        // longer delete does the same for less.
        for (int state = 0; state < offsetCount_ * statesPerOffset; ++state) {
            const Entry& reached = entry(column, state);
            if (reached.cost != none && reached.action != Action::deleteCells) {
                deleteFrom(column, state);
            }
        }
        for (int state = 0; state < offsetCount_ * statesPerOffset; ++state) {
            if (entry(column, state).cost != none) advanceFrom(column, state);
        }
    }
    Kind balancing = Kind::insertBlanks;
    const int end = cheapestEnd(balancing);
    std::vector<Step> steps = stepsTo(end_ + 1, end);
    const int offset = offsets_[stateOf(end).slot];
    if (rowGoesOn_ && offset > 0) steps.push_back(Step{end_ + 1, offset, balancing});
    return steps;
}

RowAlignment::State RowAlignment::stateOf(int index) {
    const int withinOffset = index % statesPerOffset;
    return State{index / statesPerOffset, withinOffset >= whereCount,
                 static_cast<Where>(withinOffset % whereCount)};
}

// The last column that is not blank in the model's row, or whose blank the
// terminal could bring from a cell it does not show blank.
int RowAlignment::lastColumnThatCounts() const {
    int last = 0;
    for (int column = width; column >= 1; --column) {
        const TerminalCopy::Cell& shown = shown_[static_cast<std::size_t>(column - 1)];
        if (!shown.known || shown.code != Cell::blankCode) {
            last = std::max(last, column + farthestOffset);
            break;
        }
    }
    for (int column = width; column > last; --column) {
        if (wanted_[column - 1] != Cell::blankCode) return column;
    }
    return std::min(last, width);
}

// Offset 0, and those of the others at which the most cells already match.
void RowAlignment::chooseOffsets(int first) {
    std::array<int, 2 * farthestOffset + 1> matches{};
    for (int offset = -farthestOffset; offset <= farthestOffset; ++offset) {
        const bool followed = offset != 0 && (offset > 0 || !rowGoesOn_);
        matches[offset + farthestOffset] = followed ? matchesAt(offset, first) : 0;
    }
    offsetCount_ = 0;
    offsets_[offsetCount_++] = 0;
    while (offsetCount_ < maximumOffsets) {
        const auto most = std::max_element(matches.begin(), matches.end());
        if (*most < fewestMatches) break;
        offsets_[offsetCount_++] = static_cast<int>(most - matches.begin()) - farthestOffset;
        *most = 0;
    }
    std::sort(offsets_.begin(), offsets_.begin() + offsetCount_);
    zeroSlot_ = static_cast<int>(std::find(offsets_.begin(), offsets_.begin() + offsetCount_, 0) -
                                 offsets_.begin());
}

// How many of the row's cells from the first column on the terminal would
// show right with its text at that offset, where they do not now.
int RowAlignment::matchesAt(int offset, int first) const {
    int matches = 0;
    for (int column = first; column <= end_; ++column) {
        if (right(column, offset) && !right(column, 0)) ++matches;
    }
    return matches;
}

// No steps cost less than one shift and the glyphs of the cells that no
// offset followed shows right.
std::size_t RowAlignment::leastCost(int first) const {
    std::size_t cost = std::min(*std::min_element(costs_.deletes.begin(), costs_.deletes.end()),
                                *std::min_element(costs_.inserts.begin(), costs_.inserts.end()));
    cost = std::min(cost, costs_.enterInsertMode);
    for (int column = first; column <= end_; ++column) {
        bool shownSomewhere = false;
        for (int slot = 0; slot < offsetCount_ && !shownSomewhere; ++slot) {
            shownSomewhere = right(column, offsets_[slot]);
        }
        if (!shownSomewhere) cost += costs_.glyph[wanted_[column - 1]];
    }
    return cost;
}

// Before anything is done the cursor may go to any column up to the first
// wrong one.
void RowAlignment::startAt(int first) {
    const int startState = indexOf({zeroSlot_, costs_.insertModeOn, here});
    for (int column = first; column <= end_; ++column) {
        const std::size_t cost = costs_.start(column);
        if (cost < none) {
            entry(column, startState) = Entry{static_cast<Cost>(cost), 0, 0, Action::start, 0};
        }
        if (!right(column, 0)) break;
    }
}

bool RowAlignment::right(int column, int offset) const {
    const int source = column + offset + farthestOffset;
    return shownCodes_[static_cast<std::size_t>(source)] == wanted_[column - 1];
}

// Whether what the terminal shows at the column, its text at that offset,
// is a cell of the picture: past column 80 of a row that goes on lie cells
// that shifts must bring back where they were.
bool RowAlignment::insidePicture(int column, int offset) const {
    return !rowGoesOn_ || column + offset <= width;
}

// What the terminal shows with its text at each offset from each column,
// ready to compare: past the row's end, what deletes bring in there.
void RowAlignment::setShownCodes() {
    const auto codeOf = [](const TerminalCopy::Cell& cell) {
        return cell.known ? static_cast<std::int16_t>(cell.code) : unknownCode;
    };
    for (int source = 1 - farthestOffset; source <= width + farthestOffset; ++source) {
        std::int16_t code = unknownCode;
        if (source > width) {
            code = codeOf(edge_);
        } else if (source >= 1) {
            code = codeOf(shown_[static_cast<std::size_t>(source - 1)]);
        }
        const int index = source + farthestOffset;
        shownCodes_[static_cast<std::size_t>(index)] = code;
    }
}

RowAlignment::Entry& RowAlignment::entry(int column, int state) {
    const int index = column * statesPerColumn + state;
    return table_[static_cast<std::size_t>(index)];
}

const RowAlignment::Entry& RowAlignment::entry(int column, int state) const {
    const int index = column * statesPerColumn + state;
    return table_[static_cast<std::size_t>(index)];
}

void RowAlignment::offer(int column, const State& to, std::size_t cost, int fromColumn,
                         int fromState, Action action, int count) {
    Entry& into = entry(column, indexOf(to));
    if (cost >= into.cost) return;
    into = Entry{static_cast<Cost>(cost), static_cast<std::uint8_t>(fromColumn),
                 static_cast<std::uint8_t>(fromState), action, static_cast<std::uint8_t>(count)};
}

std::size_t RowAlignment::reachCost(int column, const State& state) const {
    return state.where == here ? 0 : costs_.jump[static_cast<std::size_t>(column)];
}

std::size_t RowAlignment::glyphsOf(int column, int count) const {
    return glyphsBefore_[column + count - 1] - glyphsBefore_[column - 1];
}

void RowAlignment::deleteFrom(int column, int stateIndex) {
    const State state = stateOf(stateIndex);
    const std::size_t base = entry(column, stateIndex).cost + reachCost(column, state);
    for (int slot = state.slot + 1; slot < offsetCount_; ++slot) {
        const int count = offsets_[slot] - offsets_[state.slot];
        const std::size_t deletes = costs_.deletes[static_cast<std::size_t>(count)];
        if (deletes == unavailable || column + count - 1 > width ||
            !insidePicture(column + count - 1, offsets_[state.slot])) {
            continue;
        }
        offer(column, State{slot, state.insertMode, here}, base + deletes, column, stateIndex,
              Action::deleteCells, count);
    }
}

// Past the column: by writing it, by leaving it where the terminal shows it
// right, or by inserting cells there.
void RowAlignment::advanceFrom(int column, int stateIndex) {
    const State state = stateOf(stateIndex);
    const int offset = offsets_[state.slot];
    const std::size_t cost = entry(column, stateIndex).cost;
    const std::size_t reached = cost + reachCost(column, state);
    const bool passes = insidePicture(column, offset);
    if (passes) {
        const std::size_t leave = state.insertMode ? costs_.exitInsertMode : 0;
        offer(column + 1, State{state.slot, false, here},
              reached + leave + costs_.glyph[wanted_[column - 1]], column, stateIndex,
              Action::write, 1);
    }
    // An insert pushes what lies from the column on further right: the
    // cell before it must be the picture's.
    if (insidePicture(column - 1, offset)) insertFrom(column, stateIndex, reached);
    if (passes && right(column, offset)) {
        offer(column + 1, State{state.slot, state.insertMode, behind}, cost, column, stateIndex,
              Action::skip, 1);
    }
}

// Inserted cells are written at once: blanks inserted and written over, or
// written in insert mode, which inserts them.
void RowAlignment::insertFrom(int column, int stateIndex, std::size_t base) {
    const State state = stateOf(stateIndex);
    for (int slot = 0; slot < state.slot; ++slot) {
        const int count = offsets_[state.slot] - offsets_[slot];
        if (column + count - 1 > end_) continue;
        const std::size_t glyphs = glyphsOf(column, count);
        const std::size_t inserts = costs_.inserts[static_cast<std::size_t>(count)];
        if (inserts != unavailable) {
            const std::size_t leave = state.insertMode ? costs_.exitInsertMode : 0;
            offer(column + count, State{slot, false, here}, base + inserts + leave + glyphs, column,
                  stateIndex, Action::insertBlanks, count);
        }
        if (costs_.enterInsertMode != unavailable &&
            column + count - 1 <= costs_.lastColumnWrittenInInsertMode) {
            const std::size_t enter = state.insertMode ? 0 : costs_.enterInsertMode;
            offer(column + count, State{slot, true, here}, base + enter + glyphs, column,
                  stateIndex, Action::insertByWriting, count);
        }
    }
}

// Past the last column that counts, deletes bring in what may need writing.
std::size_t RowAlignment::tailCost(int offset) const {
    if (offset <= 0 || (edge_.known && edge_.code == Cell::blankCode)) return 0;
    const int from = std::max(width - offset + 1, end_ + 1);
    if (from > width) return 0;
    return costs_.jump[static_cast<std::size_t>(from)] + glyphsOf(from, width - from + 1);
}

// On a row that goes on past the picture, what brings the offset back to 0
// after the last column that counts: blanks inserted there, where the model
// is blank, by the counted insert or by writing in insert mode, each blank
// written; unavailable where they would reach past the picture. How they
// are inserted goes into kind.
std::size_t RowAlignment::balancingCost(const State& state, Kind& kind) const {
    const int offset = offsets_[state.slot];
    if (!rowGoesOn_ || offset <= 0) return 0;
    const int column = end_ + 1;
    if (!insidePicture(end_, offset)) return unavailable;
    const std::size_t blanks = static_cast<std::size_t>(offset) * costs_.glyph[Cell::blankCode];
    const std::size_t reach = reachCost(column, state) + blanks;
    std::size_t cost = unavailable;
    const std::size_t inserts = costs_.inserts[static_cast<std::size_t>(offset)];
    if (inserts != unavailable) {
        cost = reach + inserts + (state.insertMode ? costs_.exitInsertMode : 0);
        kind = Kind::insertBlanks;
    }
    if (costs_.enterInsertMode != unavailable &&
        end_ + offset <= costs_.lastColumnWrittenInInsertMode) {
        const std::size_t byWriting = reach + (state.insertMode ? 0 : costs_.enterInsertMode);
        if (byWriting < cost) {
            cost = byWriting;
            kind = Kind::insertByWriting;
        }
    }
    return cost;
}

int RowAlignment::cheapestEnd(Kind& balancing) const {
    int best = 0;
    std::size_t bestCost = unavailable;
    for (int state = 0; state < offsetCount_ * statesPerOffset; ++state) {
        const Entry& reached = entry(end_ + 1, state);
        if (reached.cost == none) continue;
        Kind kind = Kind::insertBlanks;
        const std::size_t balance = balancingCost(stateOf(state), kind);
        if (balance == unavailable) continue;
        const std::size_t tail = rowGoesOn_ ? 0 : tailCost(offsets_[stateOf(state).slot]);
        const std::size_t cost = reached.cost + tail + balance;
        if (cost < bestCost) {
            best = state;
            bestCost = cost;
            balancing = kind;
        }
    }
    return best;
}

std::vector<RowAlignment::Step> RowAlignment::stepsTo(int column, int stateIndex) const {
    std::vector<Step> steps;
    const Entry* at = &entry(column, stateIndex);
    while (at->action != Action::start && at->action != Action::none) {
        if (at->action == Action::deleteCells) {
            steps.push_back(Step{at->fromColumn, at->count, Kind::deleteCells});
        } else if (at->action == Action::insertBlanks) {
            steps.push_back(Step{at->fromColumn, at->count, Kind::insertBlanks});
        } else if (at->action == Action::insertByWriting) {
            steps.push_back(Step{at->fromColumn, at->count, Kind::insertByWriting});
        }
        at = &entry(at->fromColumn, at->fromState);
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
}

}  // namespace tmorph
