// Keys typed before the program starts belong to whatever reads the terminal
// after it: taking the terminal over must not throw them away.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "testkit/ProgramPaths.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowSession.h"
#include "testkit/TemporaryDirectory.h"
#include "testkit/TerminalPeer.h"

namespace tmorph::testkit {
namespace {

// The shell starts the show only when the test says so through the gate (a
// named pipe), by which time the typed line waits in the terminal; after the
// show it reads the first line left in the terminal.
constexpr const char* gatedShell =
    "read -r go < \"$1\"\n"
    "\"$0\"\n"
    "IFS= read -r line\n"
    "echo \"$line\" > \"$2\"\n";

TEST(KeysTypedAhead, BeforeTheShowStartsAreLeftForWhatRunsAfterIt) {
    const TemporaryDirectory directory;
    const std::string gate = directory.file("gate").string();
    const std::string after = directory.file("after").string();
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    ShowSession session(
        ProgramLaunch::shellScript(gatedShell, paths::steppedProgram, {gate, after}), {25, 80});

    session.terminal().sendKeys("typed ahead\r");
    {
        const TerminalPeer peer(session.terminal().deviceName());
        ASSERT_TRUE(peer.awaitQueuedInput(12)) << "the typed line never reached the terminal";
    }
    const int gateEnd = open(gate.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(gateEnd, 0);
    ASSERT_EQ(write(gateEnd, "go\n", 3), 3);
    (void)close(gateEnd);  // done with it
    // A line typed during the show, for the shell to read if the one typed
    // ahead is gone.
    // It must reach the line discipline while the show still has echo off,
    // or the terminal echoes it after the end.
    ASSERT_TRUE(session.awaitPause());
    const std::string duringTheShow = "typed during the show\r";
    session.terminal().sendKeys(duringTheShow);
    {
        const TerminalPeer peer(session.terminal().deviceName());
        ASSERT_TRUE(peer.awaitQueuedInput(12 + static_cast<int>(duringTheShow.size())))
            << "the line typed during the show never reached the terminal";
    }

    EXPECT_EQ(session.runToEnd(), WaitStatus::exited(0));
    EXPECT_TRUE(showsFinalPicture(session.screen().picture()));
    EXPECT_EQ(TemporaryDirectory::read(after), "typed ahead\n");
}

}  // namespace
}  // namespace tmorph::testkit
