// The show as a user sees it: the program runs on a pseudo-terminal and its
// output goes through a terminal emulator, whose cells, cursor and cursor
// visibility are what these tests look at.

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal/PictureColours.h"
#include "testkit/CaseName.h"
#include "testkit/ProgramPaths.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowColours.h"
#include "testkit/ShowSession.h"
#include "testkit/TemporaryDirectory.h"
#include "testkit/TerminalPeer.h"

namespace tmorph::testkit {
namespace {

using Size = PseudoTerminal::Size;
using Stepping = PseudoTerminal::Stepping;

constexpr Size standardSize{25, 80};
constexpr int pictureWidth = 80;
constexpr int processorTypePause = 9;  // the ninth pause, after "Processor type :"

const std::vector<long> pauseCounts = {4000, 8000, 4000, 4000, 9000, 9000,
                                       9000, 9000, 9000, 9000, 9000};

std::string padded(std::string_view text, int width = pictureWidth) {
    std::string row(text);
    row.resize(static_cast<std::size_t>(width), ' ');
    return row;
}

ProgramLaunch steppedShow(std::string term = "xterm-256color") {
    ProgramLaunch launch = ProgramLaunch::of(paths::steppedProgram);
    launch.term = std::move(term);
    return launch;
}

bool pictureContains(const ScreenPicture& picture, std::string_view text) {
    for (int row = 1; row <= picture.rows(); ++row) {
        if (picture.rowText(row).find(text) != std::string::npos) return true;
    }
    return false;
}

// The show's 80 by 25 cells (as many rows as the terminal has) in its light
// grey on black, blanks included: on xterm-256color entries 248 on 16 of the
// palette.
::testing::AssertionResult isLightGreyOnBlack(const ScreenPicture& picture) {
    const ShowColours colours = ShowColours::at(PictureColours::Depth::fixedPalette);
    const int rows = std::min(picture.rows(), 25);
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= pictureWidth; ++column) {
            const ScreenPicture::Cell& cell = picture.cell(row, column);
            if (!colours.hold(cell)) {
                return ::testing::AssertionFailure()
                       << "row " << row << ", column " << column << " is " << cell.foreground
                       << " on " << cell.background << "\n"
                       << picture.dump();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(ShowOnTerminal, PausesComeInTheScriptsOrderWithTheCursorHiddenOnGreyAndBlack) {
    ShowSession session(steppedShow(), standardSize);
    std::vector<long> counts;
    while (const std::optional<ShowSession::Stop> stop = session.stepToNextPause()) {
        counts.push_back(stop->count);
        EXPECT_FALSE(stop->picture.cursorVisible)
            << "cursor visible at pause " << counts.size() << "\n"
            << stop->picture;
        EXPECT_TRUE(isLightGreyOnBlack(stop->picture)) << "at pause " << counts.size();
    }
    EXPECT_EQ(counts, pauseCounts);
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(0));
}

struct CursorCase {
    const char* term;
    bool visible;  // the terminal cannot hide it

    friend std::ostream& operator<<(std::ostream& out, const CursorCase& c) {
        return out << c.term;
    }
};

class ProcessorTypePause : public ::testing::TestWithParam<CursorCase> {};

// During this pause a terminal that cannot hide the cursor shows it just
// after the colon, where the next text goes.
TEST_P(ProcessorTypePause, ShowsTheTextWithNothingBehindIt) {
    ShowSession session(steppedShow(GetParam().term), standardSize);
    for (int pause = 1; pause < processorTypePause; ++pause) {
        ASSERT_TRUE(session.stepToNextPause()) << "the show ended after " << pause - 1 << " pauses";
    }
    ASSERT_EQ(session.awaitPause(), 9000);
    const ScreenPicture picture = session.screen().picture();
    EXPECT_EQ(picture.rowText(24), padded("Processor type :")) << picture;
    EXPECT_EQ(picture.cursorVisible, GetParam().visible) << picture;
    if (GetParam().visible) {
        EXPECT_EQ(picture.cursorRow, 24) << picture;
        EXPECT_EQ(picture.cursorColumn, 17) << picture;
    }
    session.resume();
    EXPECT_EQ(session.runToEnd(), WaitStatus::exited(0));
}

INSTANTIATE_TEST_SUITE_P(Terminals, ProcessorTypePause,
                         ::testing::Values(CursorCase{"xterm-256color", false},
                                           CursorCase{"vt100", true}),
                         [](const ::testing::TestParamInfo<CursorCase>& test) {
                             std::string name = test.param.term;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

struct TerminalCase {
    const char* name;
    Size size;
    const char* term;
    PictureColours::Depth colours;

    friend std::ostream& operator<<(std::ostream& out, const TerminalCase& c) {
        return out << c.name;
    }
};

class FinalPicture : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(FinalPicture, ShowsTheLastLinesWithTheCursorBackAtRow24) {
    const TerminalCase& terminal = GetParam();
    ShowSession session(steppedShow(terminal.term), terminal.size, Stepping::off);
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(0));
    const ScreenPicture picture = session.screen().picture();
    EXPECT_TRUE(showsFinalPicture(picture));
    EXPECT_TRUE(showsFinalColours(picture, ShowColours::at(terminal.colours)));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, FinalPicture,
    ::testing::Values(
        TerminalCase{
            "xterm_80x25", {25, 80}, "xterm-256color", PictureColours::Depth::fixedPalette},
        TerminalCase{
            "xterm_80x24", {24, 80}, "xterm-256color", PictureColours::Depth::fixedPalette},
        TerminalCase{
            "xterm_100x30", {30, 100}, "xterm-256color", PictureColours::Depth::fixedPalette},
        // No background colour erase, 8 colours.
        TerminalCase{"screen_80x25", {25, 80}, "screen", PictureColours::Depth::basic},
        // No colours, a cursor that cannot be hidden, padding in sgr0.
        TerminalCase{"vt100_80x25", {25, 80}, "vt100", PictureColours::Depth::none},
        // cnorm also resets the cursor shape.
        TerminalCase{"linux_80x25", {25, 80}, "linux", PictureColours::Depth::basic}),
    CaseName{});

struct RefusalCase {
    const char* name;
    Size size;
    const char* term;
    const char* named;  // what the message must name

    friend std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
        return out << c.name;
    }
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, EndsWithStatus1AndOneLineOnStandardErrorWithoutDrawing) {
    const RefusalCase& terminal = GetParam();
    const TemporaryDirectory directory;
    ProgramLaunch launch = steppedShow(terminal.term);
    launch.standardErrorFile = directory.file("stderr").string();
    ShowSession session(launch, terminal.size, Stepping::off);

    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(1));
    const std::string errors = TemporaryDirectory::read(launch.standardErrorFile);
    EXPECT_TRUE(errors.ends_with('\n') && errors.find('\n') == errors.size() - 1)
        << "not one line: \"" << errors << "\"";
    EXPECT_NE(errors.find(terminal.named), std::string::npos) << errors;
    const bool controlFree =
        std::all_of(errors.begin(), errors.end() - 1, [](char c) { return c >= ' ' && c != 0x7f; });
    EXPECT_TRUE(controlFree) << "a control character in \"" << errors << "\"";
    EXPECT_EQ(session.terminal().outputBytes(), 0u) << session.screen().dump();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, Refusal,
    ::testing::Values(RefusalCase{"TooNarrow", {25, 79}, "xterm-256color", "79x25"},
                      RefusalCase{"TooShort", {23, 80}, "xterm-256color", "80x23"},
                      RefusalCase{"NoCursorAddressing", {25, 80}, "dumb", "80x25"},
                      RefusalCase{"NoTerminalType", {25, 80}, "", "80x25"},
                      // TERM is shown, but it must neither colour the terminal
                      // nor ring its bell.
                      RefusalCase{"TerminalTypeWithControlCharacters",
                                  {25, 80},
                                  "\x1b[31mred\a\x7f",
                                  "TERM=\\e[31mred\\a\\x7f"}),
    CaseName{});

struct BreakKey {
    const char* name;
    const char* bytes;

    friend std::ostream& operator<<(std::ostream& out, const BreakKey& key) {
        return out << key.name;
    }
};

class BreakKeys : public ::testing::TestWithParam<BreakKey> {};

TEST_P(BreakKeys, PressedAtEveryPauseChangeNothing) {
    ShowSession session(steppedShow(), standardSize);
    std::optional<TerminalPeer> peer;  // opened once the show has its terminal
    int pauses = 0;
    while (session.awaitPause()) {
        ++pauses;
        if (!peer) peer.emplace(session.terminal().pid());
        // Enter after the key shows when the key has been taken in: before
        // the pause is over, so its signal reaches the show, not its end.
        session.terminal().sendKeys(GetParam().bytes);
        session.terminal().sendKeys("\r");
        ASSERT_TRUE(peer->awaitQueuedInput(pauses)) << "the keys never reached the terminal";
        session.resume();
    }
    EXPECT_EQ(pauses, static_cast<int>(pauseCounts.size()));
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(0));
    EXPECT_TRUE(showsFinalPicture(session.screen().picture()));
}

INSTANTIATE_TEST_SUITE_P(Keys, BreakKeys,
                         ::testing::Values(BreakKey{"CtrlC", "\x03"},
                                           BreakKey{"CtrlBackslash", "\x1c"}),
                         CaseName{});

// A shell stands in for whatever runs after the show: it notes the terminal
// modes before and after, the show's exit status and the line that is left
// to read once the show has ended. The break keys are ignored by the shell
// itself, so that the one typed in the middle tests only whether it throws
// the typed line away.
constexpr const char* typeAheadWrapper =
    "trap '' INT QUIT\n"
    "before=$(stty -g)\n"
    "\"$0\"\n"
    "status=$?\n"
    "after=$(stty -g)\n"
    "modes=$(stty -a)\n"
    "IFS= read -r line\n"
    "printf '%s\\n%s\\n%s\\n%s\\n%s\\n' \"$status\" \"$line\" \"$before\" \"$after\" \"$modes\" > "
    "\"$1\"\n";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(ShowOnTerminal, KeysTypedDuringTheShowAreNotEchoedAndStayToBeRead) {
    const TemporaryDirectory directory;
    const std::string report = directory.file("after-the-show").string();
    ShowSession session(
        ProgramLaunch::shellScript(typeAheadWrapper, paths::steppedProgram, {report}),
        standardSize);

    ASSERT_TRUE(session.awaitPause());
    session.terminal().sendKeys("abc");
    session.resume();
    ASSERT_TRUE(session.awaitPause());
    EXPECT_FALSE(pictureContains(session.screen().picture(), "abc")) << session.screen().dump();
    session.terminal().sendKeys("\x03");
    session.resume();
    ASSERT_TRUE(session.awaitPause());
    session.terminal().sendKeys("\r");  // Enter
    {
        const TerminalPeer peer(session.terminal().pid());
        ASSERT_TRUE(peer.awaitQueuedInput(4)) << "the typed line never reached the terminal";
    }
    EXPECT_EQ(session.runToEnd(), WaitStatus::exited(0));

    const ScreenPicture picture = session.screen().picture();
    EXPECT_TRUE(showsFinalPicture(picture));
    EXPECT_FALSE(pictureContains(picture, "abc")) << picture;

    const std::vector<std::string> lines = linesOf(TemporaryDirectory::read(report));
    ASSERT_GE(lines.size(), 5u) << "the wrapper's report is incomplete";
    EXPECT_EQ(lines[0], "0") << "the show's exit status";
    EXPECT_EQ(lines[1], "abc") << "the line typed during the show";
    EXPECT_EQ(lines[2], lines[3]) << "terminal modes before and after the show differ";
    std::string modes;  // stty -a, all its lines
    for (std::size_t i = 4; i < lines.size(); ++i) modes += " " + lines[i] + " ";
    EXPECT_NE(modes.find(" echo "), std::string::npos) << "echo is off after the show:" << modes;
}

// The program as shipped, at its own pace.
TEST(ShowOnTerminal, ShippedProgramRunsTheWholeShowAtItsPace) {
    ShowSession session(ProgramLaunch::of(paths::shippedProgram), standardSize, Stepping::off);
    EXPECT_EQ(session.waitForExit(std::chrono::seconds(120)), WaitStatus::exited(0));
    const ScreenPicture picture = session.screen().picture();
    EXPECT_TRUE(showsFinalPicture(picture));
    EXPECT_TRUE(showsFinalColours(picture, ShowColours::at(PictureColours::Depth::fixedPalette)));
}

}  // namespace
}  // namespace tmorph::testkit
