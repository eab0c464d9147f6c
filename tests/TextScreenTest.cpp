#include "console/screen/TextScreen.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "console/machine/RunTimeError.h"
#include "testkit/CapturingSink.h"
#include "testkit/CaseName.h"
#include "testkit/ModelRowText.h"
#include "testkit/RaisedError.h"

namespace tmorph {
namespace {

using testkit::CapturingSink;
using testkit::modelRowText;

std::string repeated(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

std::string numbered(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + i % 10);
    return text;
}

// Every row gets its own letter, so that scrolling shows.
void fillWithRowLetters(TextScreen& screen) {
    for (int row = 1; row <= TextScreen::height; ++row) {
        screen.moveCursor(row, 1);
        screen.printText(repeated(static_cast<char>('A' + row - 1), 3));
    }
}

TEST(TextScreen, ClearBlanksEveryCellAndHomesTheCursor) {
    TextScreen screen;
    fillWithRowLetters(screen);
    screen.clear();
    for (int row = 1; row <= TextScreen::height; ++row) {
        for (int column = 1; column <= TextScreen::width; ++column) {
            ASSERT_EQ(screen.cell(row, column), (Cell{32, 0x07})) << row << "," << column;
        }
    }
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_FALSE(screen.cursorVisible());
}

struct PrintCase {
    const char* name;
    int row;
    int column;
    bool line;  // printLine instead of printText
    std::string text;
    int cursorRow;
    int cursorColumn;
    int scrolls;
};

class TextScreenPrinting : public testing::TestWithParam<PrintCase> {};

TEST_P(TextScreenPrinting, PlacesTheCursorAndScrollsAsThePcDid) {
    const PrintCase& c = GetParam();
    TextScreen screen;
    screen.clear();
    screen.forgetChanges();
    screen.moveCursor(c.row, c.column);
    if (c.line) {
        screen.printLine(c.text);
    } else {
        screen.printText(c.text);
    }
    EXPECT_EQ(screen.cursorRow(), c.cursorRow);
    EXPECT_EQ(screen.cursorColumn(), c.cursorColumn);
    EXPECT_EQ(screen.pendingScrolls(), c.scrolls);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, TextScreenPrinting,
    testing::Values(
        PrintCase{"OneCharacterInColumn80LeavesThePendingCursor", 24, 80, false, "x", 24, 81, 0},
        PrintCase{"EightyCharacterLineAdvancesOnce", 10, 1, true, repeated('x', 80), 11, 1, 0},
        PrintCase{"EmptyLineMidScreen", 5, 17, true, "", 6, 1, 0},
        PrintCase{"EmptyLineOnRow24Scrolls", 24, 17, true, "", 24, 1, 1},
        PrintCase{"TextTooLongForTheRestMovesToTheNextRow", 3, 75, false, numbered(10), 4, 11, 0},
        PrintCase{"TextThatFitsExactlyStaysPending", 3, 71, false, numbered(10), 3, 81, 0},
        PrintCase{"HundredCharactersRunOntoTheNextRow", 20, 1, false, numbered(100), 21, 21, 0},
        PrintCase{"LongTextFromMidRowStartsAtColumn1", 20, 5, false, numbered(100), 22, 21, 0},
        PrintCase{"LineFromRow25GoesToRow24AndScrolls", 25, 1, true, "x", 24, 1, 1},
        PrintCase{"EmptyTextChangesNothing", 7, 9, false, "", 7, 9, 0}),
    testkit::CaseName{});

TEST(TextScreen, PendingCursorWrapsOnlyWhenMoreIsWritten) {
    TextScreen screen;
    screen.clear();
    fillWithRowLetters(screen);
    screen.moveCursor(24, 80);
    screen.printText("x");
    EXPECT_EQ(screen.cell(24, 80).code, 'x');
    EXPECT_EQ(screen.pendingScrolls(), 0);

    screen.printText("");  // not even a pending cursor moves
    EXPECT_EQ(screen.cursorColumn(), TextScreen::pendingColumn);

    screen.printText("y");
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 2);
    EXPECT_EQ(screen.cell(24, 1).code, 'y');
    EXPECT_EQ(screen.cell(23, 80).code, 'x');
    EXPECT_EQ(modelRowText(screen, 1, 1, 3), "BBB");
}

TEST(TextScreen, EmptyLineFromThePendingCursorAdvancesOnlyOnce) {
    TextScreen screen;
    screen.clear();
    screen.moveCursor(24, 80);
    screen.printText("x");
    screen.printLine("");
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.pendingScrolls(), 1);
    EXPECT_EQ(screen.cell(23, 80).code, 'x');
}

TEST(TextScreen, TextThatDoesNotFitLeavesTheOldCellsAlone) {
    TextScreen screen;
    screen.clear();
    screen.moveCursor(3, 75);
    screen.printText("......");
    screen.moveCursor(3, 75);
    screen.printText(numbered(10));
    EXPECT_EQ(modelRowText(screen, 3, 75, 80), "......");
    EXPECT_EQ(modelRowText(screen, 4, 1, 10), numbered(10));
}

TEST(TextScreen, ScrollingMovesTheWindowButNeverRow25) {
    TextScreen screen;
    screen.clear();
    fillWithRowLetters(screen);
    screen.moveCursor(24, 1);
    screen.printLine("");
    screen.printLine("");
    for (int row = 1; row <= 22; ++row) {
        EXPECT_EQ(modelRowText(screen, row, 1, 3), repeated(static_cast<char>('A' + row + 1), 3))
            << row;
    }
    EXPECT_EQ(modelRowText(screen, 23), repeated(' ', 80));
    EXPECT_EQ(modelRowText(screen, 24), repeated(' ', 80));
    EXPECT_EQ(modelRowText(screen, 25, 1, 3), "YYY");
}

TEST(TextScreen, LineOnRow25KeepsItsCharacterThere) {
    TextScreen screen;
    screen.clear();
    screen.moveCursor(25, 1);
    screen.printLine("x");
    EXPECT_EQ(screen.cell(25, 1).code, 'x');
    EXPECT_EQ(screen.cell(24, 1).code, ' ');
    EXPECT_EQ(screen.cursorRow(), 24);
}

TEST(TextScreen, RowOnlyMoveKeepsTheColumnEvenWhenPending) {
    TextScreen screen;
    screen.clear();
    screen.moveCursor(22, 7);
    screen.moveCursor(11);
    EXPECT_EQ(screen.cursorRow(), 11);
    EXPECT_EQ(screen.cursorColumn(), 7);

    screen.moveCursor(22, 80);
    screen.printText("x");
    screen.moveCursor(11);
    EXPECT_EQ(screen.cursorColumn(), TextScreen::pendingColumn);
    screen.printText("y");
    EXPECT_EQ(screen.cell(12, 1).code, 'y');
}

struct BadMove {
    int row;
    int column;  // 0 and up are passed; -1 means a row-only move
};

class TextScreenBadMoves : public testing::TestWithParam<BadMove> {};

TEST_P(TextScreenBadMoves, RaiseIllegalFunctionCallAndLeaveTheCursor) {
    const BadMove& move = GetParam();
    TextScreen screen;
    screen.clear();
    screen.moveCursor(5, 9);
    const std::optional<RunTimeError> error = testkit::errorRaisedBy([&] {
        if (move.column < 0) {
            screen.moveCursor(move.row);
        } else {
            screen.moveCursor(move.row, move.column);
        }
    });
    ASSERT_TRUE(error.has_value()) << "no error raised";
    EXPECT_EQ(error->number(), RunTimeError::illegalFunctionCall);
    EXPECT_EQ(error->message(), "Illegal function call");
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(screen.cursorColumn(), 9);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, TextScreenBadMoves,
                         testing::Values(BadMove{0, 1}, BadMove{26, 1}, BadMove{1, 0},
                                         BadMove{1, 81}, BadMove{256, 1}, BadMove{-1, 1},
                                         BadMove{1, 256}, BadMove{0, -1}, BadMove{26, -1}));

TEST(TextScreen, Row25AndColumn80AreReachable) {
    TextScreen screen;
    screen.clear();
    screen.moveCursor(25, 80);
    EXPECT_EQ(screen.cursorRow(), 25);
    EXPECT_EQ(screen.cursorColumn(), 80);
}

TEST(TextScreen, FinishBlanksRow25AndShowsTheCursor) {
    TextScreen screen;
    screen.clear();
    screen.moveCursor(25, 1);
    screen.printText("bottom");
    screen.moveCursor(3, 4);
    screen.finish();
    EXPECT_EQ(modelRowText(screen, 25), repeated(' ', 80));
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), 4);
}

TEST(TextScreen, ChangesRecordOnlyCellsThatDiffer) {
    TextScreen screen;
    screen.clear();
    screen.forgetChanges();
    screen.moveCursor(22, 1);
    screen.printText("abc");
    screen.forgetChanges();
    screen.moveCursor(22, 1);
    screen.printText("abX");
    EXPECT_EQ(screen.firstDirtyColumn(22), 3);
    EXPECT_EQ(screen.lastDirtyColumn(22), 3);
    EXPECT_FALSE(screen.rowDirty(21));
}

// A renderer that trusts the model's record of its changes: it scrolls its
// copy of the terminal by the pending scrolls (the bottom row of the window
// comes in blank, row 25 stays) and then copies only the dirty columns.
class SpanTrustingCopy {
public:
    void catchUp(TextScreen& screen) {
        for (int scroll = 0; scroll < screen.pendingScrolls(); ++scroll) scrollWindow();
        for (int row = 1; row <= TextScreen::height; ++row) {
            if (!screen.rowDirty(row)) continue;
            for (int column = screen.firstDirtyColumn(row); column <= screen.lastDirtyColumn(row);
                 ++column) {
                cells_[row - 1][column - 1] = screen.cell(row, column);
            }
        }
        screen.forgetChanges();
    }

    // The first cell where the copy and the model differ, or nothing.
    std::optional<std::string> firstDifference(const TextScreen& screen) const {
        for (int row = 1; row <= TextScreen::height; ++row) {
            for (int column = 1; column <= TextScreen::width; ++column) {
                if (cells_[row - 1][column - 1] == screen.cell(row, column)) continue;
                return "row " + std::to_string(row) + ", column " + std::to_string(column);
            }
        }
        return std::nullopt;
    }

private:
    void scrollWindow() {
        for (int row = TextScreen::windowTop; row < TextScreen::windowBottom; ++row) {
            cells_[row - 1] = cells_[row];
        }
        cells_[TextScreen::windowBottom - 1].fill(Cell{});
    }

    std::array<std::array<Cell, TextScreen::width>, TextScreen::height> cells_{};
};

// Writes that the renderer catches up with now and then: before, across and
// after scrolls, on the bottom row of the window, pending in column 81 and on
// row 25.
TEST(TextScreenChanges, ARendererThatRedrawsOnlyTheDirtyColumnsEndsWithTheModelsCells) {
    TextScreen screen;
    SpanTrustingCopy copy;
    const auto caughtUp = [&](const char* when) {
        copy.catchUp(screen);
        EXPECT_EQ(copy.firstDifference(screen), std::nullopt) << when;
    };
    screen.clear();
    fillWithRowLetters(screen);
    caughtUp("letters on every row");

    screen.moveCursor(24, 40);
    screen.printText("written on the bottom row");
    screen.moveCursor(23, 78);
    screen.printText("wraps");
    screen.printLine("");
    caughtUp("one scroll after writes on rows 23 and 24");

    screen.moveCursor(24, 70);
    screen.printText(repeated('p', 11));  // leaves the cursor pending
    caughtUp("pending in column 81");
    screen.printText("q");  // the deferred wrap scrolls
    screen.printText(repeated('r', 5));
    caughtUp("a deferred wrap, then writes on the new bottom row");

    screen.moveCursor(24, 1);
    screen.printText(repeated(' ', 3));
    screen.printLine("");
    screen.printText(numbered(10));
    screen.printLine("");
    screen.printLine("");
    screen.moveCursor(25, 5);
    screen.printText("stays");
    caughtUp("three scrolls and row 25");

    screen.moveCursor(24, 1);
    screen.printText(numbered(200));
    caughtUp("a text over three rows");
}

// What the bottom row of the window had before a scroll now stands on the
// row above, and its span goes with it; the row that comes in is blank on the
// renderer's copy too, so only what is written on it afterwards is a change.
TEST(TextScreenChanges, AfterAScrollTheBottomRowRecordsOnlyWhatIsWrittenOnIt) {
    TextScreen screen;
    screen.clear();
    screen.moveCursor(24, 1);
    screen.printText("abc");
    screen.moveCursor(24, 50);
    screen.printText("Z");
    screen.forgetChanges();

    screen.moveCursor(24, 50);
    screen.printText(" ");  // a change to a blank, outside the row's other text
    screen.moveCursor(24, 60);
    screen.printText("Q");
    screen.printLine("");
    ASSERT_EQ(screen.pendingScrolls(), 1);
    ASSERT_TRUE(screen.rowDirty(23));
    EXPECT_EQ(screen.firstDirtyColumn(23), 50);
    EXPECT_EQ(screen.lastDirtyColumn(23), 60);
    EXPECT_FALSE(screen.rowDirty(24));

    screen.printText("xy");
    ASSERT_TRUE(screen.rowDirty(24));
    EXPECT_EQ(screen.firstDirtyColumn(24), 1);
    EXPECT_EQ(screen.lastDirtyColumn(24), 2);

    screen.printLine("");
    EXPECT_EQ(screen.pendingScrolls(), 2);
    EXPECT_EQ(screen.firstDirtyColumn(22), 50);
    EXPECT_EQ(screen.lastDirtyColumn(22), 60);
    EXPECT_EQ(screen.firstDirtyColumn(23), 1);
    EXPECT_EQ(screen.lastDirtyColumn(23), 2);
    EXPECT_FALSE(screen.rowDirty(24));
}

TEST(TextScreenStream, WritesTextWithCrLfAndTheWidthRuleOnItsOwnColumn) {
    CapturingSink sink;
    TextScreen screen(sink);
    screen.clear();
    screen.printLine("Reading ROM...");
    screen.moveCursor(22, 1);  // moves never break the stream
    screen.printText(repeated('a', 70));
    screen.printText(repeated('b', 10));  // fits exactly into 80
    screen.printText("c");                // no deferred wrap: the width rule breaks first
    screen.printText(repeated('d', 90));  // too long for any row: goes out on one line
    screen.printLine("");
    screen.finish();
    const std::string expected = "Reading ROM...\r\n" + repeated('a', 70) + repeated('b', 10) +
                                 "\r\nc\r\n" + repeated('d', 90) + "\r\n";
    EXPECT_EQ(sink.text, expected);
    EXPECT_EQ(screen.streamColumn(), 1);
    EXPECT_EQ(screen.cell(1, 1).code, ' ');  // the screen itself stays blank
}

TEST(TextScreenStream, LineEndCodesInsideTextBecomeCrLfAndZeroIsLeftOut) {
    CapturingSink sink;
    TextScreen screen(sink);
    screen.printText(std::string("a\nb\rc\0d", 7));
    EXPECT_EQ(sink.text, "a\r\nb\r\ncd");
    EXPECT_EQ(screen.streamColumn(), 3);
}

// A scroll that changes no cell, such as an empty line from row 24 of a
// blank screen, still waits for the renderer.
TEST(TextScreenChanges, AScrollAloneIsAChange) {
    TextScreen screen;
    screen.clear();
    screen.forgetChanges();
    EXPECT_FALSE(screen.changed());
    screen.moveCursor(24, 1);
    screen.printLine("");
    EXPECT_EQ(screen.pendingScrolls(), 1);
    for (int row = 1; row <= TextScreen::height; ++row) EXPECT_FALSE(screen.rowDirty(row)) << row;
    EXPECT_TRUE(screen.changed());
    screen.forgetChanges();
    EXPECT_FALSE(screen.changed());
}

// Only the codes from 32 up take a column of the stream: the control codes
// go out as they are but move nothing, so the width rule still lets a text
// that fits behind them stay on the line.
TEST(TextScreenStream, ControlCodesTakeNoColumn) {
    CapturingSink sink;
    TextScreen screen(sink);
    const std::string controls = "\x01\x07\x1b\x1f";
    screen.printText(controls + repeated('a', 70));
    EXPECT_EQ(screen.streamColumn(), 71);
    screen.printText(repeated('b', 10));
    EXPECT_EQ(sink.text, controls + repeated('a', 70) + repeated('b', 10));
    EXPECT_EQ(screen.streamColumn(), 81);
}

}  // namespace
}  // namespace tmorph
