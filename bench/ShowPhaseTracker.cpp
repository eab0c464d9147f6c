/*
 * Derives a phase from the text on the screen and keeps the furthest one reached. The first call
 * of phaseOf() answers banner without looking at the picture; later calls search the rows for the
 * headings.
 */
#include "bench/ShowPhaseTracker.h"

#include <algorithm>
#include <string>

#include "console/screen/TextScreen.h"

namespace tmorph {

namespace {

constexpr std::string_view ramHeading = "Reading RAM...";
constexpr std::string_view noiseHeading = "Reading BIOS/CMOS...";

}  // namespace

ShowPhaseTracker::Phase ShowPhaseTracker::phaseOf(const TextScreen& screen) {
    if (!started_) {
        started_ = true;
        return banner;
    }
    // A heading that is gone from the picture cannot turn the phase back: after noiseBlock, a
    // picture without headings still gives noiseBlock.
    phase_ = std::max(phase_, phaseShown(screen));
    return phase_;
}

ShowPhaseTracker::Phase ShowPhaseTracker::phaseShown(const TextScreen& screen) {
    const int noiseHeadings = rowsContaining(screen, noiseHeading);
    if (noiseHeadings >= 2) return messages;
    if (noiseHeadings == 1) return noiseBlock;
    if (rowsContaining(screen, ramHeading) > 0) return ramSweep;
    return romSweep;
}

// Counts rows, not occurrences, and misses text that wraps onto the next row.
int ShowPhaseTracker::rowsContaining(const TextScreen& screen, std::string_view text) {
    int rows = 0;
    for (int row = 1; row <= TextScreen::height; ++row) {
        std::string shown;
        for (int column = 1; column <= TextScreen::width; ++column) {
            shown += static_cast<char>(screen.cell(row, column).code);
        }
        if (shown.find(text) != std::string::npos) ++rows;
    }
    return rows;
}

}  // namespace tmorph
