#pragma once

#include <string>
#include <string_view>

#include "testkit/ScreenPicture.h"

namespace tmorph::testkit {

// A terminal picture as an SVG image: a black cell grid with one text
// element per row in light grey, every character placed at its own cell so
// that a glyph from a fallback font cannot push the rest of the row aside.
// The show draws light grey on black only (blanks in the terminal's own
// colours stand for black ones); a picture in other colours is refused
// rather than drawn wrongly. The parts of the document are there for other
// images of the show drawn the same way.
class SvgPicture {
public:
    static constexpr int cellWidth = 9;
    static constexpr int cellHeight = 18;
    static constexpr std::string_view background = "#000000";
    static constexpr std::string_view foreground = "#AAAAAA";  // the PC's light grey
    static constexpr std::string_view fontFamily =
        "DejaVu Sans Mono, Liberation Mono, Menlo, Consolas, monospace";

    // The whole document, UTF-8. Throws std::invalid_argument naming the
    // first cell that is not light grey on black as a terminal holds them at
    // some colour depth (palette 7 on 0, 248 on 16, #AAAAAA on #000000; see
    // ShowColours), nor a blank in the terminal's default colours.
    static std::string of(const ScreenPicture& picture, std::string_view title);

    // The document up to and with the opening of the group that draws the
    // text (in light grey, in the font), for a grid of rows by columns; and
    // the end that closes both.
    static std::string opening(int rows, int columns, std::string_view title);
    static constexpr std::string_view closing = "</g>\n</svg>\n";
    // The attributes that place the characters of a row from firstColumn to
    // lastColumn each at its own cell.
    static std::string cellPlaces(int row, int firstColumn, int lastColumn);
    // Throws std::invalid_argument as of() does.
    static void checkColours(const ScreenPicture& picture);

    // The character as XML character data or attribute text: the five
    // characters that XML reserves as entities, characters XML cannot hold
    // as U+FFFD, everything else as UTF-8.
    static std::string escaped(char32_t character);
    static std::string escaped(std::string_view utf8Text);
};

}  // namespace tmorph::testkit
