#include "console/terminal/TerminalRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "console/screen/TextScreen.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/PictureColours.h"
#include "console/terminal/TerminalCapabilities.h"
#include "testkit/CaseName.h"
#include "testkit/ColourTerminalTypes.h"
#include "testkit/CompiledTerminfo.h"
#include "testkit/EmulatedScreen.h"
#include "testkit/ShowColours.h"
#include "testkit/ShowEnding.h"

namespace tmorph {
namespace {

using testkit::EmulatedScreen;
using testkit::ScreenPicture;
using testkit::ShowColours;

std::string rowOf(char letter) { return std::string(TextScreen::width, letter); }

// Types that lack one thing the renderer would like, looked up before the
// system's.
constexpr const char* typesThatLackSomething =
    // Insert mode, but moving in it is not promised.
    "tmorph-no-mir|insert mode without mir, mir@, use=xterm-256color,\n"
    "tmorph-no-el|no erase to the row's end, el@, use=xterm-256color,\n"
    // Erasing to the row's end, but not to the screen's.
    "tmorph-el-only|el without ed, ed@, use=xterm-256color,\n"
    // Inserts and deletes only in the counted form.
    "tmorph-counted-shifts|dch and ich without dch1, dch1@, use=xterm-256color,\n"
    // Inserts and deletes of one character at a time, no insert mode.
    "tmorph-single-shifts|dch1 and ich1 alone, dch@, ich@, smir@, rmir@, ich1=\\E[@, "
    "use=xterm-256color,\n"
    // No erase of a count of characters.
    "tmorph-no-ech|no counted erase, ech@, use=xterm-256color,\n";

TerminalCapabilities capabilitiesOf(const char* type) {
    static const testkit::CompiledTerminfo database{std::string(typesThatLackSomething) +
                                                    std::string(testkit::colourTerminalTypes)};
    (void)setenv("TERMINFO", database.directory().c_str(),
                 1);  // a valid name: only memory could fail it
    (void)setenv("TERMINFO_DIRS", database.directory().c_str(),
                 1);  // a valid name: only memory could fail it
    std::string problem;
    auto caps = TerminalCapabilities::load(1, problem, type);
    (void)unsetenv("TERMINFO");       // a valid name: it cannot fail
    (void)unsetenv("TERMINFO_DIRS");  // a valid name: it cannot fail
    if (!caps) throw std::runtime_error(problem);
    return *caps;
}

// A terminal that does no more than its entry promises, so that what some
// real terminal may do there shows in the picture: where the entry has no
// mir, a move while inserting ends insert mode; so does a scroll, which no
// entry promises while inserting; a counted insert or delete of 0 cells
// inserts or deletes nothing. Sequences go to the emulator one at a time.
class TerminalTakenAtItsWord {
public:
    TerminalTakenAtItsWord(EmulatedScreen& emulator, bool movesInInsertMode)
        : emulator_(emulator), movesInInsertMode_(movesInInsertMode) {}

    void feed(std::string_view bytes) {
        std::string stream = std::move(unfinished_) + std::string(bytes);
        unfinished_.clear();
        std::string_view rest = stream;
        while (!rest.empty()) {
            const std::size_t length = sequenceLength(rest);
            if (length == 0) {
                unfinished_ = std::string(rest);
                return;
            }
            apply(rest.substr(0, length));
            rest.remove_prefix(length);
        }
    }

private:
    // A run of printable text, one control, one escape or control sequence;
    // 0 where the sequence is not complete yet.
    static std::size_t sequenceLength(std::string_view rest) {
        const auto isText = [](char c) { return static_cast<unsigned char>(c) >= 0x20; };
        if (rest[0] != '\x1b') {
            if (!isText(rest[0])) return 1;
            std::size_t length = 1;
            while (length < rest.size() && isText(rest[length]) && rest[length] != '\x1b') {
                ++length;
            }
            return length;
        }
        const bool csi = rest.size() > 1 && rest[1] == '[';
        std::size_t end = csi ? 2 : 1;
        while (csi && end < rest.size() && rest[end] >= 0x30 && rest[end] <= 0x3F) ++end;
        while (end < rest.size() && rest[end] >= 0x20 && rest[end] <= 0x2F) ++end;
        return end < rest.size() ? end + 1 : 0;
    }

    void apply(std::string_view sequence) {
        const bool csi = sequence.size() > 2 && sequence.substr(0, 2) == "\x1b[";
        const char final = sequence.back();
        const std::string_view parameters =
            csi ? sequence.substr(2, sequence.size() - 3) : std::string_view();
        if (csi && parameters == "4" && (final == 'h' || final == 'l')) {
            insertMode_ = final == 'h';
        } else if (csi && parameters == "0" && (final == 'P' || final == '@')) {
            return;
        }
        const bool scrolls =
            (sequence == "\n" && emulator_.cursorRow() == regionBottom()) || (csi && final == 'S');
        const bool moves =
            sequence == "\r" || sequence == "\n" || sequence == "\b" || sequence == "\x1bM" ||
            (csi && std::string_view("ABCDGHdf").find(final) != std::string_view::npos);
        if (csi && final == 'r') region_ = std::string(parameters);
        if (insertMode_ && (scrolls || (moves && !movesInInsertMode_))) {
            emulator_.feed("\x1b[4l");
            insertMode_ = false;
        }
        emulator_.feed(sequence);
    }

    int regionBottom() const {
        const std::size_t separator = region_.find(';');
        if (separator == std::string::npos) return emulator_.rows();
        return std::stoi(region_.substr(separator + 1));
    }

    EmulatedScreen& emulator_;
    const bool movesInInsertMode_;
    bool insertMode_ = false;
    std::string region_;
    std::string unfinished_;
};

// How line feeds reach the terminal, and whether the renderer was told.
enum class Newlines { untold, asWritten, withCarriageReturn };

EmulatedScreen::Erase erasingAsTheEntrySays(const TerminalCapabilities& caps) {
    return caps.backColorErase ? EmulatedScreen::Erase::inCurrentColours
                               : EmulatedScreen::Erase::inDefaultColours;
}

// A renderer for one terminal type drawing into an emulator of the given
// size, which erases in the default colours where the entry has no
// back-colour erase (or as told), in the colours the type has with nothing
// said in the environment.
class RendererFixture {
public:
    enum class Terminal { asEmulated, takenAtItsWord };

    RendererFixture(const char* type, int rows, int columns = TextScreen::width,
                    Newlines lineFeeds = Newlines::untold, Terminal terminal = Terminal::asEmulated,
                    std::optional<EmulatedScreen::Erase> erase = std::nullopt)
        : caps(capabilitiesOf(type)),
          depth(PictureColours::depthFor(*caps, {})),
          colours(ShowColours::at(depth)),
          emulator(rows, columns, erase.value_or(erasingAsTheEntrySays(*caps))),
          newlines(lineFeeds) {
        renderer.emplace(*caps, glyphs, depth);
        renderer->setTerminalSize(rows, columns);
        if (newlines != Newlines::untold) {
            renderer->setNewlinesTranslated(newlines == Newlines::withCarriageReturn);
        }
        if (terminal == Terminal::takenAtItsWord) {
            literal.emplace(emulator, caps->movesInInsertMode);
        }
        screen.clear();
    }

    // Presents the model; returns the bytes that reach the terminal.
    std::string present() {
        std::string out;
        renderer->present(screen, out);
        out = asSent(out);
        feed(out);
        return out;
    }

    std::string restore() {
        std::string out;
        renderer->restore(screen, out);
        out = asSent(out);
        feed(out);
        return out;
    }

    void feed(const std::string& bytes) {
        if (literal) {
            literal->feed(bytes);
        } else {
            emulator.feed(bytes);
        }
    }

    std::string asSent(const std::string& bytes) const {
        if (newlines != Newlines::withCarriageReturn) return bytes;
        std::string sent;
        for (const char c : bytes) {
            if (c == '\n') sent += '\r';
            sent += c;
        }
        return sent;
    }

    void expectAllInOurColours(int rows = TextScreen::height) const {
        for (int row = 1; row <= rows; ++row) {
            for (int column = 1; column <= TextScreen::width; ++column) {
                ASSERT_EQ(emulator.background(row, column), colours.background)
                    << "cell (" << row << "," << column << ")\n"
                    << emulator.dump();
            }
        }
    }

    // Every cell outside the 80 by 25 picture a blank in the terminal's own
    // colours.
    void expectTheRestOfTheWindowUntouched() const {
        const ScreenPicture shown = emulator.picture();
        for (int row = 1; row <= shown.rows(); ++row) {
            const int first = row <= TextScreen::height ? TextScreen::width + 1 : 1;
            for (int column = first; column <= shown.columns(); ++column) {
                ASSERT_EQ(shown.cell(row, column), ScreenPicture::Cell{})
                    << "cell (" << row << "," << column << ")\n"
                    << shown.dump();
            }
        }
    }

    std::string modelRow(int row) const {
        std::string text;
        for (int column = 1; column <= TextScreen::width; ++column) {
            text += utf8Of(GlyphEncoder::unicodeOf(screen.cell(row, column).code));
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
    PictureColours::Depth depth;
    ShowColours colours;
    std::optional<TerminalRenderer> renderer;
    TextScreen screen;
    EmulatedScreen emulator;
    std::optional<TerminalTakenAtItsWord> literal;
    Newlines newlines;
};

TEST(TerminalRenderer, FirstPresentHidesTheCursorAndPaintsTheFixedGreyOnBlack) {
    RendererFixture f("xterm-256color", 25);
    f.screen.printLine("hello");
    f.present();
    f.expectEmulatorShowsModel();
    EXPECT_FALSE(f.emulator.cursorVisible());
    for (int row : {1, 13, 25}) {
        for (int column : {1, 40, 80}) {
            EXPECT_EQ(f.emulator.foreground(row, column), ScreenPicture::Colour::palette(248));
            EXPECT_EQ(f.emulator.background(row, column), ScreenPicture::Colour::palette(16));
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

// Blanking a row's text, as the ticker's row is blanked after the sweeps,
// costs one erase to the row's end where erasing uses our colours.
TEST(TerminalRenderer, BlankingTheEndOfARowCostsAnEraseNotItsBlanks) {
    RendererFixture f("xterm-256color", 25);
    f.screen.moveCursor(22, 1);
    f.screen.printText("owyoucan?2enjoy486-66speed,witho");
    f.present();
    f.screen.moveCursor(22, 3);
    f.screen.printText(std::string(32, ' '));
    const std::string sent = f.present();
    EXPECT_LE(sent.size(), 12u) << "blanking 30 cells sent " << sent.size() << " bytes";
    f.expectEmulatorShowsModel();
    f.expectAllInOurColours();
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

// Between two pictures the ticker's text may slide by several cells, and a
// picture caught in the middle of an iteration holds the new text up to
// the sweep's write point and the older text after it. Where the terminal
// can shift a row, the picture costs fewer bytes than it has changed cells,
// which only shifts by as many cells can do (a write costs a byte a cell);
// where it cannot, no more than the changed span written out after one
// move. Either way the row comes out as the model's.
struct Slide {
    const char* name;
    const char* type;
    bool shifts;  // the type can delete or insert characters
    int by;       // cells the text slid left between pictures; negative: right
    int written;  // cells of the new text written from column 1 in each picture
};

std::ostream& operator<<(std::ostream& out, const Slide& slide) { return out << slide.name; }

class SlidingTickerRow : public testing::TestWithParam<Slide> {};

constexpr int tickerWindow = 36;

// What rewriting the changed span of the row costs: one absolute move to
// its first cell, then a byte for each of its cells.
std::size_t rewriteCost(const TerminalCapabilities& caps, int row, const std::string& before,
                        const std::string& after) {
    std::size_t first = 0;
    while (before[first] == after[first]) ++first;
    std::size_t last = after.size() - 1;
    while (before[last] == after[last]) --last;
    std::string move;
    caps.putWith(move, caps.cursorAddress, row - 1, static_cast<int>(first));
    return move.size() + last - first + 1;
}

TEST_P(SlidingTickerRow, IsShiftedByAsManyCellsAndShowsTheModel) {
    const Slide& slide = GetParam();
    RendererFixture f(slide.type, 25, TextScreen::width, Newlines::untold,
                      RendererFixture::Terminal::takenAtItsWord);
    const std::string memory =
        "Freeware - share it free!TURBOMORPH CHIP SPEED UPGRADER For more information, "
        "read the README.1ST";
    constexpr int row = 22;
    int start = slide.by > 0 ? 0 : 40;
    auto writeWindow = [&](int cells) {
        f.screen.moveCursor(row, 1);
        f.screen.printText(
            memory.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(cells)));
    };
    // The whole picture first, so that the first window leaves the cursor
    // on the ticker's row, as the sweep's pictures do.
    f.present();
    writeWindow(tickerWindow);
    f.present();
    for (int picture = 1; picture <= 6; ++picture) {
        const std::string before = f.modelRow(row);
        // The iteration the last picture caught ends, the next one starts.
        writeWindow(tickerWindow);
        start += slide.by;
        writeWindow(slide.written);
        const std::string after = f.modelRow(row);
        const std::size_t rewrite = rewriteCost(*f.caps, row, before, after);
        std::size_t changed = 0;
        for (std::size_t i = 0; i < after.size(); ++i) changed += before[i] != after[i] ? 1 : 0;
        const std::string sent = f.present();
        ASSERT_NO_FATAL_FAILURE(f.expectEmulatorShowsModel()) << "picture " << picture;
        if (slide.shifts) {
            EXPECT_LT(sent.size(), changed) << "picture " << picture;
        } else {
            EXPECT_LE(sent.size(), rewrite) << "picture " << picture;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, SlidingTickerRow,
    testing::Values(Slide{"Xterm2", "xterm-256color", true, 2, tickerWindow},
                    Slide{"Xterm3", "xterm-256color", true, 3, tickerWindow},
                    Slide{"XtermRight3", "xterm-256color", true, -3, tickerWindow},
                    Slide{"XtermMidIteration", "xterm-256color", true, 3, 20},
                    Slide{"Screen2", "screen", true, 2, tickerWindow},
                    Slide{"ScreenMidIteration", "screen", true, 3, 20},
                    Slide{"Linux3", "linux", true, 3, tickerWindow},
                    Slide{"SingleShifts2", "tmorph-single-shifts", true, 2, tickerWindow},
                    Slide{"SingleShiftsRight3", "tmorph-single-shifts", true, -3, tickerWindow},
                    Slide{"CountedShifts3", "tmorph-counted-shifts", true, 3, tickerWindow},
                    Slide{"NoMir3", "tmorph-no-mir", true, -3, tickerWindow},
                    Slide{"Vt100_3", "vt100", false, 3, tickerWindow},
                    Slide{"Vt100MidIteration", "vt100", false, 3, 20}),
    testkit::CaseName());

// Where the terminal erases in its default colours, every cell it blanks by
// clearing, scrolling or shifting must be painted black again.
class TerminalWithoutBackColourErase : public testing::TestWithParam<const char*> {};

TEST_P(TerminalWithoutBackColourErase, PaintsWhatTheTerminalBlanks) {
    RendererFixture f(GetParam(), 25);
    ASSERT_FALSE(f.caps->backColorErase);
    f.screen.moveCursor(3, 1);
    f.screen.printText("a few words on a cleared screen");
    f.present();
    f.expectAllInOurColours();

    f.fillWindow();
    f.present();
    f.screen.moveCursor(24, 1);
    f.screen.printLine("");
    f.screen.printLine("");
    f.present();
    f.expectEmulatorShowsModel();
    f.expectAllInOurColours();

    const std::string memory = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (std::size_t start = 0; start < 6; ++start) {
        f.screen.moveCursor(22, 1);
        f.screen.printText(memory.substr(start, 30));
        f.present();
        f.expectEmulatorShowsModel();
        f.expectAllInOurColours();
    }
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalWithoutBackColourErase,
                         testing::Values("screen", "tmux-256color"),
                         [](const testing::TestParamInfo<const char*>& testInfo) {
                             std::string name = testInfo.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Without colours the cleared screen already shows the show's colours: the
// blanks it holds are not painted again.
class TerminalWithoutColours : public testing::TestWithParam<const char*> {};

TEST_P(TerminalWithoutColours, PaintsNoBlanksOverClearedCells) {
    RendererFixture f(GetParam(), 24);
    ASSERT_LT(f.caps->colors, 8);
    f.screen.moveCursor(2, 1);
    f.screen.printText("Reading ROM...");
    const std::string first = f.present();
    EXPECT_EQ(std::count(first.begin(), first.end(), ' '), 1) << "the blank between the words";
    f.screen.moveCursor(24, 1);
    f.screen.printLine("");
    const std::string scroll = f.present();
    EXPECT_EQ(std::count(scroll.begin(), scroll.end(), ' '), 0);
    f.expectEmulatorShowsModel(24);
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalWithoutColours,
                         testing::Values("vt100", "vt220", "xterm-mono"),
                         [](const testing::TestParamInfo<const char*>& testInfo) {
                             std::string name = testInfo.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The moves the renderer has besides absolute addressing, each where it is
// the cheapest: the bytes counted as they reach the terminal, line feeds
// turned into CR LF where the line discipline does so.
struct ShortMove {
    const char* name;
    Newlines newlines;
    std::function<void(TextScreen&)> before;  // presented first
    std::function<void(TextScreen&)> change;
    std::size_t mostBytes;
};

std::ostream& operator<<(std::ostream& out, const ShortMove& move) { return out << move.name; }

class TerminalRendererMoves : public testing::TestWithParam<ShortMove> {};

TEST_P(TerminalRendererMoves, CostNoMoreThanTheShortestForm) {
    const ShortMove& move = GetParam();
    RendererFixture f("xterm-256color", 25, TextScreen::width, move.newlines);
    f.fillWindow();
    f.present();
    move.before(f.screen);
    f.present();
    move.change(f.screen);
    const std::string sent = f.present();
    EXPECT_LE(sent.size(), move.mostBytes) << "sent " << sent.size() << " bytes";
    f.expectEmulatorShowsModel();
}

void writeAt(TextScreen& screen, int row, int column, std::string_view text) {
    screen.moveCursor(row, column);
    screen.printText(text);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, TerminalRendererMoves,
    testing::Values(
        // CR LF and the glyph; the cursor waits at the right margin.
        ShortMove{"NextRowAfterTheLastColumn", Newlines::asWritten,
                  [](TextScreen& s) { writeAt(s, 15, 1, rowOf('x')); },
                  [](TextScreen& s) { writeAt(s, 16, 1, "y"); }, 3},
        // A line feed alone: the terminal adds the carriage return.
        ShortMove{"NextRowAfterTheLastColumnWithCarriageReturnAdded", Newlines::withCarriageReturn,
                  [](TextScreen& s) { writeAt(s, 15, 1, rowOf('x')); },
                  [](TextScreen& s) { writeAt(s, 16, 1, "y"); }, 3},
        ShortMove{"NextRowStartWithCarriageReturnAdded", Newlines::withCarriageReturn,
                  [](TextScreen& s) { writeAt(s, 10, 1, "xxxxxxxxxx"); },
                  [](TextScreen& s) { writeAt(s, 11, 1, "y"); }, 3},
        // One row up: cuu1, three bytes.
        ShortMove{"OneRowUp", Newlines::untold, [](TextScreen& s) { writeAt(s, 10, 30, "xx"); },
                  [](TextScreen& s) { writeAt(s, 9, 32, "y"); }, 4},
        ShortMove{"OneRowUpFromTheLastColumn", Newlines::untold,
                  [](TextScreen& s) { writeAt(s, 10, 75, "xxxxxx"); },
                  [](TextScreen& s) { writeAt(s, 9, 1, "y"); }, 5},
        // One row down in the same column: a line feed that keeps it.
        ShortMove{"OneRowDown", Newlines::asWritten,
                  [](TextScreen& s) { writeAt(s, 10, 30, "xx"); },
                  [](TextScreen& s) { writeAt(s, 11, 32, "y"); }, 2},
        // Two rows down in the same column: two line feeds where they go
        // out as written, the counted move where each becomes CR LF (and
        // the column would need writing again).
        ShortMove{"TwoRowsDownAsWritten", Newlines::asWritten,
                  [](TextScreen& s) { writeAt(s, 10, 1, "x"); },
                  [](TextScreen& s) { writeAt(s, 12, 2, "y"); }, 3},
        ShortMove{"TwoRowsDownWithCarriageReturnAdded", Newlines::withCarriageReturn,
                  [](TextScreen& s) { writeAt(s, 10, 1, "x"); },
                  [](TextScreen& s) { writeAt(s, 12, 2, "y"); }, 5},
        // Three rows scrolled: three line feeds, or the counted scroll
        // where they would each become CR LF; then back to column 1.
        ShortMove{"ThreeRowsScrolledAsWritten", Newlines::asWritten,
                  [](TextScreen& s) { writeAt(s, 24, 1, "x"); },
                  [](TextScreen& s) {
                      for (int i = 0; i < 3; ++i) s.printLine("");
                      s.printText("y");
                  },
                  5},
        ShortMove{"ThreeRowsScrolledWithCarriageReturnAdded", Newlines::withCarriageReturn,
                  [](TextScreen& s) { writeAt(s, 24, 1, "x"); },
                  [](TextScreen& s) {
                      for (int i = 0; i < 3; ++i) s.printLine("");
                      s.printText("y");
                  },
                  6},
        // From anywhere on the window's last row, the line feed that
        // scrolls also returns the carriage.
        ShortMove{"ScrollFromTheBottomRow", Newlines::withCarriageReturn,
                  [](TextScreen& s) { writeAt(s, 24, 1, "xxxx"); },
                  [](TextScreen& s) {
                      s.moveCursor(24, 5);
                      s.printLine("");
                      s.printText("y");
                  },
                  3}),
    testkit::CaseName());

// Where the terminal cannot hide the cursor, it stays where drawing left it
// while the model hides it, and goes to the model's cursor once shown.
TEST(TerminalRenderer, TerminalWithoutCursorHidingLeavesTheHiddenCursorWhereDrawingEnded) {
    RendererFixture f("vt100", 24);
    ASSERT_EQ(f.caps->cursorInvisible, nullptr);
    f.screen.printText("Processor type :");
    f.screen.moveCursor(12, 30);
    f.present();
    f.expectEmulatorShowsModel(24);
    EXPECT_EQ(f.emulator.cursorRow(), 1);
    EXPECT_EQ(f.emulator.cursorColumn(), 17);
    f.screen.finish();
    f.present();
    EXPECT_EQ(f.emulator.cursorRow(), 12);
    EXPECT_EQ(f.emulator.cursorColumn(), 30);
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
        EXPECT_EQ(f.emulator.background(23, column), f.colours.background);
        for (int row : {24, 25}) {
            EXPECT_EQ(f.emulator.foreground(row, column), ScreenPicture::Colour::terminalDefault());
            EXPECT_EQ(f.emulator.background(row, column), ScreenPicture::Colour::terminalDefault());
        }
    }
}

// Given back in the middle of the show, with the cursor hidden, the
// terminal gets it shown once.
TEST(TerminalRenderer, RestoreInTheMiddleOfTheShowShowsTheHiddenCursorOnce) {
    RendererFixture f("xterm-256color", 25);
    f.fillWindow();
    f.present();
    ASSERT_FALSE(f.emulator.cursorVisible());
    const std::string out = f.restore();
    EXPECT_EQ(occurrences(out, f.caps->cursorNormal), 1u);
    EXPECT_TRUE(f.emulator.cursorVisible());
}

// A sweep may leave the terminal inserting what it is sent; every way out
// gives it back writing over the cells instead.
enum class WayOut { restore, emergencyRestore };

class GivenBackInTheMiddleOfASweep
    : public testing::TestWithParam<std::tuple<const char*, WayOut>> {};

TEST_P(GivenBackInTheMiddleOfASweep, TheTerminalWritesOverItsCellsAgain) {
    const auto [type, wayOut] = GetParam();
    RendererFixture f(type, 25);
    const std::string memory = "enjoy486-66speed,without paying extra money";
    for (std::size_t start : {2, 1, 0}) {
        f.screen.moveCursor(22, 1);
        f.screen.printText(memory.substr(start, 30));
        f.present();
    }
    ASSERT_NO_FATAL_FAILURE(f.expectEmulatorShowsModel());
    if (wayOut == WayOut::restore) {
        f.restore();
    } else {
        f.emulator.feed(f.renderer->emergencyRestore());
    }
    f.emulator.feed("\033[22;1Hxy");
    EXPECT_EQ(f.emulator.rowText(22).substr(0, 30), "xy" + memory.substr(2, 28));
}

INSTANTIATE_TEST_SUITE_P(Types, GivenBackInTheMiddleOfASweep,
                         testing::Combine(testing::Values("xterm-256color", "screen", "linux"),
                                          testing::Values(WayOut::restore,
                                                          WayOut::emergencyRestore)));

// Where the entry declares synchronized output, a picture is one update; a
// signal may cut its write short after the update began, and the terminal
// would show nothing more until it ends. Every way out ends it first.
class PictureCutShort : public testing::TestWithParam<WayOut> {};

TEST_P(PictureCutShort, IsGivenBackWithNoUpdateLeftOpen) {
    RendererFixture f("tmorph-sync", 25);
    std::string begins;
    std::string ends;
    f.caps->putWith(begins, f.caps->synchronizedOutput, 1);
    f.caps->putWith(ends, f.caps->synchronizedOutput, 2);
    f.fillWindow();
    std::string picture;
    f.renderer->present(f.screen, picture);
    ASSERT_TRUE(picture.starts_with(begins) && picture.ends_with(ends));
    std::string sent = picture.substr(0, picture.size() / 2);
    if (GetParam() == WayOut::restore) {
        f.renderer->restore(f.screen, sent);
    } else {
        sent += f.renderer->emergencyRestore();
    }
    const std::size_t lastBegin = sent.rfind(begins);
    const std::size_t lastEnd = sent.rfind(ends);
    EXPECT_TRUE(lastEnd != std::string::npos && lastEnd > lastBegin)
        << testing::PrintToString(sent);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, PictureCutShort,
                         testing::Values(WayOut::restore, WayOut::emergencyRestore),
                         [](const testing::TestParamInfo<WayOut>& testInfo) {
                             return testInfo.param == WayOut::restore ? "Restore"
                                                                      : "EmergencyRestore";
                         });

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
        EXPECT_EQ(f.emulator.background(row, 1), f.colours.background) << row;
    }
}

// Sweeps of the ticker's row both ways, with a scroll of the window in the
// middle, on terminals that take their entry at its word: whatever the
// renderer does in insert mode, and however it shifts, the picture must
// come out as the model's.
struct Sweep {
    const char* type;
    int step;  // 1: the text moves left, as in the RAM sweep; -1: right

    friend std::ostream& operator<<(std::ostream& out, const Sweep& sweep) {
        return out << sweep.type << (sweep.step > 0 ? " left" : " right");
    }
};

class SweepOnATerminalTakenAtItsWord : public testing::TestWithParam<Sweep> {};

TEST_P(SweepOnATerminalTakenAtItsWord, ShowsTheModelsRow) {
    const Sweep& sweep = GetParam();
    RendererFixture f(sweep.type, 25, TextScreen::width, Newlines::untold,
                      RendererFixture::Terminal::takenAtItsWord);
    const std::string memory = "owyoucan?2enjoy486-66speed,without paying extra money";
    int start = sweep.step > 0 ? 0 : 12;
    for (int iteration = 1; iteration <= 12; ++iteration) {
        f.screen.moveCursor(22, 1);
        f.screen.printText(memory.substr(static_cast<std::size_t>(start), 32));
        f.present();
        ASSERT_NO_FATAL_FAILURE(f.expectEmulatorShowsModel()) << "iteration " << iteration;
        if (iteration == 6) {
            // A scroll between two iterations, as when the show writes a line.
            f.screen.moveCursor(24, 1);
            f.screen.printLine("");
            f.present();
            ASSERT_NO_FATAL_FAILURE(f.expectEmulatorShowsModel()) << "after the scroll";
        }
        start += sweep.step;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, SweepOnATerminalTakenAtItsWord,
                         testing::Values(Sweep{"xterm-256color", 1}, Sweep{"xterm-256color", -1},
                                         Sweep{"tmorph-no-mir", 1}, Sweep{"tmorph-no-mir", -1},
                                         Sweep{"tmorph-counted-shifts", 1},
                                         Sweep{"tmorph-counted-shifts", -1}, Sweep{"screen", -1},
                                         Sweep{"linux", -1}),
                         [](const testing::TestParamInfo<Sweep>& testInfo) {
                             std::string name = testInfo.param.type;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name + (testInfo.param.step > 0 ? "_left" : "_right");
                         });

// On a terminal larger than the picture, every cell outside it keeps the
// terminal's own colours, and every cell of the picture is in the show's,
// whatever the picture does: its first draw, a scroll, rows shifted (the
// ticker's by a cell and by several, a row whose text reaches the picture's
// edge), a row's end blanked; and at the end, where the rows from 24 down
// go back to the terminal's colours too.
struct Window {
    const char* name;
    const char* type;
    int rows;
    int columns;
    EmulatedScreen::Erase erase;

    friend std::ostream& operator<<(std::ostream& out, const Window& window) {
        return out << window.name;
    }
};

class WindowAroundThePicture : public testing::TestWithParam<Window> {};

TEST_P(WindowAroundThePicture, KeepsItsOwnColoursOutsideAndThePicturesInside) {
    const Window& window = GetParam();
    RendererFixture f(window.type, window.rows, window.columns, Newlines::untold,
                      RendererFixture::Terminal::asEmulated, window.erase);
    const auto presentAndCheck = [&f](const std::string& when) {
        f.present();
        SCOPED_TRACE(when);
        ASSERT_NO_FATAL_FAILURE(f.expectEmulatorShowsModel());
        ASSERT_NO_FATAL_FAILURE(f.expectAllInOurColours());
        ASSERT_NO_FATAL_FAILURE(f.expectTheRestOfTheWindowUntouched());
    };
    f.screen.printLine("Reading ROM...");
    ASSERT_NO_FATAL_FAILURE(presentAndCheck("the first picture"));
    f.fillWindow();
    ASSERT_NO_FATAL_FAILURE(presentAndCheck("the window filled"));
    f.screen.moveCursor(24, 1);
    for (int line = 0; line < 3; ++line) f.screen.printLine("");
    ASSERT_NO_FATAL_FAILURE(presentAndCheck("three rows scrolled in"));

    const std::string memory =
        "Freeware - share it free!TURBOMORPH CHIP SPEED UPGRADER For more information, read the "
        "README.1ST and enjoy 486-66 speed, without paying extra money.";
    const auto slide = [&](int row, int cells, int from, int to, int by) {
        for (int start = from; start != to; start += by) {
            f.screen.moveCursor(row, 1);
            f.screen.printText(
                memory.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(cells)));
            ASSERT_NO_FATAL_FAILURE(
                presentAndCheck("row " + std::to_string(row) + " from " + std::to_string(start)));
        }
    };
    ASSERT_NO_FATAL_FAILURE(slide(22, 32, 0, 8, 1));
    ASSERT_NO_FATAL_FAILURE(slide(22, 32, 8, 0, -1));
    ASSERT_NO_FATAL_FAILURE(slide(22, 36, 0, 24, 3));
    ASSERT_NO_FATAL_FAILURE(slide(10, TextScreen::width, 0, 12, 2));
    ASSERT_NO_FATAL_FAILURE(slide(10, TextScreen::width, 12, 0, -2));
    f.screen.moveCursor(22, 3);
    f.screen.printText(std::string(34, ' '));
    ASSERT_NO_FATAL_FAILURE(presentAndCheck("row 22 blanked from column 3"));

    f.screen.moveCursor(24, 1);
    f.screen.printLine("");
    f.screen.finish();
    f.present();
    f.restore();
    EXPECT_EQ(testkit::ShowEnding::colourFaultsIn(f.emulator.picture(), f.colours), "");
}

constexpr auto inCurrentColours = EmulatedScreen::Erase::inCurrentColours;
constexpr auto inDefaultColours = EmulatedScreen::Erase::inDefaultColours;
constexpr auto scrollingInDefaultColours = EmulatedScreen::Erase::scrollingInDefaultColours;

INSTANTIATE_TEST_SUITE_P(
    Terminals, WindowAroundThePicture,
    testing::Values(Window{"Xterm132x50", "xterm-256color", 50, 132, inCurrentColours},
                    Window{"Xterm80x50", "xterm-256color", 50, 80, inCurrentColours},
                    Window{"Xterm132x25", "xterm-256color", 25, 132, inCurrentColours},
                    Window{"XtermWithoutEch132x50", "tmorph-no-ech", 50, 132, inCurrentColours},
                    Window{"XtermScrollingInDefaultColours", "xterm-256color", 50, 132,
                           scrollingInDefaultColours},
                    // Its entry has no back-colour erase, as kitty's has none; and as
                    // kitty, it erases in the current colours but scrolls in its own.
                    Window{"NoBceScrollingInDefaultColours", "tmorph-no-bce", 50, 132,
                           scrollingInDefaultColours},
                    Window{"NoBce132x50", "tmorph-no-bce", 50, 132, inDefaultColours},
                    Window{"Screen132x50", "screen", 50, 132, inDefaultColours},
                    Window{"Linux100x30", "linux", 30, 100, inCurrentColours},
                    Window{"Direct132x50", "tmorph-direct", 50, 132, inCurrentColours},
                    Window{"Vt100_132x40", "vt100", 40, 132, inDefaultColours}),
    testkit::CaseName());

// Without an erase to the row's end, a row's end is blanked by writing
// blanks.
TEST(TerminalRenderer, WithoutAnEraseToTheRowsEndBlanksAreWritten) {
    RendererFixture f("tmorph-no-el", 25);
    ASSERT_EQ(f.caps->clearToLineEnd, nullptr);
    f.screen.moveCursor(22, 1);
    f.screen.printText("owyoucan?2enjoy486-66speed,witho");
    f.present();
    f.screen.moveCursor(22, 3);
    f.screen.printText(std::string(32, ' '));
    f.present();
    f.expectEmulatorShowsModel();
    f.expectAllInOurColours();
}

// Three cells to blank cost three blanks or the three bytes of the erase:
// the blanks, which leave the cursor where the next change below needs it
// (a line feed, and the glyph). After an erase it would take three bytes
// more to get there.
TEST(TerminalRenderer, BlanksRatherThanAnEraseOfTheSameCost) {
    RendererFixture f("xterm-256color", 25, TextScreen::width, Newlines::asWritten);
    ASSERT_STREQ(f.caps->clearToLineEnd, "\x1b[K");
    f.fillWindow();
    writeAt(f.screen, 10, 10, std::string(71, ' '));
    writeAt(f.screen, 10, 10, "xyz");
    f.present();
    writeAt(f.screen, 10, 9, "w");  // leaves the cursor in column 10
    f.present();
    writeAt(f.screen, 10, 10, "   ");
    writeAt(f.screen, 11, 13, "Q");
    const std::string sent = f.present();
    EXPECT_EQ(sent, "   \nQ");
    f.expectEmulatorShowsModel();
}

// The end of the show on terminals of 24 and more rows: the blank rows from
// row 24 down in the terminal's own colours, the last included, by one
// erase to the screen's end or, without it, one erase per row; the rows
// above in the show's; the cursor where the show left it on row 24,
// whatever its column.
struct Ending {
    const char* type;
    int rows;
    int cursorColumn;

    friend std::ostream& operator<<(std::ostream& out, const Ending& ending) {
        return out << ending.type << ", " << ending.rows << " rows, cursor in column "
                   << ending.cursorColumn;
    }
};

class EndOfTheShow : public testing::TestWithParam<Ending> {};

TEST_P(EndOfTheShow, LeavesTheBlankRowsInTheTerminalsColoursAndTheCursorInPlace) {
    const Ending& ending = GetParam();
    RendererFixture f(ending.type, ending.rows);
    f.fillWindow();
    f.screen.moveCursor(24, 1);
    f.screen.printLine("");  // row 24 scrolled in blank
    f.screen.moveCursor(24, ending.cursorColumn);
    f.present();
    f.screen.finish();
    f.present();
    f.restore();
    for (int column = 1; column <= TextScreen::width; ++column) {
        ASSERT_EQ(f.emulator.background(23, column), f.colours.background)
            << "row 23, column " << column << "\n"
            << f.emulator.dump();
        for (int row = 24; row <= ending.rows; ++row) {
            ASSERT_EQ(f.emulator.background(row, column), ScreenPicture::Colour::terminalDefault())
                << "row " << row << ", column " << column << "\n"
                << f.emulator.dump();
            ASSERT_EQ(f.emulator.foreground(row, column), ScreenPicture::Colour::terminalDefault())
                << "row " << row << ", column " << column;
        }
    }
    ASSERT_NO_FATAL_FAILURE(f.expectEmulatorShowsModel(23));
    EXPECT_TRUE(f.emulator.cursorVisible());
    EXPECT_EQ(f.emulator.cursorRow(), 24);
    EXPECT_EQ(f.emulator.cursorColumn(), ending.cursorColumn);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, EndOfTheShow,
    testing::Values(Ending{"xterm-256color", 24, 1}, Ending{"xterm-256color", 25, 1},
                    Ending{"xterm-256color", 25, 5}, Ending{"xterm-256color", 30, 5},
                    Ending{"tmorph-el-only", 24, 5}, Ending{"tmorph-el-only", 25, 1},
                    Ending{"tmorph-el-only", 25, 5}, Ending{"tmorph-el-only", 30, 5}),
    [](const testing::TestParamInfo<Ending>& testInfo) {
        std::string name = testInfo.param.type;
        std::replace(name.begin(), name.end(), '-', '_');
        return name + "_" + std::to_string(testInfo.param.rows) + "_rows_column_" +
               std::to_string(testInfo.param.cursorColumn);
    });

}  // namespace
}  // namespace tmorph
