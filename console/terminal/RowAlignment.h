#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "console/screen/TextScreen.h"
#include "console/terminal/TerminalCopy.h"

namespace tmorph {

// The cheapest way to bring a row that the terminal shows to the model's by
// deleting and inserting cells on the terminal. Where the row's text slid by
// a few cells, in one piece or in several by different amounts (a sweep
// caught in the middle of rewriting its row is both its new text and the
// rest of its old), it finds the shifts that leave the fewest bytes of
// glyphs and moves to send.
//
// It goes along the row once. At each column the terminal's text stands at
// some offset from where the model wants it: a delete raises the offset, an
// insert lowers it (its cells then written at once), and a cell that the
// offset brings right costs nothing, unless written over as the cheapest
// way past it. Only offsets at which many cells already match are followed.
// The weights are an estimate: the caller sends the steps found, writes
// what is still wrong, and weighs the bytes that took.
//
// Where the terminal's row goes on past the picture's 80 columns, what a
// shift moves across column 80 must come back before the row is done: no
// insert comes before the deletes it undoes (the offset never goes below
// 0), every cell deleted, written or passed is one of the picture's at its
// offset, and the row ends at offset 0, with blanks inserted after its last
// column that counts where the shifts before left it higher.
class RowAlignment {
public:
    static constexpr int farthestOffset = 8;
    static constexpr int longestShift = 2 * farthestOffset;
    static constexpr std::size_t unavailable = std::numeric_limits<std::size_t>::max();

    // What each part costs on the wire, in bytes.
    struct Costs {
        std::array<std::size_t, 256> glyph{};
        // At index n: n cells at once, unavailable where the terminal cannot.
        std::array<std::size_t, longestShift + 1> deletes{};
        std::array<std::size_t, longestShift + 1> inserts{};
        // Unavailable where inserting by writing in insert mode is not used.
        std::size_t enterInsertMode = unavailable;
        std::size_t exitInsertMode = 0;
        bool insertModeOn = false;
        // No insert by writing reaches the terminal's last column, where
        // the cursor would wait to wrap.
        int lastColumnWrittenInInsertMode = TextScreen::width;
        // At index c: a move to column c from elsewhere in the row.
        std::array<std::size_t, TextScreen::width + 1> jump{};
        // A move to the column from where the cursor is now.
        std::function<std::size_t(int column)> start;
    };

    enum class Kind { deleteCells, insertBlanks, insertByWriting };
    struct Step {
        int column;
        int count;
        Kind kind;

        friend bool operator==(const Step&, const Step&) = default;
    };

    using Codes = std::array<std::uint8_t, TextScreen::width>;

    // shown: what the terminal shows now; edge: what comes in at the row's
    // end where cells are deleted; rowGoesOn: the terminal's row goes on
    // past the picture.
    RowAlignment(const TerminalCopy::Row& shown, TerminalCopy::Cell edge, const Codes& wanted,
                 const Costs& costs, bool rowGoesOn);

    // The steps, left to right as they are to be sent, for the row from
    // the first column on (the columns before it are right); none where
    // no shift pays, or none could cost less than the bound.
    std::vector<Step> cheapestSteps(int first, std::size_t bound = unavailable);

private:
    enum class Action : std::uint8_t {
        none,
        start,
        write,
        skip,
        deleteCells,
        insertBlanks,
        insertByWriting
    };
    // Where the cursor is: just past what was last done, or somewhere
    // behind it.
    enum Where { behind, here, whereCount };
    static constexpr int maximumOffsets = 3;
    static constexpr int statesPerOffset = 2 * whereCount;
    static constexpr int statesPerColumn = maximumOffsets * statesPerOffset;
    using Cost = std::uint32_t;
    static constexpr Cost none = std::numeric_limits<Cost>::max();

    // Left uninitialised in the table until a row is aligned: only the
    // columns it goes through are set.
    struct Entry {
        Cost cost;
        std::uint8_t fromColumn;
        std::uint8_t fromState;
        Action action;
        std::uint8_t count;
    };
    static constexpr Entry unreached{none, 0, 0, Action::none, 0};
    struct State {
        int slot;
        bool insertMode;
        Where where;
    };

    static int indexOf(const State& state) {
        return state.slot * statesPerOffset + (state.insertMode ? whereCount : 0) + state.where;
    }
    static State stateOf(int index);

    int lastColumnThatCounts() const;
    void chooseOffsets(int first);
    int matchesAt(int offset, int first) const;
    std::size_t leastCost(int first) const;
    void startAt(int first);
    bool right(int column, int offset) const;
    bool insidePicture(int column, int offset) const;
    Entry& entry(int column, int state);
    const Entry& entry(int column, int state) const;
    void offer(int column, const State& to, std::size_t cost, int fromColumn, int fromState,
               Action action, int count);
    std::size_t reachCost(int column, const State& state) const;
    void setShownCodes();
    std::size_t glyphsOf(int column, int count) const;
    void deleteFrom(int column, int stateIndex);
    void advanceFrom(int column, int stateIndex);
    void insertFrom(int column, int stateIndex, std::size_t base);
    std::size_t tailCost(int offset) const;
    std::size_t balancingCost(const State& state, Kind& kind) const;
    int cheapestEnd(Kind& balancing) const;
    std::vector<Step> stepsTo(int column, int stateIndex) const;

    const TerminalCopy::Row& shown_;
    const TerminalCopy::Cell edge_;
    const Codes& wanted_;
    const Costs& costs_;
    const bool rowGoesOn_;
    std::array<int, maximumOffsets> offsets_{};
    int offsetCount_ = 0;
    int zeroSlot_ = 0;
    // The code of each cell the terminal shows, from farthestOffset before
    // the row's start to as far past its end; unknownCode where the cell
    // is not known.
    static constexpr std::int16_t unknownCode = -1;
    std::array<std::int16_t, TextScreen::width + 2 * farthestOffset + 1> shownCodes_{};
    // Past this column the model's row is blank, and so is the terminal's
    // at any offset followed: only what deletes bring in may be wrong.
    int end_ = TextScreen::width;
    // The wanted glyphs' bytes, summed from the row's start up to each
    // column.
    std::array<std::size_t, TextScreen::width + 1> glyphsBefore_{};
    // The cheapest way found into each state at each column, up to one past
    // the last that counts.
    std::array<Entry, (TextScreen::width + 2) * statesPerColumn> table_;
};

}  // namespace tmorph
