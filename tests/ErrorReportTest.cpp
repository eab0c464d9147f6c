// The run-time error report, the key prompt and the exit status, seen through
// a show that fails on purpose (testkit/stepped/FailingShowMain.cpp).
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <regex>
#include <string>

#include "testkit/GivenBackChecks.h"
#include "testkit/ProcessProbe.h"
#include "testkit/ProgramLaunch.h"
#include "testkit/ProgramPaths.h"
#include "testkit/RedirectedRun.h"
#include "testkit/ShowSession.h"
#include "testkit/TemporaryDirectory.h"
#include "testkit/TerminalPeer.h"
#include "testkit/WaitStatus.h"

namespace tmorph {
namespace {

using namespace testkit;
using Stepping = PseudoTerminal::Stepping;

constexpr PseudoTerminal::Size standardSize{25, 80};
// The module name "tmorph    " shows eight characters from its third on.
const std::regex reportLine(
    "Illegal function call in module orph     at address [0-9A-F]{4}:[0-9A-F]{4}");
const std::string prompt = "Hit any key to return to system";

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The report and prompt stand at the cursor: below "Processor type :" on
// row 2 come the report's line end, the report on row 3, the prompt's line
// end and the prompt on row 5.
void expectReportOnScreen(const ScreenPicture& picture, bool withPrompt) {
    EXPECT_EQ(trimmed(picture.rowText(1)), "Reading ROM...") << picture;
    EXPECT_EQ(trimmed(picture.rowText(2)), "Processor type :") << picture;
    EXPECT_TRUE(std::regex_match(trimmed(picture.rowText(3)), reportLine)) << picture;
    EXPECT_TRUE(picture.rowBlank(4)) << picture;
    EXPECT_EQ(trimmed(picture.rowText(5)), withPrompt ? prompt : "") << picture;
}

// The program waits for its key once it sleeps waiting for input with the
// prompt on the screen: it writes the prompt, discards what was typed
// before, and only then waits, so that a key typed now is the one it reads.
// (Before the prompt it may sleep at its pause, but with no prompt shown.)
// The program is the only child of the shell that runs it.
bool awaitReadingAKey(ShowSession& session) {
    const pid_t shell = session.terminal().pid();
    return ProcessProbe::await([&] {
        const std::optional<pid_t> program = ProcessProbe(shell).onlyChild();
        if (!program || !ProcessProbe(*program).waitsForInput()) return false;
        session.refresh();
        return trimmed(session.screen().picture().rowText(5)) == prompt;
    });
}

TEST(ErrorReport, OnTheTerminalPromptsForOneKeyAndDiscardsWhatWasTypedBefore) {
    const TemporaryDirectory directory;
    const std::string after = directory.file("after").string();
    // After the program: its status, then the next line typed at the terminal.
    const std::string wrapper =
        "\"$0\"; echo $? > \"$1\"; IFS= read -r line; echo \"$line\" >> \"$1\"";
    ShowSession session(ProgramLaunch::shellScript(wrapper, paths::failingShow, {after}),
                        standardSize);
    ASSERT_TRUE(session.awaitPause());
    session.terminal().sendKeys("typed ahead\r");
    {
        const TerminalPeer peer(session.terminal().pid());
        ASSERT_TRUE(peer.awaitQueuedInput(12)) << "the typed line never reached the terminal";
    }
    session.resume();
    ASSERT_TRUE(awaitReadingAKey(session)) << "the program never waited for a key";
    session.refresh();
    expectReportOnScreen(session.screen().picture(), true);
    EXPECT_FALSE(session.terminal().ended()) << "the prompt must wait for a key";

    session.terminal().sendKeys("k");
    // The shell reads the next line only after the program has ended and its
    // status is written.
    session.terminal().awaitWaitingForInput("the shell reading the next line");
    session.terminal().sendKeys("next line\r");
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(0));

    const ScreenPicture picture = session.screen().picture();
    expectReportOnScreen(picture, true);
    EXPECT_TRUE(picture.cursorVisible);
    EXPECT_EQ(TemporaryDirectory::read(after), "1\nnext line\n")
        << "exit status 1, and neither the key nor the keys typed before the prompt reach the "
           "shell";
}

// A resize while the prompt waits is acted on (the picture is drawn again
// for the new size) and the wait goes on: no signal counts as the key.
TEST(ErrorReport, AResizeWhileThePromptWaitsRedrawsAndTheWaitGoesOn) {
    ShowSession session(ProgramLaunch::of(paths::failingShow), standardSize);
    const pid_t program = session.terminal().pid();
    ASSERT_TRUE(session.awaitPause());
    session.resume();
    auto awaitThePrompt = [&] {
        return ProcessProbe::await([&] {
            if (!ProcessProbe(program).waitsForInput()) return false;
            session.refresh();
            return trimmed(session.screen().picture().rowText(5)) == prompt;
        });
    };
    ASSERT_TRUE(awaitThePrompt()) << "the program never waited for a key";

    const TerminalPeer peer(program);
    peer.write("\x1b[2J");  // only a redraw brings the report back
    session.resize({30, 100});
    ASSERT_TRUE(session.terminal().readOutput(PseudoTerminal::pauseTimeout))
        << "nothing was drawn after the resize";
    ASSERT_TRUE(awaitThePrompt()) << "the prompt is gone after the resize";
    expectReportOnScreen(session.screen().picture(), true);
    EXPECT_FALSE(session.terminal().ended()) << "the resize counted as the key";

    session.terminal().sendKeys("k");
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(1));
}

// Ctrl-Z while the prompt waits gives the terminal back; once the show goes
// on, the prompt waits again, and one key still ends it.
TEST(ErrorReport, AfterAStopWhileThePromptWaitsOneKeyStillEndsIt) {
    constexpr const char* jobControlShell =
        "set -m\n"
        "\"$0\"\n"
        "read -r line\n"
        "fg >/dev/null\n";
    ShowSession session(ProgramLaunch::of("/bin/bash", {"-c", jobControlShell, paths::failingShow}),
                        standardSize);
    ASSERT_TRUE(session.awaitPause());
    session.resume();
    ASSERT_TRUE(awaitReadingAKey(session)) << "the program never waited for a key";

    session.terminal().sendKeys("\x1a");
    session.terminal().awaitWaitingForInput("the shell reading its line after the stop");
    session.terminal().sendKeys("\r");  // fg
    ASSERT_TRUE(awaitReadingAKey(session)) << "the prompt did not wait again after fg";
    session.terminal().sendKeys("k");
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(1));
}

// A fault of the program itself (a variable past the data segment's end) is
// no run-time error of the PC's: no report and no prompt, the terminal given
// back whole with the cursor below the picture, the fault named on standard
// error, exit status 1.
TEST(ErrorReport, AFaultOfTheProgramGivesTheTerminalBackAndIsNamedOnStandardError) {
    const TemporaryDirectory directory;
    ProgramLaunch launch = ProgramLaunch::of(paths::failingShow, {"past-the-segment"});
    launch.standardErrorFile = directory.file("stderr").string();
    ShowSession session(launch, standardSize, Stepping::off);
    const TerminalPeer peer(session.terminal().deviceName());
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(1));
    const ScreenPicture picture = session.screen().picture();
    EXPECT_EQ(trimmed(picture.rowText(2)), "Processor type :") << picture;
    EXPECT_TRUE(picture.rowBlank(3)) << picture;
    EXPECT_TRUE(cursorOnAFreshLine(picture));
    EXPECT_TRUE(givenBackWhole(session, peer));
    EXPECT_EQ(TemporaryDirectory::read(launch.standardErrorFile),
              "tmorph: internal error: data segment access past its end\n");
}

TEST(ErrorReport, AFaultOfTheProgramInStreamModeKeepsWhatTheShowWrote) {
    const RedirectedRun run =
        RedirectedRun::of(ProgramLaunch::of(paths::failingShow, {"past-the-segment"}));
    EXPECT_EQ(run.status, WaitStatus::exited(1));
    EXPECT_EQ(run.output, "Reading ROM...\r\nProcessor type :");
    EXPECT_EQ(run.errors, "tmorph: internal error: data segment access past its end\n");
}

TEST(ErrorReport, WithInputRedirectedIsShownWithoutAPrompt) {
    ShowSession session(ProgramLaunch::shellScript("exec \"$0\" < /dev/null", paths::failingShow),
                        standardSize, Stepping::off);
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(1));
    const ScreenPicture picture = session.screen().picture();
    expectReportOnScreen(picture, false);
    EXPECT_TRUE(picture.cursorVisible);
}

TEST(ErrorReport, WithOutputRedirectedGoesIntoTheOutputWithoutAPrompt) {
    const RedirectedRun run = RedirectedRun::of(ProgramLaunch::of(paths::failingShow));
    EXPECT_EQ(run.status, WaitStatus::exited(1));
    const std::string start = "Reading ROM...\r\nProcessor type :\r\n";
    ASSERT_EQ(run.output.substr(0, start.size()), start);
    const std::string report = run.output.substr(start.size());
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
    EXPECT_TRUE(std::regex_match(report.substr(0, report.size() - 2), reportLine)) << report;
    EXPECT_EQ(run.errors, "");
}

TEST(ErrorReport, AddressIsTheSameOnEveryRun) {
    const RedirectedRun first = RedirectedRun::of(ProgramLaunch::of(paths::failingShow));
    const RedirectedRun second = RedirectedRun::of(ProgramLaunch::of(paths::failingShow));
    EXPECT_EQ(first.output, second.output);
}

// Every run-time error's report, word for word, as the redirected output
// shows it (the screen shows the same line).
struct ErrorWords {
    int number;
    const char* message;

    friend std::ostream& operator<<(std::ostream& out, const ErrorWords& c) {
        return out << c.number;
    }
};

class ErrorReportWords : public ::testing::TestWithParam<ErrorWords> {};

TEST_P(ErrorReportWords, NameTheErrorInTheModuleAtItsAddress) {
    const ErrorWords& error = GetParam();
    const RedirectedRun run =
        RedirectedRun::of(ProgramLaunch::of(paths::failingShow, {std::to_string(error.number)}));
    EXPECT_EQ(run.status, WaitStatus::exited(1));
    const std::regex report("Reading ROM\\.\\.\\.\r\nProcessor type :\r\n" +
                            std::string(error.message) +
                            " in module orph     at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
    EXPECT_TRUE(std::regex_match(run.output, report)) << "\"" << run.output << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ErrorReportWords,
    ::testing::Values(ErrorWords{5, "Illegal function call"}, ErrorWords{6, "Overflow"},
                      ErrorWords{11, "Division by zero"}, ErrorWords{24, "Device timeout"},
                      ErrorWords{25, "Device fault"}, ErrorWords{57, "Device I/O error"},
                      ErrorWords{61, "Disk full"}, ErrorWords{68, "Device unavailable"},
                      ErrorWords{70, "Permission denied"},
                      // A number without words of its own.
                      ErrorWords{99, "Unprintable error"}),
    [](const ::testing::TestParamInfo<ErrorWords>& testInfo) {
        return "Error" + std::to_string(testInfo.param.number);
    });

}  // namespace
}  // namespace tmorph
