#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/screen/TextScreen.h"
#include "console/terminal/CapabilityCache.h"
#include "console/terminal/Cheapest.h"
#include "console/terminal/CursorMotion.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/RowAlignment.h"
#include "console/terminal/TerminalCapabilities.h"
#include "console/terminal/TerminalCopy.h"

namespace tmorph {

// Brings a changed span of a row up to date by the cheapest means: the
// cells written over, or the row shifted with the terminal's own delete or
// insert and the cells the shift gets wrong repaired. A row whose text moved
// one column (the ticker's row does, in every iteration) is cheaper to shift
// than to rewrite. Several ways are weighed, repairs included:
// - shift from the first changed column to the row's end, then repair what
//   the shift dragged along beyond the changed span;
// - the same, but first write the cells right of the shift where the shift
//   will carry them from, which saves a trip when the cursor is out there;
// - shift only the changed span, with the opposite shift right of it before
//   (and the cells in between written ahead) or after, so that what an
//   earlier, longer iteration left there stays in place;
// - the cheapest alignment of the row's old text against the new
//   (RowAlignment): deletes and inserts of several cells, at as many places
//   as pay, where the text slid by more than a column or by different
//   amounts in different parts, as when pictures come less often than the
//   sweep's iterations.
// In insert mode the span may also be written over while staying in it.
class RowShifter {
public:
    // How cells are written and a row's differences sent, which the
    // renderer does for the shifter as for itself.
    class CellWriter {
    public:
        virtual void writeCell(int row, int column, std::uint8_t code, std::string& out) = 0;
        // Stops early, leaving the row half done, once out holds more than
        // limit bytes.
        virtual void writeDifferences(const TextScreen& screen, int row, int first, int last,
                                      std::string& out, std::size_t limit) = 0;

    protected:
        CellWriter() = default;
        ~CellWriter() = default;
        CellWriter(const CellWriter&) = default;
        CellWriter& operator=(const CellWriter&) = default;
    };

    // What the terminal can do that the shifter cannot tell from the
    // strings alone.
    struct Abilities {
        bool movesInInsertMode = false;  // and has insert mode to enter and leave
        bool blanksInOurColours = false;
    };

    RowShifter(const TerminalCapabilities& caps, const CapabilityCache& sequences,
               const GlyphEncoder& glyphs, Abilities abilities, TerminalCopy& copy,
               CursorMotion& motion, CellWriter& writer)
        : caps_(caps),
          sequences_(sequences),
          glyphs_(glyphs),
          abilities_(abilities),
          copy_(copy),
          motion_(motion),
          writer_(writer) {}

    void update(const TextScreen& screen, int row, int first, int last, std::string& out);

private:
    enum class Shift { left, right };
    // A shift from the first changed column, with what goes with it: the
    // opposite shift right of the changed span before or after it, which
    // keeps what lies there in place, and the cells right of the shift
    // written beforehand where the shift will carry them.
    struct ShiftPlan {
        bool undoFirst;
        bool writeAhead;
        bool undoAfter;
    };
    static constexpr ShiftPlan shiftToRowEnd{
        .undoFirst = false, .writeAhead = false, .undoAfter = false};
    static constexpr ShiftPlan writeAheadThenShift{
        .undoFirst = false, .writeAhead = true, .undoAfter = false};
    static constexpr ShiftPlan shiftThenUndoBeyondSpan{
        .undoFirst = false, .writeAhead = false, .undoAfter = true};
    static constexpr ShiftPlan undoBeyondSpanThenShift{
        .undoFirst = true, .writeAhead = true, .undoAfter = false};
    static constexpr ShiftPlan plans[] = {shiftToRowEnd, writeAheadThenShift,
                                          shiftThenUndoBeyondSpan, undoBeyondSpanThenShift};

    struct RowSnapshot {
        TerminalCopy::Row row;
        bool insertMode;
        int shiftedRow;
        CursorMotion::Place cursor;
    };
    struct Candidate {
        std::string bytes;
        // the cost of the cursor's trip to the row's likely next change,
        // worked out only where a tie needs it
        std::optional<std::size_t> toGo;
        RowSnapshot after;
    };
    struct Weighing {
        RowSnapshot before;
        int row = 0;
        int first = 0;
        int nextStart = 0;
        Cheapest<Candidate> cheapest;
    };

    void keepIfCheapest(Weighing& weighing, std::string bytes);
    std::size_t toGo(const Weighing& weighing) const;
    std::size_t costOfCandidate(const std::string& bytes, const RowSnapshot& before, int row) const;
    void overwriteInInsertMode(const TextScreen& screen, int row, int first, int last,
                               std::string& out, std::size_t limit);
    bool canShift() const;
    bool canFollow(const ShiftPlan& plan, Shift shift, int last) const;
    void writeShifted(const TextScreen& screen, int row, int first, int last, Shift shift,
                      const ShiftPlan& plan, std::string& out, std::size_t limit);
    void writeAheadOfShift(const TextScreen& screen, int row, int column, Shift shift,
                           std::string& out, std::size_t limit);
    // An insert brings in the given cell: written by the insert itself in
    // the terminal's insert mode, else a blank to be written over.
    void shiftRow(int row, int column, Shift shift, std::uint8_t inserted, std::string& out);
    void insertWritten(int row, int column, std::uint8_t inserted, std::string& out);
    void insertBlanks(int row, int column, int count, std::string& out);
    void deleteCells(int row, int column, int count, std::string& out);
    bool canAlign() const;
    bool writeAligned(const TextScreen& screen, int row, int first, std::string& out,
                      std::size_t limit);
    void takeStep(const TextScreen& screen, int row, const RowAlignment::Step& step,
                  std::string& out, std::size_t limit);
    const RowAlignment::Costs& alignmentCosts(int row);
    void weighFixedCosts();
    // count (1 to RowAlignment::longestShift) blanks inserted at once: the
    // counted form or the single one repeated, whichever is shorter; empty
    // where the terminal has neither.
    const std::string& insertCharacters(int count);
    void dropCells(int row, int column, int count);
    bool insertsByWriting(int column) const;
    TerminalCopy::Cell blank() const;
    RowSnapshot snapshot(int row) const;
    void restoreRow(int row, const RowSnapshot& snapshot);

    const TerminalCapabilities& caps_;
    const CapabilityCache& sequences_;
    const GlyphEncoder& glyphs_;
    const Abilities abilities_;
    TerminalCopy& copy_;
    CursorMotion& motion_;
    CellWriter& writer_;
    // What the alignment weighs, worked out when a row is first aligned:
    // the parts that depend on no row once, the moves for each row.
    RowAlignment::Costs alignmentCosts_;
    bool fixedCostsWeighed_ = false;
    int jumpsWeighedForRow_ = 0;
    std::array<std::string, RowAlignment::longestShift + 1> insertCharacters_;
};

}  // namespace tmorph
