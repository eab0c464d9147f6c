/*
 * Maps a colour depth to the pair of colours a cell of the show should have, and swaps one such
 * pair for another throughout a picture.
 */
#include "testkit/ShowColours.h"

namespace tmorph::testkit {

ShowColours ShowColours::at(PictureColours::Depth depth) {
    using Colour = ScreenPicture::Colour;
    switch (depth) {
        case PictureColours::Depth::none: return {};
        case PictureColours::Depth::basic: return {Colour::palette(7), Colour::palette(0)};
        case PictureColours::Depth::fixedPalette:
            return {Colour::palette(248), Colour::palette(16)};
        case PictureColours::Depth::direct:
            return {Colour::direct(0xAAAAAA), Colour::direct(0x000000)};
    }
    // A value that no case names gets the same default pair as none.
    return {};
}

ScreenPicture ShowColours::recoloured(ScreenPicture picture, const ShowColours& from,
                                      const ShowColours& to) {
    for (int row = 1; row <= picture.rows(); ++row) {
        for (int column = 1; column <= picture.columns(); ++column) {
            ScreenPicture::Cell& cell = picture.cell(row, column);
            // Foreground and background are matched separately, so a cell that shares just one of
            // them with from has that one replaced and keeps the other.
            if (cell.foreground == from.foreground) cell.foreground = to.foreground;
            if (cell.background == from.background) cell.background = to.background;
        }
    }
    return picture;
}

}  // namespace tmorph::testkit
