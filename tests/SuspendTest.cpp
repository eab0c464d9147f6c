// Stopped during the show, by Ctrl-Z or by a signal of background terminal
// access: the terminal is given back while the show stands stopped, and
// taken over and redrawn whole when it goes on, since another program may
// have drawn meanwhile.

#include <csignal>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/types.h>

#include "testkit/CaseName.h"
#include "testkit/DisturbedShow.h"
#include "testkit/ProcessProbe.h"
#include "testkit/ProgramPaths.h"
#include "testkit/ShowChecks.h"

namespace tmorph::testkit {
namespace {

constexpr const char* ctrlZ = "\x1a";
constexpr const char* enter = "\r";
constexpr int pauseOfTheStop = 9;

// A user's shell with job control: Ctrl-Z stops the show's job and the shell
// goes on, waits for a line and then brings the job back. (The shell's note
// that the job stopped lands on the picture; the redraw covers it.)
constexpr const char* jobControlShell =
    "\"$0\"\n"
    "read -r line\n"
    "fg >/dev/null\n";

// Once the job has stopped, the shell takes the terminal back, notes the
// stop and reads its line: by the time it waits there, everything the job
// wrote before stopping and the shell's note are on the terminal.
void awaitTheShellReadingItsLine(ShowSession& session) {
    session.terminal().awaitWaitingForInput("the shell reading its line after the show's stop");
    session.refresh();
}

// After its stops the show goes on to its normal end, echo given back.
void expectTheShowToEndAsItShould(DisturbedShow& show) {
    EXPECT_EQ(show.session().runToEnd(), WaitStatus::exited(0));
    EXPECT_TRUE(showsFinalPicture(show.session().screen().picture()));
    EXPECT_TRUE(show.peer().echoes()) << "echo is off after the show";
}

struct StopCase {
    const char* name;
    const char* keys;  // typed; or, without keys, the signal sent
    int signal;

    friend std::ostream& operator<<(std::ostream& out, const StopCase& c) { return out << c.name; }
};

class Stops : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stops, GiveTheTerminalBackAndGoingOnRedrawsTheWholePicture) {
    const StopCase& stop = GetParam();
    DisturbedShow show(DisturbedShow::underAJobControlShell(jobControlShell));
    show.stepToPause(pauseOfTheStop);
    ShowSession& session = show.session();
    const TerminalPeer& peer = show.peer();

    if (stop.keys != nullptr) {
        session.terminal().sendKeys(stop.keys);
    } else {
        ASSERT_NE(show.program(), session.terminal().pid()) << "the shell runs no program";
        show.signal(stop.signal);
    }
    awaitTheShellReadingItsLine(session);
    const ScreenPicture stopped = session.screen().picture();
    EXPECT_TRUE(stopped.cursorVisible) << stopped;
    EXPECT_TRUE(peer.echoes()) << "echo is off while the show is stopped";
    EXPECT_TRUE(scrollsTheWholeScreen(session, peer)) << "while the show is stopped";

    peer.write("\x1b[2J");  // what another program drew meanwhile
    session.terminal().sendKeys(enter);
    session.resume();
    ASSERT_TRUE(session.awaitPause()) << "the show did not go on after fg";
    EXPECT_TRUE(showsPause(pauseOfTheStop + 1, session.screen().picture()));
    EXPECT_FALSE(peer.echoes()) << "echo is on again while the show goes on";

    EXPECT_EQ(session.runToEnd(), WaitStatus::exited(0)) << "the shell's status, the show's";
    EXPECT_TRUE(showsFinalPicture(session.screen().picture()));
    EXPECT_TRUE(peer.echoes()) << "echo is off after the show";
    EXPECT_TRUE(scrollsTheWholeScreen(session, peer)) << "after the show";
}

// SIGTTOU and SIGTTIN come from the kernel when a program in the background
// writes to or reads from its terminal, or from kill; they stop the program
// like Ctrl-Z, and the shell's fg continues it.
INSTANTIATE_TEST_SUITE_P(Ways, Stops,
                         ::testing::Values(StopCase{"CtrlZ", ctrlZ, 0},
                                           StopCase{"KillTtou", nullptr, SIGTTOU},
                                           StopCase{"KillTtin", nullptr, SIGTTIN},
                                           StopCase{"KillTstp", nullptr, SIGTSTP}),
                         testkit::CaseName());

// Stops that come while the show stands stopped: Ctrl-Z (or a SIGSTOP, which
// gives nothing back), then "bg" sends it on in the background, where it
// stops again for want of the terminal before drawing anything, the terminal
// still the shell's; "fg" brings it back, and it draws its whole picture and
// goes on.
class StopsThenBg : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopsThenBg, StopAgainWithoutDrawingAndFgGoesOn) {
    const StopCase& stop = GetParam();
    // As an interactive shell does, the shell takes its own modes back once
    // the show has stopped: a SIGSTOP leaves the show's.
    constexpr const char* shellScript =
        "modes=$(stty -g)\n"
        "\"$0\"\n"
        "stty \"$modes\"\n"
        "read -r line\n"
        "bg >/dev/null\n"
        "read -r line\n"
        "fg >/dev/null\n";
    DisturbedShow show(DisturbedShow::underAJobControlShell(shellScript));
    show.stepToPause(pauseOfTheStop);
    ShowSession& session = show.session();
    const TerminalPeer& peer = show.peer();
    const pid_t program = show.program();
    ASSERT_NE(program, session.terminal().pid()) << "the shell runs no program";

    if (stop.keys != nullptr) {
        session.terminal().sendKeys(stop.keys);
    } else {
        show.signal(stop.signal);
    }
    awaitTheShellReadingItsLine(session);
    peer.write("\x1b[2J");  // only a drawing in the background would bring the picture back
    session.terminal().sendKeys(enter);  // bg
    // The shell has read its line, sent the show on, and reads the next one.
    ASSERT_TRUE(ProcessProbe::await([&] { return peer.queuedInput() == 0; }));
    awaitTheShellReadingItsLine(session);
    ASSERT_TRUE(ProcessProbe::await([&] { return ProcessProbe(program).stopped(); }))
        << "the show did not stop in the background";
    session.refresh();
    for (int row = 1; row <= 20; ++row) {
        EXPECT_TRUE(session.screen().picture().rowBlank(row))
            << "the show drew in the background:\n"
            << session.screen().dump();
    }
    EXPECT_TRUE(peer.echoes()) << "echo is off while the show is stopped in the background";
    EXPECT_TRUE(session.screen().picture().cursorVisible) << session.screen().picture();

    session.terminal().sendKeys(enter);  // fg
    session.resume();
    ASSERT_TRUE(session.awaitPause()) << "the show did not go on after fg";
    EXPECT_TRUE(showsPause(pauseOfTheStop + 1, session.screen().picture()));
    expectTheShowToEndAsItShould(show);
}

INSTANTIATE_TEST_SUITE_P(Ways, StopsThenBg,
                         ::testing::Values(StopCase{"CtrlZ", ctrlZ, 0},
                                           StopCase{"KillStop", nullptr, SIGSTOP}),
                         testkit::CaseName());

// A second Ctrl-Z, after fg, gives the terminal back as the first did: the
// program is taken over again each time it goes on.
TEST(Suspend, CtrlZAgainAfterFgGivesTheTerminalBackAgain) {
    constexpr const char* shellScript =
        "\"$0\"\n"
        "read -r line\n"
        "fg >/dev/null\n"
        "read -r line\n"
        "fg >/dev/null\n";
    DisturbedShow show(DisturbedShow::underAJobControlShell(shellScript));
    show.stepToPause(pauseOfTheStop);
    ShowSession& session = show.session();
    const TerminalPeer& peer = show.peer();
    for (int stop = 1; stop <= 2; ++stop) {
        SCOPED_TRACE("stop " + std::to_string(stop));
        session.terminal().sendKeys(ctrlZ);
        awaitTheShellReadingItsLine(session);
        EXPECT_TRUE(session.screen().picture().cursorVisible) << session.screen().picture();
        EXPECT_TRUE(peer.echoes()) << "echo is off while the show is stopped";
        session.terminal().sendKeys(enter);  // fg
        session.resume();
        ASSERT_TRUE(session.awaitPause()) << "the show did not go on after fg";
        EXPECT_TRUE(showsPause(pauseOfTheStop + stop, session.screen().picture()));
    }
    expectTheShowToEndAsItShould(show);
}

// Ctrl-S stops the terminal's output and the show waits in the middle of a
// write; a stop signal gives the modes back at once and the rest of the
// terminal as soon as the output flows again, and then stops the show. Once
// it goes on, it draws its whole picture.
TEST(Suspend, StopWhileTheOutputIsHeldGivesTheModesBackAtOnceAndStopsOnceTheOutputFlows) {
    // As the job-control shell, which first reads the line typed with Ctrl-S.
    constexpr const char* shellScript =
        "\"$0\"\n"
        "read -r typed\n"
        "read -r line\n"
        "fg >/dev/null\n";
    DisturbedShow show(DisturbedShow::underAJobControlShell(shellScript));
    show.stepToPause(pauseOfTheStop);
    ShowSession& session = show.session();
    const pid_t program = show.program();
    ASSERT_NE(program, session.terminal().pid()) << "the shell runs no program";
    show.holdTheOutput();
    show.resumeIntoAHeldWrite();

    // Not Ctrl-Z: a key that raises a signal also lets the output flow again.
    show.signal(SIGTSTP);
    show.awaitTheModesBackAndTheRestHeld();

    show.releaseTheOutput();
    ASSERT_TRUE(ProcessProbe::await([&] { return ProcessProbe(program).stopped(); }))
        << "the show did not stop";
    awaitTheShellReadingItsLine(session);
    EXPECT_TRUE(session.screen().picture().cursorVisible) << session.screen().picture();
    EXPECT_TRUE(scrollsTheWholeScreen(session, show.peer())) << "while the show is stopped";

    session.terminal().sendKeys(enter);
    ASSERT_TRUE(session.awaitPause()) << "the show did not go on after fg";
    EXPECT_TRUE(showsPause(pauseOfTheStop + 1, session.screen().picture()));
    expectTheShowToEndAsItShould(show);
}

// The test kit's program leads its own session, so its process group is
// orphaned and the kernel discards the SIGTSTP it raises: the show cannot
// stop, and must neither hang nor lose its picture.
TEST(Suspend, CtrlZWhereNothingCanStopTheShowRedrawsItAndGoesOn) {
    constexpr int pause = 5;
    DisturbedShow show(ProgramLaunch::of(paths::steppedProgram));
    show.stepToPause(pause);
    ShowSession& session = show.session();
    show.peer().write("\x1b[2J");
    session.refresh();

    session.terminal().sendKeys(ctrlZ);
    // At a pause the show writes nothing unless it acts on a signal.
    ASSERT_TRUE(session.terminal().readOutput(PseudoTerminal::pauseTimeout))
        << "nothing came after Ctrl-Z";
    session.resume();
    ASSERT_TRUE(session.awaitPause());
    EXPECT_TRUE(showsPause(pause + 1, session.screen().picture()));

    EXPECT_EQ(session.runToEnd(), WaitStatus::exited(0));
    EXPECT_TRUE(showsFinalPicture(session.screen().picture()));
}

}  // namespace
}  // namespace tmorph::testkit
