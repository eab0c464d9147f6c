// Signals that end the show in its middle: every signal whose default action
// ends the program, the faults included, which would otherwise leave a
// hidden cursor and a scroll region behind. Each ends the program by the
// same signal, after giving the terminal back, also while the terminal takes
// no output. A signal that the parent ignored stays ignored.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "testkit/ProcessProbe.h"
#include "testkit/ProgramPaths.h"
#include "testkit/ReferenceShow.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowSession.h"
#include "testkit/TemporaryDirectory.h"
#include "testkit/TerminalPeer.h"

namespace tmorph::harness {
namespace {

constexpr PseudoTerminal::Size standardSize{25, 80};
// At this pause the show's cursor stands after "Processor type :".
constexpr int processorTypePause = 9;
// Where the given-back cursor stands: at the show's cursor, or, after a
// fault, where a restore written without consulting anything puts it.
constexpr int showCursorRow = 24, showCursorColumn = 17;
constexpr int lastRow = 25, firstColumn = 1;

// A fault would leave a core file behind.
ProgramLaunch withoutCoreFiles(const std::string& before = "") {
    return ProgramLaunch::shellScript(before + "ulimit -c 0; exec \"$0\"", paths::steppedProgram);
}

struct EndingSignal {
    const char* name;
    int signal;
    bool fault;

    friend std::ostream& operator<<(std::ostream& out, const EndingSignal& ending) {
        return out << ending.name;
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
    ShowSession session(withoutCoreFiles(), standardSize);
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
    EXPECT_EQ(picture.cursorRow, ending.fault ? lastRow : showCursorRow) << picture;
    EXPECT_EQ(picture.cursorColumn, ending.fault ? firstColumn : showCursorColumn) << picture;
    EXPECT_TRUE(peer.echoes()) << "echo is off after the program ended";
    EXPECT_EQ(peer.modes().c_lflag & NOFLSH, 0u) << "the break keys no longer flush the input";
    EXPECT_TRUE(scrollsTheWholeScreen(session, peer));
}

std::string nameOf(const ::testing::TestParamInfo<EndingSignal>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignals,
    ::testing::Values(EndingSignal{"TERM", SIGTERM, false}, EndingSignal{"HUP", SIGHUP, false},
                      EndingSignal{"USR1", SIGUSR1, false}, EndingSignal{"USR2", SIGUSR2, false},
                      EndingSignal{"ALRM", SIGALRM, false},
                      EndingSignal{"VTALRM", SIGVTALRM, false},
                      EndingSignal{"PROF", SIGPROF, false}, EndingSignal{"XCPU", SIGXCPU, false},
                      EndingSignal{"IO", SIGIO, false}, EndingSignal{"PWR", SIGPWR, false},
                      EndingSignal{"STKFLT", SIGSTKFLT, false},
                      EndingSignal{"RTMIN", SIGRTMIN, false},
                      EndingSignal{"RTMIN_PLUS_5", SIGRTMIN + 5, false},
                      EndingSignal{"RTMAX", SIGRTMAX, false}, EndingSignal{"SEGV", SIGSEGV, true},
                      EndingSignal{"ABRT", SIGABRT, true}, EndingSignal{"BUS", SIGBUS, true},
                      EndingSignal{"FPE", SIGFPE, true}, EndingSignal{"ILL", SIGILL, true},
                      EndingSignal{"TRAP", SIGTRAP, true}, EndingSignal{"SYS", SIGSYS, true}),
    nameOf);

// A terminal whose cursor-normal string is longer than any fixed buffer
// would hold: the restore that a fault writes carries all of it.
TEST(FaultOnALongRestore, ShowsTheCursorAgain) {
    const TemporaryDirectory directory;
    std::string cursorNormal;
    for (int i = 0; i < 60; ++i) cursorNormal += "\\E[?12l";  // blinking off, 360 bytes
    cursorNormal += "\\E[?25h";
    const std::string source = directory.file("entry").string();
    std::ofstream(source) << "tmorph-long-cnorm|a long cursor-normal string,\n\tcnorm="
                          << cursorNormal << ", use=xterm-256color,\n";
    const std::string compile = "tic -o '" + directory.path().string() + "' '" + source + "'";
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
    ProgramLaunch launch = withoutCoreFiles();
    launch.term = "tmorph-long-cnorm";
    launch.extraEnvironment = {"TERMINFO=" + directory.path().string()};
    ShowSession session(launch, standardSize);
    stepToPause(session, processorTypePause);
    ASSERT_FALSE(session.screen().picture().cursorVisible);

    session.terminal().sendSignal(SIGSEGV);
    const WaitStatus status = session.waitForExit();
    EXPECT_TRUE(status.signalled() && status.signal() == SIGSEGV) << status;
    EXPECT_TRUE(session.screen().picture().cursorVisible) << session.screen().picture();
}

// Ctrl-S stops the terminal's output: the show's next write waits, and a
// signal must end the program all the same, with the echo back, however
// little of the restore the stopped terminal takes.
struct BlockedEnding {
    const char* name;
    int signal;
    bool inTheMiddleOfAWrite;  // or at a pause, with nothing being written

    friend std::ostream& operator<<(std::ostream& out, const BlockedEnding& ending) {
        return out << ending.name;
    }
};

class EndingWithTheOutputBlocked : public ::testing::TestWithParam<BlockedEnding> {};

constexpr const char* ctrlS = "\x13";
// Well beyond what ending takes; with the output waiting for Ctrl-Q, a
// program that waits with it never ends.
constexpr PseudoTerminal::Timeout endingLimit = std::chrono::seconds(1);

TEST_P(EndingWithTheOutputBlocked, EndsTheProgramWithoutWaitingForTheOutput) {
    const BlockedEnding& ending = GetParam();
    ShowSession session(withoutCoreFiles(), standardSize);
    stepToPause(session, processorTypePause);
    const pid_t program = session.terminal().pid();
    const TerminalPeer peer(program);

    // The line after Ctrl-S is queued only once Ctrl-S has been taken in.
    session.terminal().sendKeys(std::string(ctrlS) + "x\r");
    ASSERT_TRUE(peer.awaitQueuedInput(2)) << "the keys never reached the terminal";
    if (ending.inTheMiddleOfAWrite) {
        session.resume();
        ASSERT_TRUE(ProcessProbe::await([&] { return ProcessProbe(program).blockedInWrite(1); }))
            << "the show never waited on its output";
    }

    session.terminal().sendSignal(ending.signal);
    const WaitStatus status = session.waitForExit(endingLimit);
    EXPECT_EQ(status, WaitStatus::killedBy(ending.signal));
    EXPECT_TRUE(peer.echoes()) << "echo is off after the program ended";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingWithTheOutputBlocked,
                         ::testing::Values(BlockedEnding{"TermInAWrite", SIGTERM, true},
                                           BlockedEnding{"HupInAWrite", SIGHUP, true},
                                           BlockedEnding{"Usr1InAWrite", SIGUSR1, true},
                                           BlockedEnding{"TermAtAPause", SIGTERM, false}),
                         [](const ::testing::TestParamInfo<BlockedEnding>& info) {
                             return std::string(info.param.name);
                         });

// Signals that leave the show alone: those the parent ignored (as nohup
// does), and the file size signal, which the show ignores itself so that a
// file that may grow no more shows up as a write error.
struct LeftAlone {
    const char* name;
    int signal;
    bool ignoredByTheParent;

    friend std::ostream& operator<<(std::ostream& out, const LeftAlone& c) { return out << c.name; }
};

class SignalsLeftAlone : public ::testing::TestWithParam<LeftAlone> {};

TEST_P(SignalsLeftAlone, AtAPauseChangeNothingAndTheShowEndsNormally) {
    const LeftAlone& signal = GetParam();
    const std::string trap = "trap '' " + std::to_string(signal.signal) + "; ";
    ShowSession session(withoutCoreFiles(signal.ignoredByTheParent ? trap : ""), standardSize);
    stepToPause(session, processorTypePause);

    session.terminal().sendSignal(signal.signal);
    EXPECT_EQ(session.runToEnd(), WaitStatus::exited(0));
    EXPECT_TRUE(showsFinalPicture(session.screen().picture()));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalsLeftAlone,
                         ::testing::Values(LeftAlone{"HupIgnoredByTheParent", SIGHUP, true},
                                           LeftAlone{"TermIgnoredByTheParent", SIGTERM, true},
                                           LeftAlone{"Usr1IgnoredByTheParent", SIGUSR1, true},
                                           LeftAlone{"Xfsz", SIGXFSZ, false}),
                         [](const ::testing::TestParamInfo<LeftAlone>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tmorph::harness
