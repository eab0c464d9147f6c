// Standard output redirected to something that fails in the middle of the
// show: a full disk or a file that may grow no further gives one report
// that names the failure, on standard error when standard output takes
// nothing more, and exit status 1; a reader that leaves ends the program
// quietly, as a broken pipe ends any filter.

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "testkit/CaseName.h"
#include "testkit/ProgramPaths.h"
#include "testkit/PseudoTerminal.h"
#include "testkit/RedirectedRun.h"
#include "testkit/TemporaryDirectory.h"
#include "testkit/TerminalPeer.h"

namespace tmorph::testkit {
namespace {

struct FailingOutput {
    const char* name;
    // What the shell does before it runs the show with standard output
    // redirected; "$1" is a file in a fresh directory.
    const char* redirection;
    const char* message;

    friend std::ostream& operator<<(std::ostream& out, const FailingOutput& c) {
        return out << c.name;
    }
};

class FailingOutputs : public ::testing::TestWithParam<FailingOutput> {};

// The report alone, once: a line end, the message, where it happened (eight
// characters of the module name from its third on), a line end.
std::regex reportOnly(const std::string& message) {
    return std::regex("\r\n" + message +
                      " in module orph     at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
}

TEST_P(FailingOutputs, ReportTheFailureOnceOnStandardErrorAndEndWithStatus1) {
    const FailingOutput& output = GetParam();
    const TemporaryDirectory directory;
    const RedirectedRun run = RedirectedRun::of(ProgramLaunch::shellScript(
        output.redirection, paths::steppedProgram, {directory.file("output").string()}));

    EXPECT_EQ(run.status, WaitStatus::exited(1));
    EXPECT_TRUE(std::regex_match(run.errors, reportOnly(output.message)))
        << "standard error: \"" << run.errors << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FailingOutputs,
    ::testing::Values(
        FailingOutput{"FullDevice", "exec \"$0\" >/dev/full", "Disk full"},
        // The file may grow to 8 blocks, a few KiB of the show: the output stops
        // in its middle. The show ignores SIGXFSZ, so the write fails with
        // EFBIG, as it does for a caller that ignores the signal itself. The
        // disk itself is not full: like every failure without a message of
        // its own, this one is a device fault.
        FailingOutput{"FileSizeLimit", "ulimit -f 8; exec \"$0\" >\"$1\"", "Device fault"},
        FailingOutput{"FileSizeLimitWithTheSignalIgnored",
                      "ulimit -f 8; trap '' XFSZ; exec \"$0\" >\"$1\"", "Device fault"},
        // A descriptor open for reading only: every write fails (EBADF).
        FailingOutput{"OpenForReadingOnly", "exec \"$0\" </dev/null 1</dev/null", "Device fault"}),
    testkit::CaseName());

// Standard output the terminal itself, opened for reading only: a terminal
// that takes no write is not one that hung up. The report goes to standard
// error, no key is awaited, and the terminal modes are given back.
TEST(ReadOnlyTerminal, ReportsTheFailureOnStandardErrorAndEndsWithStatus1) {
    const TemporaryDirectory directory;
    ProgramLaunch launch =
        ProgramLaunch::shellScript("exec \"$0\" 1</dev/tty", paths::steppedProgram);
    launch.standardErrorFile = directory.file("errors").string();
    PseudoTerminal terminal(launch, {25, 80});
    const TerminalPeer peer(terminal.deviceName());

    EXPECT_EQ(terminal.waitForExit(), WaitStatus::exited(1));
    const std::string errors = TemporaryDirectory::read(launch.standardErrorFile);
    EXPECT_TRUE(std::regex_match(errors, reportOnly("Device fault")))
        << "standard error: \"" << errors << "\"";
    EXPECT_TRUE(peer.echoes()) << "echo is off after the program ended";
}

// A pipe whose reader takes the first bytes and goes while the show stands
// at its first pause: the next write breaks the pipe.
TEST(BrokenPipe, EndsTheProgramQuietlyBySigpipe) {
    const TemporaryDirectory directory;
    const std::string pipePath = directory.file("pipe").string();
    const std::string errorsPath = directory.file("errors").string();
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    // Opened before the show, so that its side does not wait for a reader.
    const int reader = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    PseudoTerminal terminal(
        ProgramLaunch::shellScript("exec \"$0\" >\"$1\" 2>\"$2\"", paths::steppedProgram,
                                   {pipePath, errorsPath}),
        {25, 80}, PseudoTerminal::Stepping::on);
    ASSERT_TRUE(terminal.awaitPause());
    char firstBytes[16];
    EXPECT_GT(read(reader, firstBytes, sizeof firstBytes), 0) << "nothing in the pipe";
    (void)close(reader);  // done with it
    terminal.stopStepping();

    EXPECT_EQ(terminal.waitForExit(), WaitStatus::killedBy(SIGPIPE));
    EXPECT_EQ(TemporaryDirectory::read(errorsPath), "");
    EXPECT_EQ(terminal.outputBytes(), 0u) << "the show wrote on the terminal";
}

}  // namespace
}  // namespace tmorph::testkit
