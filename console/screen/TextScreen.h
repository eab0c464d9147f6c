#pragma once

#include <array>
#include <string_view>

#include "console/screen/Cell.h"
#include "console/screen/StreamSink.h"

namespace tmorph {

// The PC text screen as a model: 80 by 25 cells, a cursor that may stand
// pending in column 81, and a text window of rows 1 to 24 that scrolls while
// row 25 stays. It decides where every character lands and keeps a record of
// what changed, which a renderer turns into terminal output. It knows no
// terminal and no escape sequence.
//
// In stream mode (standard output is not a terminal) the texts go to a
// StreamSink instead, with 13, 10 line ends and the width rule applied to the
// stream's own column.
class TextScreen {
public:
    static constexpr int width = 80;
    static constexpr int height = 25;
    static constexpr int windowTop = 1;
    static constexpr int windowBottom = height - 1;
    static constexpr int pendingColumn = width + 1;

    TextScreen() = default;
    explicit TextScreen(StreamSink& stream) : stream_(&stream) {}

    void clear();
    void moveCursor(int row);
    void moveCursor(int row, int column);
    void printText(std::string_view text);
    void printLine(std::string_view text);
    void finish();

    bool toStream() const { return stream_ != nullptr; }
    int streamColumn() const { return streamColumn_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    bool cursorVisible() const { return cursorVisible_; }
    // Whether any screen operation has run yet.
    bool used() const { return used_; }
    // Whether finish() has ended the screen's use.
    bool finished() const { return finished_; }

    const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }

    // What changed since the renderer last caught up. Scrolls of the text
    // window come first: a renderer that scrolls its copy of the terminal by
    // pendingScrolls() and then redraws the dirty columns of each row ends
    // with the model's cells.
    int pendingScrolls() const { return pendingScrolls_; }
    int firstDirtyColumn(int row) const { return dirty_[row - 1].first; }
    int lastDirtyColumn(int row) const { return dirty_[row - 1].last; }
    bool rowDirty(int row) const { return dirty_[row - 1].first <= dirty_[row - 1].last; }
    // Whether a scroll or any cell is waiting for the renderer.
    bool changed() const;
    void forgetChanges();

private:
    struct DirtySpan {
        int first = width + 1;
        int last = 0;
    };
    using Row = std::array<Cell, width>;

    void startOperation();
    void lineEnd();
    void scrollWindow();
    void writeCharacter(unsigned char code);
    void setCell(int row, int column, unsigned char code);
    void markDirty(int row, int first, int last);
    void blankRow(int row);

    void streamText(std::string_view text);
    void streamLineEnd();

    std::array<Row, height> cells_{};
    std::array<DirtySpan, height> dirty_{};
    int pendingScrolls_ = 0;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    bool cursorVisible_ = true;
    bool used_ = false;
    bool finished_ = false;

    StreamSink* stream_ = nullptr;
    int streamColumn_ = 1;
};

}  // namespace tmorph
