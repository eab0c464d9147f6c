#include "bench/EncodingFloor.h"

#include <algorithm>
#include <limits>

namespace tmorph {

namespace {

constexpr int width = TextScreen::width;

}  // namespace

void EncodingFloor::add(const TextScreen& screen) {
    scrollWindow(screen.pendingScrolls());
    for (int row = 1; row <= TextScreen::height; ++row) {
        Row wanted{};
        for (int column = 1; column <= width; ++column) {
            wanted[column - 1] = screen.cell(row, column);
        }
        Row& shown = shown_[row - 1];
        if (shown == wanted) continue;
        bytes_ += rowCost(shown, wanted);
        shown = wanted;
    }
}

void EncodingFloor::scrollWindow(int rows) {
    const int window = TextScreen::windowBottom;
    const int by = std::min(rows, window);
    for (int row = 0; row + by < window; ++row) shown_[row] = shown_[row + by];
    for (int row = window - by; row < window; ++row) shown_[row] = Row{};
}

// The cheapest way to split the row: columns before the split as they are,
// the rest shifted by some number of columns, the cells coming in taken
// from wherever the shift brings them (even from before the split, which no
// terminal does: the floor errs low). Found by going along the row with
// the split either behind or ahead and the last cell wrong or right.
std::size_t EncodingFloor::rowCost(const Row& shown, const Row& wanted) const {
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::size_t best = none;
    for (int shift = -(width - 1); shift < width; ++shift) {
        // cost[split behind][last cell wrong]
        std::size_t cost[2][2] = {{0, none}, {none, none}};
        for (int column = 0; column < width; ++column) {
            std::size_t next[2][2] = {{none, none}, {none, none}};
            const int source = column - shift;
            const Cell moved = source >= 0 && source < width ? shown[source] : Cell{};
            for (int split = 0; split < 2; ++split) {
                for (int wrong = 0; wrong < 2; ++wrong) {
                    if (cost[split][wrong] == none) continue;
                    for (int nextSplit = split; nextSplit < 2; ++nextSplit) {
                        const Cell& was = nextSplit == 0 ? shown[column] : moved;
                        const bool nextWrong = !(was == wanted[column]);
                        std::size_t total = cost[split][wrong];
                        if (nextWrong) total += glyphs_.encode(wanted[column].code).size();
                        if (nextWrong && wrong == 0) total += 1;  // a move to the run
                        std::size_t& slot = next[nextSplit][nextWrong ? 1 : 0];
                        slot = std::min(slot, total);
                    }
                }
            }
            std::copy(&next[0][0], &next[0][0] + 4, &cost[0][0]);
        }
        for (const auto& bySplit : cost) {
            for (const std::size_t total : bySplit) best = std::min(best, total);
        }
    }
    return best;
}

}  // namespace tmorph
