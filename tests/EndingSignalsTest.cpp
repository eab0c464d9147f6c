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
#include "testkit/DisturbedShow.h"
#include "testkit/GivenBackChecks.h"
#include "testkit/ProcessProbe.h"
#include "testkit/ReferenceShow.h"
#include "testkit/ShowChecks.h"
#include "testkit/TerminalWriteProbe.h"

namespace tmorph::testkit {
namespace {

// At this pause the show's cursor stands after "Processor type :" on row 24.
constexpr int processorTypePause = 9;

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
    DisturbedShow show(DisturbedShow::withoutCoreFiles());
    show.stepToPause(processorTypePause);

    show.signal(ending.signal);
    const WaitStatus status = show.session().waitForExit();
    EXPECT_TRUE(status.signalled() && status.signal() == ending.signal) << status;

    const ScreenPicture picture = show.session().screen().picture();
    const ScreenPicture& atThePause = ReferenceShow::standard().atPause(processorTypePause);
    EXPECT_TRUE(showsPause(processorTypePause, withTheCursorOf(picture, atThePause)))
        << "the cells changed on the way out";
    EXPECT_TRUE(cursorOnAFreshLine(picture));
    EXPECT_TRUE(show.peer().echoes()) << "echo is off after the program ended";
    EXPECT_EQ(show.peer().modes().c_lflag & NOFLSH, 0u)
        << "the break keys no longer flush the input";
    EXPECT_TRUE(givenBackWhole(show.session(), show.peer()));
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
    DisturbedShow show(DisturbedShow::withoutCoreFiles(), leastSize);
    show.stepToPause(processorTypePause);

    show.signal(SIGTERM);
    EXPECT_EQ(show.session().waitForExit(), WaitStatus::killedBy(SIGTERM));
    const ScreenPicture picture = show.session().screen().picture();
    const ScreenPicture& atThePause = ReferenceShow::standard().atPause(processorTypePause);
    for (int row = 2; row <= 24; ++row) {
        EXPECT_EQ(picture.rowText(row - 1), atThePause.rowText(row)) << "row " << row;
    }
    EXPECT_TRUE(cursorOnAFreshLine(picture));
    EXPECT_TRUE(show.peer().echoes()) << "echo is off after the program ended";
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
    ProgramLaunch launch =
        DisturbedShow::withoutCoreFiles(fault.ignored ? "trap '' " + number + "; " : "");
    if (fault.blocked) {
        // A shell cannot block a signal; the preloaded shim does, before main.
        launch = DisturbedShow::withTheShim(launch, "TMORPH_SHIM_BLOCK=" + number);
    }
    DisturbedShow show(launch);
    show.stepToPause(processorTypePause);

    show.signal(fault.signal);
    EXPECT_EQ(show.session().waitForExit(), WaitStatus::killedBy(fault.signal));
    EXPECT_TRUE(show.peer().echoes()) << "echo is off after the program ended";
    EXPECT_TRUE(givenBackWhole(show.session(), show.peer()));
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
    ProgramLaunch launch = DisturbedShow::withoutCoreFiles();
    launch.term = "tmorph-long-cnorm";
    launch.extraEnvironment = database.environment();
    DisturbedShow show(launch);
    show.stepToPause(processorTypePause);
    ASSERT_FALSE(show.session().screen().picture().cursorVisible);

    show.signal(SIGSEGV);
    const WaitStatus status = show.session().waitForExit();
    EXPECT_TRUE(status.signalled() && status.signal() == SIGSEGV) << status;
    EXPECT_TRUE(show.session().screen().picture().cursorVisible)
        << show.session().screen().picture();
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

// Well beyond what ending takes; with the output waiting for Ctrl-Q, a
// program that waits with it never ends.
constexpr PseudoTerminal::Timeout endingLimit = std::chrono::seconds(1);

TEST_P(EndingWhileTheOutputIsHeld, GivesTheModesBackAtOnceAndTheRestWhenTheOutputFlows) {
    const HeldEnding& ending = GetParam();
    DisturbedShow show(DisturbedShow::withoutCoreFiles());
    show.stepToPause(processorTypePause);
    show.holdTheOutput();
    if (ending.inTheMiddleOfAWrite) show.resumeIntoAHeldWrite();

    show.signal(ending.signal);
    show.awaitTheModesBackAndTheRestHeld();

    if (ending.then == ThenComes::secondSignal) {
        show.signal(ending.second);
        EXPECT_EQ(show.session().waitForExit(endingLimit), WaitStatus::killedBy(ending.second));
        EXPECT_TRUE(show.peer().echoes()) << "echo is off after the program ended";
        return;
    }
    show.releaseTheOutput();
    EXPECT_EQ(show.session().waitForExit(), WaitStatus::killedBy(ending.signal));
    show.session().refresh();
    EXPECT_TRUE(cursorOnAFreshLine(show.session().screen().picture()));
    EXPECT_TRUE(show.peer().echoes()) << "echo is off after the program ended";
    EXPECT_TRUE(givenBackWhole(show.session(), show.peer()));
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
    DisturbedShow show(DisturbedShow::withoutCoreFiles("stty onlret; "));
    show.stepToPause(processorTypePause);
    show.holdTheOutput();
    show.resumeIntoAHeldWrite();
    show.signal(SIGTERM);
    show.awaitTheModesBackAndTheRestHeld();

    show.signal(SIGTERM);
    EXPECT_EQ(show.session().waitForExit(endingLimit), WaitStatus::killedBy(SIGTERM));
    EXPECT_NE(show.peer().modes().c_oflag & ONLRET, 0u) << "the user's onlret is lost";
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
    DisturbedShow show(DisturbedShow::withoutCoreFiles());
    show.stepToPause(processorTypePause);
    const pid_t program = show.program();
    fillTheTerminal(show.terminal().deviceName());

    show.signal(SIGTERM);
    ASSERT_TRUE(ProcessProbe::await([&] { return show.peer().echoes(); }))
        << "echo did not come back while the terminal took nothing";
    EXPECT_TRUE(ProcessProbe::await([&] {
        const char state = ProcessProbe(program).state();
        return state == 'Z' || blockedWritingToItsTerminal(program);
    }));

    EXPECT_EQ(show.session().waitForExit(), WaitStatus::killedBy(SIGTERM));
    show.session().refresh();
    EXPECT_TRUE(cursorOnAFreshLine(show.session().screen().picture()));
    EXPECT_TRUE(givenBackWhole(show.session(), show.peer()));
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
    DisturbedShow show(DisturbedShow::withoutCoreFiles(signal.ignoredByTheParent ? trap : ""));
    show.stepToPause(processorTypePause);

    show.signal(signal.signal);
    EXPECT_EQ(show.session().runToEnd(), WaitStatus::exited(0));
    EXPECT_TRUE(showsFinalPicture(show.session().screen().picture()));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalsLeftAlone,
                         ::testing::Values(LeftAlone{"HupIgnoredByTheParent", SIGHUP, true},
                                           LeftAlone{"TermIgnoredByTheParent", SIGTERM, true},
                                           LeftAlone{"Usr1IgnoredByTheParent", SIGUSR1, true},
                                           LeftAlone{"Xfsz", SIGXFSZ, false}),
                         testkit::CaseName());

}  // namespace
}  // namespace tmorph::testkit
