#include "testkit/SvgPicture.h"

#include <stdexcept>

#include "testkit/ShowColours.h"

namespace tmorph::testkit {

namespace {

constexpr char32_t replacementCharacter = U'\uFFFD';
// From the top of a cell to the baseline of its glyph, at the font size
// that gives a 9-pixel advance in the usual monospace fonts.
constexpr int baselineOffset = 14;
constexpr int fontSize = 15;

// These are the ranges XML 1.0 allows, less tab, line feed and carriage return, which have no
// glyph to put in a cell.
bool drawable(char32_t c) {
    return (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

std::string rowElement(const ScreenPicture& picture, int row) {
    std::string out =
        "<text xml:space=\"preserve\" " + SvgPicture::cellPlaces(row, 1, picture.columns()) + ">";
    for (int column = 1; column <= picture.columns(); ++column) {
        out += SvgPicture::escaped(picture.character(row, column));
    }
    return out + "</text>\n";
}

// Light grey on black at one of the depths that set colours.
bool inTheShowsColours(const ScreenPicture::Cell& cell) {
    using Depth = PictureColours::Depth;
    for (const Depth depth : {Depth::basic, Depth::fixedPalette, Depth::direct}) {
        if (ShowColours::at(depth).hold(cell)) return true;
    }
    return false;
}

}  // namespace

void SvgPicture::checkColours(const ScreenPicture& picture) {
    for (int row = 1; row <= picture.rows(); ++row) {
        for (int column = 1; column <= picture.columns(); ++column) {
            const ScreenPicture::Cell& cell = picture.cell(row, column);
            // The end of the show leaves the blank rows below its text in the
            // terminal's own colours; they are drawn as the PC shows them.
            const bool defaultBlank = cell == ScreenPicture::Cell{};
            if (!defaultBlank && !inTheShowsColours(cell)) {
                throw std::invalid_argument(
                    "SvgPicture: row " + std::to_string(row) + ", column " +
                    std::to_string(column) + " is " + cell.foreground.describe() + " on " +
                    cell.background.describe() + ", not light grey on black");
            }
        }
    }
}

std::string SvgPicture::cellPlaces(int row, int firstColumn, int lastColumn) {
    std::string places = "x=\"";
    for (int column = firstColumn; column <= lastColumn; ++column) {
        if (column > firstColumn) places += ' ';
        places += std::to_string((column - 1) * cellWidth);
    }
    return places + "\" y=\"" + std::to_string((row - 1) * cellHeight + baselineOffset) + "\"";
}

std::string SvgPicture::escaped(char32_t character) {
    switch (character) {
        case U'&': return "&amp;";
        case U'<': return "&lt;";
        case U'>': return "&gt;";
        case U'"': return "&quot;";
        case U'\'': return "&apos;";
        default: return utf8Of(drawable(character) ? character : replacementCharacter);
    }
}

// UTF-8 text with the five characters that XML reserves as entities.
std::string SvgPicture::escaped(std::string_view utf8Text) {
    std::string out;
    for (char c : utf8Text) {
        if (static_cast<unsigned char>(c) < 0x80) {
            out += escaped(static_cast<char32_t>(c));
        } else {
            out += c;
        }
    }
    return out;
}

std::string SvgPicture::opening(int rows, int columns, std::string_view title) {
    const std::string width = std::to_string(columns * cellWidth);
    const std::string height = std::to_string(rows * cellHeight);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
           "\" viewBox=\"0 0 " + width + " " + height + "\">\n";
    out += "<title>" + escaped(title) + "</title>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"" + std::string(background) + "\"/>\n";
    out += "<g font-family=\"" + escaped(fontFamily) + "\" font-size=\"" +
           std::to_string(fontSize) + "px\" fill=\"" + std::string(foreground) + "\">\n";
    return out;
}

std::string SvgPicture::of(const ScreenPicture& picture, std::string_view title) {
    checkColours(picture);
    std::string out = opening(picture.rows(), picture.columns(), title);
    for (int row = 1; row <= picture.rows(); ++row) out += rowElement(picture, row);
    out += closing;
    return out;
}

}  // namespace tmorph::testkit
