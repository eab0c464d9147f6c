// Whole pictures: where the entry declares synchronized output (Sync), the
// terminal shows each update once it has all of it, so every picture's write
// is one update, begun (Sync with 1) before its first byte and ended (Sync
// with 2) after its last; the give-back ends any update first, so that a
// picture that a signal cut short cannot leave the terminal showing nothing
// more. Where the entry does not declare it, nothing of the kind is sent.
// The test emulator ignores these strings, so the writes are looked at as
// the program made them (TerminalWriteLog), and the pictures through the
// emulator.

#include <csignal>
#include <cstddef>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal/PictureColours.h"
#include "testkit/CaseName.h"
#include "testkit/ColourTerminalTypes.h"
#include "testkit/CompiledTerminfo.h"
#include "testkit/ProgramPaths.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowSession.h"
#include "testkit/TerminalWriteLog.h"

namespace tmorph::testkit {
namespace {

// tmorph-sync's Sync with 1 and with 2.
constexpr std::string_view updateBegins = "\x1bP=1s\x1b\\";
constexpr std::string_view updateEnds = "\x1bP=2s\x1b\\";
// Any device control string, which the Sync of each type that has one
// begins with.
constexpr std::string_view deviceControl = "\x1bP";

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

::testing::AssertionResult isOneUpdate(std::string_view write) {
    if (write.starts_with(updateBegins) && write.ends_with(updateEnds) &&
        occurrences(write, updateBegins) == 1 && occurrences(write, updateEnds) == 1) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "not one update: " << ::testing::PrintToString(write);
}

::testing::AssertionResult endsAnUpdateFirst(std::string_view write) {
    if (write.starts_with(updateEnds) && occurrences(write, updateBegins) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "does not end an update first: " << ::testing::PrintToString(write);
}

ProgramLaunch steppedShowOn(const char* term, const CompiledTerminfo& database,
                            const TerminalWriteLog& log) {
    ProgramLaunch launch = ProgramLaunch::of(paths::steppedProgram);
    launch.term = term;
    launch.extraEnvironment = database.environment();
    return log.noting(launch);
}

class SynchronizedOutput : public ::testing::Test {
protected:
    const CompiledTerminfo database_{std::string(colourTerminalTypes)};
    const TerminalWriteLog log_;
};

TEST_F(SynchronizedOutput, MakesEveryPicturesWriteOneUpdateAndTheGiveBackEndsOneFirst) {
    ShowSession session(steppedShowOn("tmorph-sync", database_, log_), {25, 80});
    int pause = 0;
    while (session.awaitPause()) {
        ++pause;
        EXPECT_TRUE(showsPause(pause, session.screen().picture()));
        session.resume();
    }
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(0));
    EXPECT_TRUE(showsFinalPicture(session.screen().picture()));

    const std::vector<std::string> writes = log_.writes();
    ASSERT_GE(writes.size(), 2u) << "the show wrote its pictures and the give-back";
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
        EXPECT_TRUE(isOneUpdate(writes[i])) << "write " << i + 1 << " of " << writes.size();
    }
    EXPECT_TRUE(endsAnUpdateFirst(writes.back()));
}

// Given back in the middle of the show, by a signal at a pause.
TEST_F(SynchronizedOutput, EndsAnUpdateFirstWhenASignalEndsTheShow) {
    ShowSession session(steppedShowOn("tmorph-sync", database_, log_), {25, 80});
    stepToPause(session, 3);
    session.terminal().sendSignal(SIGTERM);
    const WaitStatus status = session.waitForExit();
    EXPECT_TRUE(status.signalled() && status.signal() == SIGTERM) << status;
    const std::vector<std::string> writes = log_.writes();
    ASSERT_GE(writes.size(), 2u);
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
        EXPECT_TRUE(isOneUpdate(writes[i])) << "write " << i + 1 << " of " << writes.size();
    }
    EXPECT_TRUE(endsAnUpdateFirst(writes.back()));
}

// Nowhere else: a type without Sync gets no such string, nor any other
// device control string.
TEST_F(SynchronizedOutput, IsNotSentWhereTheEntryDoesNotDeclareIt) {
    ShowSession session(steppedShowOn("xterm-256color", database_, log_), {25, 80},
                        PseudoTerminal::Stepping::off);
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(0));
    EXPECT_TRUE(showsFinalPicture(session.screen().picture()));
    const std::vector<std::string> writes = log_.writes();
    ASSERT_FALSE(writes.empty()) << "no write to the terminal was noted";
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].find(deviceControl), std::string::npos)
            << "write " << i + 1 << ": " << ::testing::PrintToString(writes[i]);
    }
}

}  // namespace
}  // namespace tmorph::testkit
