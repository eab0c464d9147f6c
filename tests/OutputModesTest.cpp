// Output processing the user has set that would move the show's bytes from
// where they belong: a carriage return turned into a line feed (ocrnl) or
// dropped in column 1 (onocr), a line feed that also returns the carriage
// (onlret), lower case raised (olcuc). The show turns them off while it runs
// and gives them back with the rest of the modes: every picture is exact,
// and afterwards the terminal's modes are the user's again.

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <termios.h>

#include "testkit/CaseName.h"
#include "testkit/ProgramPaths.h"
#include "testkit/ReferenceShow.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowSession.h"
#include "testkit/TerminalPeer.h"

namespace tmorph::testkit {
namespace {

struct OutputMode {
    const char* name;
    const char* setting;  // as stty takes it
    tcflag_t flags;       // what it sets in c_oflag
    tcflag_t cleared;     // what it clears in c_oflag

    friend std::ostream& operator<<(std::ostream& out, const OutputMode& c) {
        return out << c.name;
    }
};

class OutputModes : public ::testing::TestWithParam<OutputMode> {};

TEST_P(OutputModes, LeaveEveryPictureExactAndAreTheUsersAgainAfterTheShow) {
    const OutputMode& mode = GetParam();
    ShowSession session(
        ProgramLaunch::shellScript(std::string("stty ") + mode.setting + " && exec \"$0\"",
                                   paths::steppedProgram),
        {25, 80});
    int pause = 0;
    std::optional<TerminalPeer> peer;
    while (session.awaitPause()) {
        if (!peer) peer.emplace(session.terminal().pid());
        ++pause;
        ASSERT_TRUE(showsPause(pause, session.screen().picture())) << "pause " << pause;
        session.resume();
    }
    EXPECT_EQ(pause, ReferenceShow::standard().pauses());
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(0));
    EXPECT_TRUE(showsFinalPicture(session.screen().picture()));
    ASSERT_TRUE(peer);
    const tcflag_t outputFlags = peer->modes().c_oflag;
    EXPECT_EQ(outputFlags & mode.flags, mode.flags) << "the user's output flags are gone";
    EXPECT_EQ(outputFlags & mode.cleared, 0u) << "the user's output flags are gone";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OutputModes,
    ::testing::Values(OutputMode{"Ocrnl", "ocrnl", OCRNL, 0},
                      OutputMode{"Olcuc", "olcuc", OLCUC, 0},
                      // Line feeds sent as they are: with ONLCR on, onlret and onocr
                      // change nothing the show sends.
                      OutputMode{"OcrnlWithoutOnlcr", "ocrnl -onlcr", OCRNL, ONLCR},
                      OutputMode{"OnlretOnocrWithoutOnlcr", "onlret onocr -onlcr", ONLRET | ONOCR,
                                 ONLCR}),
    testkit::CaseName());

}  // namespace
}  // namespace tmorph::testkit
