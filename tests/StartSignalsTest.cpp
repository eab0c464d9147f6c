// Signals and resizes at the most delicate moment of the start: right after
// the program's first change of the terminal modes, put there by a preloaded
// library (testkit/shim/ModeChangeShim.cpp). The handlers are in place by
// then, and so is what a fault gives back, so nothing is lost: an ending
// signal or a fault ends the program with echo on and nothing drawn, and a
// resize to a terminal too small for the picture means that nothing is drawn
// until the terminal is large enough again.

#include <csignal>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "testkit/CaseName.h"
#include "testkit/DisturbedShow.h"
#include "testkit/ShowChecks.h"

namespace tmorph::testkit {
namespace {

// The stepped show with the shim preloaded and told what to do.
ProgramLaunch disturbedStart(const std::string& disturbance) {
    return DisturbedShow::withTheShim(DisturbedShow::withoutCoreFiles(), disturbance);
}

struct StartSignal {
    const char* name;
    int signal;

    friend std::ostream& operator<<(std::ostream& out, const StartSignal& c) {
        return out << c.name;
    }
};

class SignalAtTheStart : public ::testing::TestWithParam<StartSignal> {};

TEST_P(SignalAtTheStart, EndsTheProgramBySignalWithEchoOnAndNothingDrawn) {
    const StartSignal& start = GetParam();
    DisturbedShow show(disturbedStart("TMORPH_SHIM_SIGNAL=" + std::to_string(start.signal)));

    EXPECT_EQ(show.session().waitForExit(), WaitStatus::killedBy(start.signal));
    EXPECT_TRUE(show.peer().echoes()) << "echo is off after the program ended";
    EXPECT_EQ(show.terminal().outputBytes(), 0u) << show.session().screen().dump();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtTheStart,
                         ::testing::Values(StartSignal{"TERM", SIGTERM}, StartSignal{"HUP", SIGHUP},
                                           StartSignal{"USR1", SIGUSR1},
                                           StartSignal{"RTMIN", SIGRTMIN},
                                           StartSignal{"SEGV", SIGSEGV}, StartSignal{"BUS", SIGBUS},
                                           StartSignal{"ILL", SIGILL}, StartSignal{"FPE", SIGFPE},
                                           StartSignal{"ABRT", SIGABRT},
                                           StartSignal{"TRAP", SIGTRAP},
                                           StartSignal{"SYS", SIGSYS}),
                         testkit::CaseName());

// The break keys' signals change nothing; a stop (which the kernel drops
// here, the program's group being orphaned) and a continue give the terminal
// back and take it over again before anything is drawn. Either way the show
// runs as it always does.
class HarmlessSignalAtTheStart : public ::testing::TestWithParam<StartSignal> {};

TEST_P(HarmlessSignalAtTheStart, LeavesTheShowAsItIs) {
    const StartSignal& start = GetParam();
    DisturbedShow show(disturbedStart("TMORPH_SHIM_SIGNAL=" + std::to_string(start.signal)));
    ShowSession& session = show.session();

    ASSERT_TRUE(session.awaitPause());
    EXPECT_TRUE(showsPause(1, session.screen().picture()));
    EXPECT_EQ(session.runToEnd(), WaitStatus::exited(0));
    EXPECT_TRUE(showsFinalPicture(session.screen().picture()));
}

INSTANTIATE_TEST_SUITE_P(Signals, HarmlessSignalAtTheStart,
                         ::testing::Values(StartSignal{"INT", SIGINT}, StartSignal{"QUIT", SIGQUIT},
                                           StartSignal{"TSTP", SIGTSTP},
                                           StartSignal{"CONT", SIGCONT},
                                           StartSignal{"WINCH", SIGWINCH}),
                         testkit::CaseName());

TEST(ResizeAtTheStart, ToATerminalTooSmallDrawsNothingUntilItIsLargeEnoughAgain) {
    DisturbedShow show(disturbedStart("TMORPH_SHIM_SIZE=20x60"));
    ShowSession& session = show.session();

    ASSERT_TRUE(session.awaitPause());
    EXPECT_EQ(session.terminal().outputBytes(), 0u) << "the show drew on a 60x20 terminal:\n"
                                                    << session.screen().dump();

    session.resize(DisturbedShow::standardSize);
    ASSERT_TRUE(session.terminal().readOutput(PseudoTerminal::pauseTimeout))
        << "nothing was drawn at 80x25";
    session.terminal().awaitWaitingForInput("the show standing still after its redraw");
    session.refresh();
    EXPECT_TRUE(showsPause(1, session.screen().picture())) << "redrawn at 80x25";

    EXPECT_EQ(session.runToEnd(), WaitStatus::exited(0));
    EXPECT_TRUE(showsFinalPicture(session.screen().picture()));
}

}  // namespace
}  // namespace tmorph::testkit
