#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal/CapabilityCache.h"
#include "console/terminal/Cheapest.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/TerminalCopy.h"

namespace tmorph {

// Where the terminal's cursor is, and the cheapest way to move it, weighed
// by the bytes that reach the terminal: an absolute move, rows up or down
// one at a time or counted, a carriage return, backspaces, a column
// address, or writing again what the terminal already shows.
class CursorMotion {
public:
    // known: row and column; rowOnly: the row, the column unknown or held
    // at the right margin waiting to wrap, where only a carriage return
    // gives the column back.
    enum class Knowledge { unknown, rowOnly, known };
    struct Place {
        Knowledge knowledge = Knowledge::unknown;
        int row = 1;
        int column = 1;
    };

    CursorMotion(const CapabilityCache& sequences, const GlyphEncoder& glyphs,
                 const TerminalCopy& terminal)
        : sequences_(sequences), glyphs_(glyphs), terminal_(terminal) {}

    // Whether the terminal's output processing turns each line feed into a
    // carriage return and a line feed (ONLCR). Until told, line feeds are
    // used only where both readings put the cursor in the same place.
    void setNewlinesTranslated(bool translated);
    // What the bytes cost on the wire: a translated line feed is two.
    std::size_t wireCost(std::string_view bytes) const;
    // Where a line feed leaves the cursor's column (0: unknown).
    int columnAfterLineFeeds(int column) const;

    const Place& place() const { return place_; }
    void setPlace(const Place& place) { place_ = place; }
    bool isAt(int row, int column) const {
        return place_.knowledge == Knowledge::known && place_.row == row && place_.column == column;
    }
    bool knownOnRow(int row) const {
        return place_.knowledge == Knowledge::known && place_.row == row;
    }
    void forget() { place_.knowledge = Knowledge::unknown; }
    void placeAt(int row, int column) { place_ = Place{Knowledge::known, row, column}; }
    // After a glyph that left the cursor in the column of the same row.
    void advanceTo(int column) { place_.column = column; }
    // After a glyph in the last column: the cursor stays on its row where
    // the terminal holds it at the margin, else nothing is known.
    void heldAtRightMargin(bool waits) {
        place_.knowledge = waits ? Knowledge::rowOnly : Knowledge::unknown;
    }

    void moveTo(int row, int column, std::string& out);
    // What moving the cursor to the cell would cost.
    std::size_t costOfMove(int row, int column) const;

private:
    enum class Newlines { unknown, asWritten, withCarriageReturn };
    using Ways = Cheapest<std::string>;

    void weigh(Ways& ways, std::string bytes) const;
    // The cheapest way to the cell from where the cursor is, if any.
    std::optional<std::string> relativeMove(int row, int column) const;
    // After bytes that leave the cursor in the row and column (0: unknown)
    // given: up or down a few rows one at a time, or any number at once,
    // then along the row.
    void weighFrom(Ways& ways, std::string bytes, int fromRow, int fromColumn, int row,
                   int column) const;
    void weighAlongRow(Ways& ways, const std::string& bytes, int row, int fromColumn,
                       int column) const;
    // The cheapest way from one column (0: unknown) of the row to another.
    std::optional<std::string> alongRow(int row, int from, int to) const;
    const std::string& oneRowUp(int fromRow) const;
    // Appends the glyphs the terminal already shows in the row from column
    // from to to, if it shows them all and they are few: moving the cursor
    // by writing them again.
    bool appendRewrite(int row, int from, int to, std::string& bytes) const;

    const CapabilityCache& sequences_;
    const GlyphEncoder& glyphs_;
    const TerminalCopy& terminal_;
    Newlines newlines_ = Newlines::unknown;
    Place place_;
};

}  // namespace tmorph
