// Signals that end the show in its middle: termination and hang-up, and the
// faults that would otherwise leave a hidden cursor and a scroll region
// behind. Each ends the program by the same signal, after giving the
// terminal back.

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "testkit/ProgramPaths.h"
#include "testkit/ReferenceShow.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowSession.h"
#include "testkit/TerminalPeer.h"

namespace tmorph::harness {
namespace {

constexpr PseudoTerminal::Size standardSize{25, 80};
// At this pause the show's cursor stands after "Processor type :".
constexpr int processorTypePause = 9;

struct EndingSignal {
    int signal;
    // Where the given-back cursor stands: at the show's cursor, or, after a
    // fault, where a restore written without consulting anything puts it.
    int cursorRow;
    int cursorColumn;

    friend std::ostream& operator<<(std::ostream& out, const EndingSignal& ending) {
        return out << sigabbrev_np(ending.signal);
    }
};

class EndingSignals : public ::testing::TestWithParam<EndingSignal> {};

// The cells as the pause left them, whatever the cursor does.
ScreenPicture withTheCursorOf(ScreenPicture picture, const ScreenPicture& cursorFrom) {
    picture.cursorVisible = cursorFrom.cursorVisible;
    picture.cursorRow = cursorFrom.cursorRow;
    picture.cursorColumn = cursorFrom.cursorColumn;
    return picture;
}

TEST_P(EndingSignals, AtAPauseEndTheProgramBySignalWithTheTerminalGivenBack) {
    const EndingSignal& ending = GetParam();
    // A fault would leave a core file behind.
    ShowSession session(
        ProgramLaunch::shellScript("ulimit -c 0; exec \"$0\"", paths::steppedProgram),
        standardSize);
    stepToPause(session, processorTypePause);
    const TerminalPeer peer(session.terminal().pid());

    session.terminal().sendSignal(ending.signal);
    const WaitStatus status = session.waitForExit();
    EXPECT_TRUE(status.signalled() && status.signal() == ending.signal) << status;

    const ScreenPicture picture = session.screen().picture();
    const ScreenPicture& atThePause = ReferenceShow::standard().atPause(processorTypePause);
    EXPECT_TRUE(showsPause(processorTypePause, withTheCursorOf(picture, atThePause)))
        << "the cells changed on the way out";
    EXPECT_TRUE(picture.cursorVisible) << picture;
    EXPECT_EQ(picture.cursorRow, ending.cursorRow) << picture;
    EXPECT_EQ(picture.cursorColumn, ending.cursorColumn) << picture;
    EXPECT_TRUE(peer.echoes()) << "echo is off after the program ended";
    EXPECT_TRUE(scrollsTheWholeScreen(session, peer));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignals,
    ::testing::Values(EndingSignal{SIGTERM, 24, 17}, EndingSignal{SIGHUP, 24, 17},
                      EndingSignal{SIGSEGV, 25, 1}, EndingSignal{SIGABRT, 25, 1},
                      EndingSignal{SIGBUS, 25, 1}, EndingSignal{SIGFPE, 25, 1}),
    [](const ::testing::TestParamInfo<EndingSignal>& info) {
        return std::string(sigabbrev_np(info.param.signal));
    });

}  // namespace
}  // namespace tmorph::harness
