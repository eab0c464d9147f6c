#pragma once

#include <array>
#include <string_view>

namespace tmorph {

class TextScreen;

// Tells which part of the show a flush belongs to, from the picture alone.
// Phases only move forward:
//   banner      the first flush (the banner has no pace point of its own, so
//               this flush also carries the ticker's first window);
//   ROM sweep   until a row holds "Reading RAM..." (written on row 11,
//               wherever the ticker left the cursor's column);
//   RAM sweep   until a row holds "Reading BIOS/CMOS..." (the noise block's
//               heading, written on row 13);
//   noise block until two rows hold it: the show writes the heading a second
//               time right after the block's last character;
//   messages    everything after, the verdict and the ending included.
class ShowPhaseTracker {
public:
    enum Phase { banner, romSweep, ramSweep, noiseBlock, messages, phaseCount };
    static constexpr std::array<std::string_view, phaseCount> names = {
        "banner", "ROM sweep", "RAM sweep", "noise block", "messages"};

    // The phase of the flush about to draw this picture.
    Phase phaseOf(const TextScreen& screen);

private:
    static int rowsContaining(const TextScreen& screen, std::string_view text);
    static Phase phaseShown(const TextScreen& screen);

    bool started_ = false;
    Phase phase_ = banner;
};

}  // namespace tmorph
