// Ctrl-Z during the show: the terminal is given back while the show stands
// stopped, and taken over and redrawn whole when it goes on, since another
// program may have drawn meanwhile.

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/types.h>

#include "testkit/ProgramPaths.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowSession.h"
#include "testkit/TerminalPeer.h"

namespace tmorph::harness {
namespace {

constexpr PseudoTerminal::Size standardSize{25, 80};
constexpr const char* ctrlZ = "\x1a";
constexpr const char* enter = "\r";
constexpr int pauseOfTheStop = 9;

// A user's shell with job control: Ctrl-Z stops the show's job and the shell
// goes on, waits for a line and then brings the job back. (The shell's note
// that the job stopped lands on the picture; the redraw covers it.)
constexpr const char* jobControlShell =
    "set -m\n"
    "\"$0\"\n"
    "read -r line\n"
    "fg >/dev/null\n";

// The foreground process group of the terminal that process is on, as the
// kernel reports it in /proc/<pid>/stat (the field after tty_nr).
pid_t foregroundGroupSeenBy(pid_t process) {
    std::ifstream in("/proc/" + std::to_string(process) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t commandEnd = stat.rfind(')');
    if (commandEnd == std::string::npos) {
        throw std::runtime_error("no stat for process " + std::to_string(process));
    }
    std::istringstream fields(stat.substr(commandEnd + 1));
    std::string state;
    long parent = 0, group = 0, session = 0, terminal = 0, foreground = 0;
    fields >> state >> parent >> group >> session >> terminal >> foreground;
    return static_cast<pid_t>(foreground);
}

// The shell takes the terminal back as soon as the job has stopped, after
// everything the job wrote before stopping.
void awaitTheShellInTheForeground(ShowSession& session) {
    const pid_t shell = session.terminal().pid();
    const auto deadline = std::chrono::steady_clock::now() + PseudoTerminal::pauseTimeout;
    while (foregroundGroupSeenBy(shell) != shell) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the show's job did not stop");
        }
        session.terminal().readOutput(std::chrono::milliseconds(10));
    }
    session.refresh();
}

TEST(Suspend, CtrlZGivesTheTerminalBackAndGoingOnRedrawsTheWholePicture) {
    ShowSession session(
        ProgramLaunch::of("/bin/bash", {"-c", jobControlShell, paths::steppedProgram}),
        standardSize);
    stepToPause(session, pauseOfTheStop);
    const TerminalPeer peer(session.terminal().pid());

    session.terminal().sendKeys(ctrlZ);
    awaitTheShellInTheForeground(session);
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

// The harness's program leads its own session, so its process group is
// orphaned and the kernel discards the SIGTSTP it raises: the show cannot
// stop, and must neither hang nor lose its picture.
TEST(Suspend, CtrlZWhereNothingCanStopTheShowRedrawsItAndGoesOn) {
    constexpr int pause = 5;
    ShowSession session(ProgramLaunch::of(paths::steppedProgram), standardSize);
    stepToPause(session, pause);
    const TerminalPeer peer(session.terminal().pid());
    peer.write("\x1b[2J");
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
}  // namespace tmorph::harness
