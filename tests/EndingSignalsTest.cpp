// Signals that end the show in its middle: every signal whose default action
// ends the program, the faults included, which would otherwise leave a
// hidden cursor and a scroll region behind. Each ends the program by the
// same signal, after giving the terminal back whole, with the cursor on a
// line of its own below the picture. While the terminal takes no output the
// modes come back at once and the rest as soon as it takes it; a second
// signal ends the program at once. A signal that the parent ignored stays
// ignored, unless it is a fault.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "testkit/CaseName.h"
#include "testkit/CompiledTerminfo.h"
#include "testkit/GivenBackChecks.h"
#include "testkit/ProcessProbe.h"
#include "testkit/ProgramPaths.h"
#include "testkit/ReferenceShow.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowSession.h"
#include "testkit/TerminalPeer.h"
#include "testkit/TerminalWriteProbe.h"

namespace tmorph::testkit {
namespace {

constexpr PseudoTerminal::Size standardSize{25, 80};
// At this pause the show's cursor stands after "Processor type :" on row 24.
constexpr int processorTypePause = 9;

// A fault would leave a core file behind.
ProgramLaunch withoutCoreFiles(const std::string& before = "") {
    return ProgramLaunch::shellScript(before + "ulimit -c 0; exec \"$0\"", paths::steppedProgram);
}

struct EndingSignal {
    const char* name;
    int signal;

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
    EXPECT_TRUE(cursorOnAFreshLine(picture));
    EXPECT_TRUE(peer.echoes()) << "echo is off after the program ended";
    EXPECT_EQ(peer.modes().c_lflag & NOFLSH, 0u) << "the break keys no longer flush the input";
    EXPECT_TRUE(givenBackWhole(session, peer));
}

std::string nameOf(const ::testing::TestParamInfo<EndingSignal>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignals,
    ::testing::Values(EndingSignal{"TERM", SIGTERM}, EndingSignal{"HUP", SIGHUP},
                      EndingSignal{"USR1", SIGUSR1}, EndingSignal{"USR2", SIGUSR2},
                      EndingSignal{"ALRM", SIGALRM}, EndingSignal{"VTALRM", SIGVTALRM},
                      EndingSignal{"PROF", SIGPROF}, EndingSignal{"XCPU", SIGXCPU},
                      EndingSignal{"IO", SIGIO}, EndingSignal{"PWR", SIGPWR},
                      EndingSignal{"STKFLT", SIGSTKFLT}, EndingSignal{"RTMIN", SIGRTMIN},
                      EndingSignal{"RTMIN_PLUS_5", SIGRTMIN + 5}, EndingSignal{"RTMAX", SIGRTMAX},
                      EndingSignal{"SEGV", SIGSEGV}, EndingSignal{"ABRT", SIGABRT},
                      EndingSignal{"BUS", SIGBUS}, EndingSignal{"FPE", SIGFPE},
                      EndingSignal{"ILL", SIGILL}, EndingSignal{"TRAP", SIGTRAP},
                      EndingSignal{"SYS", SIGSYS}),
    nameOf);

// On a terminal of the least height the picture's last text row is the
// terminal's last row: the ending scrolls the picture up by one, losing
// nothing of its text, and leaves the cursor on the blank row that came in.
TEST(EndingSignalsOn24Rows, LeaveTheCursorOnAFreshLineBelowTheWholePicture) {
    constexpr PseudoTerminal::Size leastSize{24, 80};
    ShowSession session(withoutCoreFiles(), leastSize);
    stepToPause(session, processorTypePause);
    const TerminalPeer peer(session.terminal().pid());

    session.terminal().sendSignal(SIGTERM);
    EXPECT_EQ(session.waitForExit(), WaitStatus::killedBy(SIGTERM));
    const ScreenPicture picture = session.screen().picture();
    const ScreenPicture& atThePause = ReferenceShow::standard().atPause(processorTypePause);
    for (int row = 2; row <= 24; ++row) {
        EXPECT_EQ(picture.rowText(row - 1), atThePause.rowText(row)) << "row " << row;
    }
    EXPECT_TRUE(cursorOnAFreshLine(picture));
    EXPECT_TRUE(peer.echoes()) << "echo is off after the program ended";
}

// A fault that the parent ignored or blocked still ends the program (a real
// crash cannot be ignored), so the program catches it all the same and gives
// the terminal back on the way.
struct InheritedFault {
    const char* name;
    int signal;
    bool ignored;
    bool blocked;

    friend std::ostream& operator<<(std::ostream& out, const InheritedFault& c) {
        return out << c.name;
    }
};

class FaultsLeftByTheParent : public ::testing::TestWithParam<InheritedFault> {};

TEST_P(FaultsLeftByTheParent, EndTheProgramWithTheTerminalGivenBack) {
    const InheritedFault& fault = GetParam();
    const std::string number = std::to_string(fault.signal);
    ProgramLaunch launch = withoutCoreFiles(fault.ignored ? "trap '' " + number + "; " : "");
    if (fault.blocked) {
        // A shell cannot block a signal; the preloaded shim does, before main.
        launch.extraEnvironment = {std::string("LD_PRELOAD=") + paths::modeChangeShim,
                                   "TMORPH_SHIM_BLOCK=" + number,
                                   "ASAN_OPTIONS=verify_asan_link_order=0"};
    }
    ShowSession session(launch, standardSize);
    stepToPause(session, processorTypePause);
    const TerminalPeer peer(session.terminal().pid());

    session.terminal().sendSignal(fault.signal);
    EXPECT_EQ(session.waitForExit(), WaitStatus::killedBy(fault.signal));
    EXPECT_TRUE(peer.echoes()) << "echo is off after the program ended";
    EXPECT_TRUE(givenBackWhole(session, peer));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultsLeftByTheParent,
                         ::testing::Values(InheritedFault{"SegvIgnored", SIGSEGV, true, false},
                                           InheritedFault{"SegvBlocked", SIGSEGV, false, true},
                                           InheritedFault{"AbrtIgnoredAndBlocked", SIGABRT, true,
                                                          true},
                                           InheritedFault{"BusBlocked", SIGBUS, false, true},
                                           InheritedFault{"TrapIgnored", SIGTRAP, true, false}),
                         testkit::CaseName());

// A terminal whose cursor-normal string is longer than any fixed buffer
// would hold: the restore that a fault writes carries all of it.
TEST(FaultOnALongRestore, ShowsTheCursorAgain) {
    std::string cursorNormal;
    for (int i = 0; i < 60; ++i) cursorNormal += "\\E[?12l";  // blinking off, 360 bytes
    cursorNormal += "\\E[?25h";
    const CompiledTerminfo database{"tmorph-long-cnorm|a long cursor-normal string,\n\tcnorm=" +
                                    cursorNormal + ", use=xterm-256color,\n"};
    ProgramLaunch launch = withoutCoreFiles();
    launch.term = "tmorph-long-cnorm";
    launch.extraEnvironment = database.environment();
    ShowSession session(launch, standardSize);
    stepToPause(session, processorTypePause);
    ASSERT_FALSE(session.screen().picture().cursorVisible);

    session.terminal().sendSignal(SIGSEGV);
    const WaitStatus status = session.waitForExit();
    EXPECT_TRUE(status.signalled() && status.signal() == SIGSEGV) << status;
    EXPECT_TRUE(session.screen().picture().cursorVisible) << session.screen().picture();
}

// Ctrl-S stops the terminal's output: the show's next write waits. A signal
// that ends the program gives the modes back at once, and the rest of the
// terminal (cursor, insert mode, scroll region, attributes, autowrap) once
// the output flows again (Ctrl-Q), and only then ends the program by the
// signal. A second signal, or a hang-up, ends it at once, the modes back.
enum class ThenComes { ctrlQ, secondSignal };

struct HeldEnding {
    const char* name;
    int signal;
    bool inTheMiddleOfAWrite;  // or at a pause, with nothing being written
    ThenComes then;
    int second;  // the second signal, and what the program dies of

    friend std::ostream& operator<<(std::ostream& out, const HeldEnding& ending) {
        return out << ending.name;
    }
};

class EndingWhileTheOutputIsHeld : public ::testing::TestWithParam<HeldEnding> {};

constexpr const char* ctrlS = "\x13";
constexpr const char* ctrlQ = "\x11";
// Well beyond what ending takes; with the output waiting for Ctrl-Q, a
// program that waits with it never ends.
constexpr PseudoTerminal::Timeout endingLimit = std::chrono::seconds(1);

// The line after Ctrl-S is queued only once Ctrl-S has been taken in.
void holdTheOutput(ShowSession& session, const TerminalPeer& peer) {
    session.terminal().sendKeys(std::string(ctrlS) + "x\r");
    ASSERT_TRUE(peer.awaitQueuedInput(2)) << "the keys never reached the terminal";
}

TEST_P(EndingWhileTheOutputIsHeld, GivesTheModesBackAtOnceAndTheRestWhenTheOutputFlows) {
    const HeldEnding& ending = GetParam();
    ShowSession session(withoutCoreFiles(), standardSize);
    stepToPause(session, processorTypePause);
    const pid_t program = session.terminal().pid();
    const TerminalPeer peer(program);
    holdTheOutput(session, peer);
    if (ending.inTheMiddleOfAWrite) {
        session.resume();
        ASSERT_TRUE(ProcessProbe::await([&] { return blockedWritingToItsTerminal(program); }))
            << "the show never waited on its output";
    }

    session.terminal().sendSignal(ending.signal);
    ASSERT_TRUE(ProcessProbe::await([&] { return peer.echoes(); }))
        << "echo did not come back while the output was held";
    ASSERT_TRUE(ProcessProbe::await([&] { return blockedWritingToItsTerminal(program); }))
        << "the program did not wait for the terminal to take the rest";

    if (ending.then == ThenComes::secondSignal) {
        session.terminal().sendSignal(ending.second);
        EXPECT_EQ(session.waitForExit(endingLimit), WaitStatus::killedBy(ending.second));
        EXPECT_TRUE(peer.echoes()) << "echo is off after the program ended";
        return;
    }
    session.terminal().sendKeys(ctrlQ);
    EXPECT_EQ(session.waitForExit(), WaitStatus::killedBy(ending.signal));
    session.refresh();
    EXPECT_TRUE(cursorOnAFreshLine(session.screen().picture()));
    EXPECT_TRUE(peer.echoes()) << "echo is off after the program ended";
    EXPECT_TRUE(givenBackWhole(session, peer));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingWhileTheOutputIsHeld,
    ::testing::Values(
        HeldEnding{"TermInAWriteThenCtrlQ", SIGTERM, true, ThenComes::ctrlQ, 0},
        HeldEnding{"HupInAWriteThenCtrlQ", SIGHUP, true, ThenComes::ctrlQ, 0},
        HeldEnding{"Usr1InAWriteThenCtrlQ", SIGUSR1, true, ThenComes::ctrlQ, 0},
        HeldEnding{"TermAtAPauseThenCtrlQ", SIGTERM, false, ThenComes::ctrlQ, 0},
        HeldEnding{"SegvAtAPauseThenCtrlQ", SIGSEGV, false, ThenComes::ctrlQ, 0},
        HeldEnding{"AbrtInAWriteThenCtrlQ", SIGABRT, true, ThenComes::ctrlQ, 0},
        HeldEnding{"TermInAWriteThenTerm", SIGTERM, true, ThenComes::secondSignal, SIGTERM},
        HeldEnding{"TermAtAPauseThenHup", SIGTERM, false, ThenComes::secondSignal, SIGHUP},
        HeldEnding{"TermInAWriteThenKill", SIGTERM, true, ThenComes::secondSignal, SIGKILL},
        HeldEnding{"SegvAtAPauseThenTerm", SIGSEGV, false, ThenComes::secondSignal, SIGTERM}),
    testkit::CaseName());

// The output processing the user chose (here: a line feed that returns the
// carriage) is set aside while the show draws; a second signal that cuts the
// held restore short still gives it back.
TEST(EndingWhileTheOutputIsHeldTwice, GivesTheUsersOutputProcessingBack) {
    ShowSession session(withoutCoreFiles("stty onlret; "), standardSize);
    stepToPause(session, processorTypePause);
    const pid_t program = session.terminal().pid();
    const TerminalPeer peer(program);
    holdTheOutput(session, peer);
    session.resume();
    ASSERT_TRUE(ProcessProbe::await([&] { return blockedWritingToItsTerminal(program); }))
        << "the show never waited on its output";
    session.terminal().sendSignal(SIGTERM);
    ASSERT_TRUE(ProcessProbe::await([&] { return peer.echoes(); }))
        << "echo did not come back while the output was held";
    ASSERT_TRUE(ProcessProbe::await([&] { return blockedWritingToItsTerminal(program); }))
        << "the program did not wait for the terminal to take the rest";

    session.terminal().sendSignal(SIGTERM);
    EXPECT_EQ(session.waitForExit(endingLimit), WaitStatus::killedBy(SIGTERM));
    EXPECT_NE(peer.modes().c_oflag & ONLRET, 0u) << "the user's onlret is lost";
}

// A reader far behind (here: the terminal's buffer filled to the brim, with
// bytes that show nothing) takes the restore only as it catches up; the
// restore must arrive whole all the same.
//
// The kernel moves what was written on towards the reader a moment later,
// which makes room again: the filling goes on until the terminal has
// stayed full for a while. (Should it make room later still, the program's
// restore may go out at once, and the test proves less, but never fails.)
void fillTheTerminal(const std::string& device) {
    const int filler = open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    const std::string nothing(4096, '\0');
    constexpr int settleMilliseconds = 200;
    for (;;) {
        while (write(filler, nothing.data(), nothing.size()) > 0) {}
        pollfd room{filler, POLLOUT, 0};
        if (poll(&room, 1, settleMilliseconds) != 1) break;
    }
    (void)close(filler);  // done with it
}

TEST(EndingWithAReaderBehind, GivesTheTerminalBackWholeOnceTheReaderCatchesUp) {
    ShowSession session(withoutCoreFiles(), standardSize);
    stepToPause(session, processorTypePause);
    const pid_t program = session.terminal().pid();
    const TerminalPeer peer(program);
    fillTheTerminal(session.terminal().deviceName());

    session.terminal().sendSignal(SIGTERM);
    ASSERT_TRUE(ProcessProbe::await([&] { return peer.echoes(); }))
        << "echo did not come back while the terminal took nothing";
    EXPECT_TRUE(ProcessProbe::await([&] {
        const char state = ProcessProbe(program).state();
        return state == 'Z' || blockedWritingToItsTerminal(program);
    }));

    EXPECT_EQ(session.waitForExit(), WaitStatus::killedBy(SIGTERM));
    session.refresh();
    EXPECT_TRUE(cursorOnAFreshLine(session.screen().picture()));
    EXPECT_TRUE(givenBackWhole(session, peer));
}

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
                         testkit::CaseName());

}  // namespace
}  // namespace tmorph::testkit
