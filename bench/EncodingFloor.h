#pragma once

#include <array>
#include <cstddef>

#include "console/screen/Cell.h"
#include "console/screen/TextScreen.h"
#include "console/terminal/GlyphEncoder.h"

namespace tmorph {

// The fewest bytes any renderer could send for a sequence of pictures, as a
// yardstick: before each picture, the terminal's copy is scrolled as the
// model's text window was, and each row may be shifted left or right from
// any column on, for free. Every cell still wrong after the best such shift
// costs its glyph's bytes, and each run of wrong cells one byte for the move
// to it. Colours, the cursor and the terminal's start and end cost nothing.
class EncodingFloor {
public:
    explicit EncodingFloor(const GlyphEncoder& glyphs) : glyphs_(glyphs) {}

    // The picture the model holds now goes to the terminal; call before the
    // model's record of changes is cleared.
    void add(const TextScreen& screen);

    std::size_t bytes() const { return bytes_; }

private:
    using Row = std::array<Cell, TextScreen::width>;

    void scrollWindow(int rows);
    std::size_t rowCost(const Row& shown, const Row& wanted) const;

    const GlyphEncoder& glyphs_;
    std::array<Row, TextScreen::height> shown_{};
    std::size_t bytes_ = 0;
};

}  // namespace tmorph
