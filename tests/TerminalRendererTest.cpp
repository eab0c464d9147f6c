#include "console/terminal/TerminalRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "console/screen/TextScreen.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/TerminalCapabilities.h"
#include "testkit/EmulatedScreen.h"

namespace tmorph {
namespace {

using harness::EmulatedScreen;
using harness::ScreenPicture;

std::string rowOf(char letter) { return std::string(TextScreen::width, letter); }

// A renderer for one terminal type drawing into an emulator of the given size.
class RendererFixture {
public:
    RendererFixture(const char* type, int rows, int columns = TextScreen::width)
        : emulator(rows, columns) {
        std::string problem;
        caps = TerminalCapabilities::load(1, problem, type);
        if (!caps) throw std::runtime_error(problem);
        renderer.emplace(*caps, glyphs);
        renderer->setTerminalSize(rows, columns);
        screen.clear();
    }

    // Presents the model; returns the bytes sent.
    std::string present() {
        std::string out;
        renderer->present(screen, out);
        emulator.feed(out);
        return out;
    }

    std::string modelRow(int row) const {
        std::string text;
        for (int column = 1; column <= TextScreen::width; ++column) {
            text += harness::utf8Of(GlyphEncoder::unicodeOf(screen.cell(row, column).code));
        }
        return text;
    }

    std::string shownRow(int row) const {
        const std::string whole = emulator.rowText(row);
        return whole.substr(0, modelRow(row).size());
    }

    void expectEmulatorShowsModel(int rows = TextScreen::height) const {
        for (int row = 1; row <= rows; ++row) {
            ASSERT_EQ(shownRow(row), modelRow(row)) << "row " << row << "\n" << emulator.dump();
        }
    }

    void fillWindow() {
        for (int row = 1; row <= TextScreen::windowBottom; ++row) {
            screen.moveCursor(row, 1);
            screen.printText(rowOf(static_cast<char>('A' + row - 1)));
        }
    }

    GlyphEncoder glyphs = GlyphEncoder::utf8();
    std::optional<TerminalCapabilities> caps;
    std::optional<TerminalRenderer> renderer;
    TextScreen screen;
    EmulatedScreen emulator;
};

TEST(TerminalRenderer, FirstPresentHidesTheCursorAndPaintsLightGreyOnBlack) {
    RendererFixture f("xterm-256color", 25);
    f.screen.printLine("hello");
    f.present();
    f.expectEmulatorShowsModel();
    EXPECT_FALSE(f.emulator.cursorVisible());
    for (int row : {1, 13, 25}) {
        for (int column : {1, 40, 80}) {
            EXPECT_EQ(f.emulator.foreground(row, column), ScreenPicture::Colour::palette(7));
            EXPECT_EQ(f.emulator.background(row, column), ScreenPicture::Colour::palette(0));
        }
    }
}

TEST(TerminalRenderer, NothingChangedSendsNothing) {
    RendererFixture f("xterm-256color", 25);
    f.fillWindow();
    f.present();
    EXPECT_EQ(f.present(), "");
}

TEST(TerminalRenderer, ScrollCostsALineFeedNotARedraw) {
    RendererFixture f("xterm-256color", 25);
    f.fillWindow();
    f.screen.moveCursor(25, 1);
    f.screen.printText("row 25 stays");
    f.present();
    f.screen.moveCursor(24, 1);
    f.screen.printLine("");
    f.screen.printLine("");
    const std::string sent = f.present();
    EXPECT_LE(sent.size(), 16u) << "a scroll of two rows sent " << sent.size() << " bytes";
    f.expectEmulatorShowsModel();
}

TEST(TerminalRenderer, OneChangedCellCostsAMoveAndItsGlyph) {
    RendererFixture f("xterm-256color", 25);
    f.fillWindow();
    f.present();
    f.screen.moveCursor(12, 40);
    f.screen.printText("\x80");  // Ç, two bytes of UTF-8
    EXPECT_LE(f.present().size(), 10u);
    f.expectEmulatorShowsModel();
}

TEST(TerminalRenderer, TickerRowMovingOneColumnIsShiftedNotRewritten) {
    RendererFixture f("xterm-256color", 25);
    const std::string memory = "owyoucan?2enjoy486-66speed,without paying extra money";
    auto tickerIteration = [&](std::size_t start) {
        f.screen.moveCursor(22, 1);
        for (std::size_t i = start; i < start + 32; ++i) f.screen.printText(memory.substr(i, 1));
    };
    tickerIteration(0);
    f.present();
    for (std::size_t start = 1; start <= 8; ++start) {
        tickerIteration(start);
        const std::string sent = f.present();
        EXPECT_LT(sent.size(), 16u) << "iteration " << start;
        f.expectEmulatorShowsModel();
    }
}

TEST(TerminalRenderer, TerminalWithoutBackColourEraseGetsItsBlanksPainted) {
    RendererFixture f("screen", 25);
    ASSERT_FALSE(f.caps->backColorErase);
    f.fillWindow();
    f.present();
    f.screen.moveCursor(24, 1);
    f.screen.printLine("");
    const std::string sent = f.present();
    EXPECT_GE(std::count(sent.begin(), sent.end(), ' '), TextScreen::width)
        << "the scrolled-in row must be painted blank in black, not left to the default colour";
    f.expectEmulatorShowsModel();
}

TEST(TerminalRenderer, TerminalWithoutCursorHidingKeepsTheCursorAtTheModelsCursor) {
    RendererFixture f("vt100", 24);
    ASSERT_EQ(f.caps->cursorInvisible, nullptr);
    f.screen.printText("Processor type :");
    f.present();
    f.expectEmulatorShowsModel(24);
    EXPECT_EQ(f.emulator.cursorRow(), 1);
    EXPECT_EQ(f.emulator.cursorColumn(), 17);
}

TEST(TerminalRenderer, DrawsNothingWhileTooSmallAndAllOnceLargeEnoughAgain) {
    RendererFixture f("xterm-256color", 25);
    f.fillWindow();
    f.present();
    f.renderer->setTerminalSize(20, 70);
    f.screen.moveCursor(3, 3);
    f.screen.printText("changed while small");
    std::string whileSmall;
    f.renderer->present(f.screen, whileSmall);
    EXPECT_EQ(whileSmall, "");

    f.emulator.feed("\x1b[2J");  // the terminal lost its picture meanwhile
    f.renderer->setTerminalSize(25, 80);
    f.present();
    f.expectEmulatorShowsModel();
}

TEST(TerminalRenderer, RestoreResetsTheScrollRegionAttributesAndCursor) {
    RendererFixture f("xterm-256color", 25);
    f.fillWindow();
    f.screen.moveCursor(24, 1);
    f.screen.finish();
    f.present();
    std::string out;
    f.renderer->restore(f.screen, out);
    f.emulator.feed(out);
    EXPECT_TRUE(f.emulator.cursorVisible());
    EXPECT_EQ(f.emulator.cursorRow(), 24);
    EXPECT_EQ(f.emulator.cursorColumn(), 1);

    // Line feeds now reach row 25 and scroll the whole screen.
    f.emulator.feed("\r\n\r\nx");
    EXPECT_EQ(f.emulator.cursorRow(), 25);
    EXPECT_EQ(f.emulator.character(1, 1), U'B');
    EXPECT_EQ(f.emulator.foreground(25, 1), ScreenPicture::Colour::terminalDefault());
    EXPECT_EQ(f.emulator.background(25, 1), ScreenPicture::Colour::terminalDefault());
}

std::size_t occurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The end of the show: the cursor shown once, the blank rows below the text
// in the terminal's own colours, the text's rows untouched.
TEST(TerminalRenderer, EndLeavesTheBlankRowsBelowInTheTerminalsColoursAndShowsTheCursorOnce) {
    RendererFixture f("xterm-256color", 25);
    f.fillWindow();
    f.screen.moveCursor(24, 1);
    f.screen.printLine("");  // row 24 scrolled in blank
    f.present();
    f.screen.finish();
    std::string out;
    f.renderer->present(f.screen, out);
    f.renderer->restore(f.screen, out);
    f.emulator.feed(out);
    EXPECT_EQ(occurrences(out, f.caps->cursorNormal), 1u) << "the cursor is shown more than once";
    EXPECT_TRUE(f.emulator.cursorVisible());
    EXPECT_EQ(f.emulator.cursorRow(), 24);
    EXPECT_EQ(f.emulator.cursorColumn(), 1);
    for (int column : {1, 40, 80}) {
        EXPECT_EQ(f.emulator.background(23, column), ScreenPicture::Colour::palette(0));
        for (int row : {24, 25}) {
            EXPECT_EQ(f.emulator.foreground(row, column), ScreenPicture::Colour::terminalDefault());
            EXPECT_EQ(f.emulator.background(row, column), ScreenPicture::Colour::terminalDefault());
        }
    }
}

// Any other way out (a stop, a signal) leaves the picture as it stands.
TEST(TerminalRenderer, RestoreBeforeTheEndLeavesTheBlankRowsInTheShowsColours) {
    RendererFixture f("xterm-256color", 25);
    f.screen.printLine("one line");
    f.present();
    std::string out;
    f.renderer->restore(f.screen, out);
    f.emulator.feed(out);
    EXPECT_TRUE(f.emulator.cursorVisible());
    for (int row : {2, 24, 25}) {
        EXPECT_EQ(f.emulator.background(row, 1), ScreenPicture::Colour::palette(0)) << row;
    }
}

}  // namespace
}  // namespace tmorph
