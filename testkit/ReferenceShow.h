#pragma once

#include <string>
#include <vector>

#include "console/terminal/PictureColours.h"
#include "testkit/ScreenPicture.h"

namespace tmorph::testkit {

// The pictures of an undisturbed show on an 80 by 25 xterm-256color
// terminal, one at the start of each pause, for comparison with a show that
// something disturbed. The show draws the same cells on every run, so one
// run stands for all.
class ReferenceShow {
public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;
    // The colours its pictures are drawn in.
    static constexpr PictureColours::Depth colours = PictureColours::Depth::fixedPalette;

    // Stepped on first use and kept for the rest of the process. ctest runs
    // every test in a process of its own, so each test that compares with it
    // steps the show once; a whole test executable run at once shares one.
    static const ReferenceShow& standard();

    int pauses() const { return static_cast<int>(pictures_.size()); }
    // The picture at the start of the given pause, counting from 1.
    const ScreenPicture& atPause(int pause) const;

    // Nothing when actual shows what the undisturbed show showed at that
    // pause: the same 80 by 25 cells with their colours (drawn at the depth
    // given), blanks in the terminal's own colours wherever a larger
    // terminal has more, and the cursor alike (its place only when it is
    // visible). Otherwise the rows that differ and both pictures.
    std::string differencesAt(int pause, const ScreenPicture& actual,
                              PictureColours::Depth drawnIn = colours) const;

private:
    explicit ReferenceShow(std::vector<ScreenPicture> pictures) : pictures_(std::move(pictures)) {}

    std::vector<ScreenPicture> pictures_;
};

}  // namespace tmorph::testkit
