#include "console/terminal/RowAlignment.h"

#include <algorithm>

namespace tmorph {

namespace {

constexpr int width = TextScreen::width;
// An offset that matches fewer cells cannot pay for the shift to it.
constexpr int fewestMatches = 3;

}  // namespace

RowAlignment::RowAlignment(const TerminalCopy::Row& shown, TerminalCopy::Cell edge,
                           const Codes& wanted, const Costs& costs)
    : shown_(shown), edge_(edge), wanted_(wanted), costs_(costs) {
    for (int column = 1; column <= width; ++column) {
        glyphsBefore_[column] = glyphsBefore_[column - 1] + costs_.glyph[wanted_[column - 1]];
    }
}

std::vector<RowAlignment::Step> RowAlignment::cheapestSteps(int first) {
    chooseOffsets(first);
    if (offsetCount_ < 2) return {};
    table_.assign(static_cast<std::size_t>(width + 2) * statesPerColumn, Entry{});
    entry(first, indexOf({zeroSlot_, costs_.insertModeOn, untouched})).cost = 0;
    for (int column = first; column <= width; ++column) {
        // A delete is never followed by another at the same column: one
        // longer delete does the same for less.
        for (int state = 0; state < statesPerColumn; ++state) {
            const Entry& reached = entry(column, state);
            if (reached.cost != unavailable && reached.action != Action::deleteCells) {
                deleteFrom(column, state);
            }
        }
        for (int state = 0; state < statesPerColumn; ++state) {
            if (entry(column, state).cost != unavailable) advanceFrom(column, state);
        }
    }
    int best = 0;
    for (int state = 1; state < statesPerColumn; ++state) {
        if (entry(width + 1, state).cost < entry(width + 1, best).cost) best = state;
    }
    return stepsTo(width + 1, best);
}

RowAlignment::State RowAlignment::stateOf(int index) {
    const int withinOffset = index % statesPerOffset;
    return State{index / statesPerOffset, withinOffset >= whereCount,
                 static_cast<Where>(withinOffset % whereCount)};
}

// Offset 0, and those of the others at which the most cells already match.
void RowAlignment::chooseOffsets(int first) {
    std::array<int, 2 * farthestOffset + 1> matches{};
    for (int offset = -farthestOffset; offset <= farthestOffset; ++offset) {
        matches[offset + farthestOffset] = offset == 0 ? 0 : matchesAt(offset, first);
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
    for (int column = first; column <= width; ++column) {
        const std::uint8_t wanted = wanted_[column - 1];
        const TerminalCopy::Cell now = cellAt(column, 0);
        const TerminalCopy::Cell then = cellAt(column, offset);
        if (then.known && then.code == wanted && !(now.known && now.code == wanted)) ++matches;
    }
    return matches;
}

RowAlignment::Entry& RowAlignment::entry(int column, int state) {
    return table_[static_cast<std::size_t>(column) * statesPerColumn +
                  static_cast<std::size_t>(state)];
}

void RowAlignment::offer(int column, const State& to, std::size_t cost, int fromColumn,
                         int fromState, Action action, int count) {
    Entry& into = entry(column, indexOf(to));
    if (cost >= into.cost) return;
    into = Entry{cost, fromColumn, fromState, action, count};
}

std::size_t RowAlignment::reachCost(int column, const State& state) const {
    switch (state.where) {
        case here: return 0;
        case behind: return costs_.jump[column];
        case untouched: return costs_.start[column];
        case whereCount: break;
    }
    return unavailable;
}

// What the terminal shows at the column with its text at the offset: past
// the row's end, what deletes bring in there.
TerminalCopy::Cell RowAlignment::cellAt(int column, int offset) const {
    const int source = column + offset;
    if (source < 1) return TerminalCopy::Cell{};
    if (source > width) return edge_;
    return shown_[static_cast<std::size_t>(source - 1)];
}

std::size_t RowAlignment::glyphsOf(int column, int count) const {
    return glyphsBefore_[column + count - 1] - glyphsBefore_[column - 1];
}

void RowAlignment::deleteFrom(int column, int stateIndex) {
    const State state = stateOf(stateIndex);
    const std::size_t reach = reachCost(column, state);
    if (reach == unavailable) return;
    const std::size_t base = entry(column, stateIndex).cost + reach;
    for (int slot = state.slot + 1; slot < offsetCount_; ++slot) {
        const int count = offsets_[slot] - offsets_[state.slot];
        if (costs_.deletes[count] == unavailable || column + count - 1 > width) continue;
        offer(column, State{slot, state.insertMode, here}, base + costs_.deletes[count], column,
              stateIndex, Action::deleteCells, count);
    }
}

// Past the column: by writing it, by leaving it where the terminal shows it
// right, or by inserting cells there.
void RowAlignment::advanceFrom(int column, int stateIndex) {
    const State state = stateOf(stateIndex);
    const std::size_t cost = entry(column, stateIndex).cost;
    const std::size_t reach = reachCost(column, state);
    if (reach != unavailable) {
        const std::size_t leave = state.insertMode ? costs_.exitInsertMode : 0;
        offer(column + 1, State{state.slot, false, here},
              cost + reach + leave + costs_.glyph[wanted_[column - 1]], column, stateIndex,
              Action::write, 1);
        insertFrom(column, stateIndex, cost + reach);
    }
    const TerminalCopy::Cell shown = cellAt(column, offsets_[state.slot]);
    if (shown.known && shown.code == wanted_[column - 1]) {
        const Where where = state.where == untouched ? untouched : behind;
        offer(column + 1, State{state.slot, state.insertMode, where}, cost, column, stateIndex,
              Action::skip, 1);
    }
}

// Inserted cells are written at once: blanks inserted and written over, or
// written in insert mode, which inserts them.
void RowAlignment::insertFrom(int column, int stateIndex, std::size_t base) {
    const State state = stateOf(stateIndex);
    for (int slot = 0; slot < state.slot; ++slot) {
        const int count = offsets_[state.slot] - offsets_[slot];
        if (column + count - 1 > width) continue;
        const std::size_t glyphs = glyphsOf(column, count);
        if (costs_.inserts[count] != unavailable) {
            const std::size_t leave = state.insertMode ? costs_.exitInsertMode : 0;
            offer(column + count, State{slot, false, here},
                  base + costs_.inserts[count] + leave + glyphs, column, stateIndex,
                  Action::insertBlanks, count);
        }
        if (costs_.enterInsertMode != unavailable &&
            column + count - 1 <= costs_.lastColumnWrittenInInsertMode) {
            const std::size_t enter = state.insertMode ? 0 : costs_.enterInsertMode;
            offer(column + count, State{slot, true, here}, base + enter + glyphs, column,
                  stateIndex, Action::insertByWriting, count);
        }
    }
}

std::vector<RowAlignment::Step> RowAlignment::stepsTo(int column, int stateIndex) const {
    std::vector<Step> steps;
    const Entry* at = &table_[static_cast<std::size_t>(column) * statesPerColumn +
                              static_cast<std::size_t>(stateIndex)];
    while (at->action != Action::none) {
        if (at->action == Action::deleteCells) {
            steps.push_back(Step{at->fromColumn, at->count, Kind::deleteCells});
        } else if (at->action == Action::insertBlanks) {
            steps.push_back(Step{at->fromColumn, at->count, Kind::insertBlanks});
        } else if (at->action == Action::insertByWriting) {
            steps.push_back(Step{at->fromColumn, at->count, Kind::insertByWriting});
        }
        at = &table_[static_cast<std::size_t>(at->fromColumn) * statesPerColumn +
                     static_cast<std::size_t>(at->fromState)];
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
}

}  // namespace tmorph
