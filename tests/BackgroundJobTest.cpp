// The show as a background job of a shell with job control: started with
// "&", or stopped with Ctrl-Z and sent on with "bg". It stops for want of the
// terminal ("Stopped (tty output)"), and while it stands stopped the
// terminal is the shell's as it was: the open file that the shell, the show
// and every program on the terminal share has the file status flags it had
// (not made non-blocking), so that a program the shell runs meanwhile reads
// the terminal as always.

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "testkit/CaseName.h"
#include "testkit/ProcessProbe.h"
#include "testkit/ProgramPaths.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowSession.h"
#include "testkit/TemporaryDirectory.h"

namespace tmorph::testkit {
namespace {

constexpr const char* ctrlZ = "\x1a";

struct BackgroundStart {
    const char* name;
    // How the shell puts the show in the background ("$0" is the show).
    const char* start;
    bool stoppedWithCtrlZ;  // the show starts in the foreground, and Ctrl-Z stops it

    friend std::ostream& operator<<(std::ostream& out, const BackgroundStart& c) {
        return out << c.name;
    }
};

// After the start the shell waits at the gate ("$2", a named pipe) until the
// test has looked, then reads one byte of the terminal with a program of its
// own and notes it and its status in "$1"; then it ends the show.
std::string shellScript(const BackgroundStart& start) {
    return std::string("set -m\n") + start.start +
           "\n"
           "read -r go < \"$2\"\n"
           "head -c 1 > \"$1\"\n"
           "echo \" status $?\" >> \"$1\"\n"
           "kill -KILL %1\n";
}

std::vector<pid_t> childrenOf(pid_t process) {
    const std::string task = std::to_string(process);
    std::ifstream list("/proc/" + task + "/task/" + task + "/children");
    std::vector<pid_t> children;
    for (pid_t child = 0; list >> child;) children.push_back(child);
    return children;
}

std::string commandOf(pid_t process) {
    std::ifstream comm("/proc/" + std::to_string(process) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The file status flags of the process's descriptor, as /proc tells them.
int fileStatusFlags(pid_t process, int fd) {
    std::ifstream info("/proc/" + std::to_string(process) + "/fdinfo/" + std::to_string(fd));
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("flags:", 0) == 0) return std::stoi(line.substr(6), nullptr, 8);
    }
    return -1;
}

class BackgroundJob : public ::testing::TestWithParam<BackgroundStart> {};

TEST_P(BackgroundJob, StoppedLeavesTheTerminalAsTheShellHadIt) {
    const BackgroundStart& start = GetParam();
    const TemporaryDirectory directory;
    const std::string noted = directory.file("noted").string();
    const std::string gate = directory.file("gate").string();
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    // Held open both ways, so that the shell's open of the gate does not
    // wait for a writer, and its read does.
    const int gateEnd = open(gate.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(gateEnd, 0);
    ShowSession session(ProgramLaunch::of("/bin/bash", {"-c", shellScript(start),
                                                        paths::steppedProgram, noted, gate}),
                        {25, 80});
    const pid_t shell = session.terminal().pid();
    if (start.stoppedWithCtrlZ) {
        stepToPause(session, 5);
        session.terminal().sendKeys(ctrlZ);
    }
    std::optional<pid_t> show;
    ASSERT_TRUE(ProcessProbe::await([&] {
        for (pid_t child : childrenOf(shell)) {
            if (commandOf(child) == "tmorph-stepped") show = child;
        }
        return show.has_value();
    }));
    // At the gate the shell has done with the start (and "bg"); the show then
    // stops as soon as it reaches for the terminal.
    ASSERT_TRUE(ProcessProbe::await([&] { return ProcessProbe(shell).waitsForInput(); }));
    ASSERT_TRUE(ProcessProbe::await([&] { return ProcessProbe(*show).stopped(); }))
        << "the show did not stop in the background";

    const int flags = fileStatusFlags(shell, 0);
    ASSERT_NE(flags, -1);
    EXPECT_EQ(flags & O_NONBLOCK, 0)
        << "the terminal's shared open file is non-blocking while the show is stopped";
    ASSERT_EQ(write(gateEnd, "go\n", 3), 3);
    // A key typed only once the shell's program waits for it (or has failed).
    std::optional<pid_t> reader;
    ASSERT_TRUE(ProcessProbe::await([&] {
        for (pid_t child : childrenOf(shell)) {
            if (commandOf(child) == "head" && ProcessProbe(child).waitsForInput()) reader = child;
        }
        return reader.has_value() ||
               TemporaryDirectory::read(noted).find("status") != std::string::npos;
    }));
    if (reader) session.terminal().sendKeys("x\r");
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(0));
    EXPECT_EQ(TemporaryDirectory::read(noted), "x status 0\n")
        << "the shell's program could not read the terminal";
    (void)close(gateEnd);  // done with it
}

INSTANTIATE_TEST_SUITE_P(Starts, BackgroundJob,
                         ::testing::Values(BackgroundStart{"Ampersand", "\"$0\" &", false},
                                           BackgroundStart{"AmpersandWithTostop",
                                                           "stty tostop; \"$0\" &", false},
                                           BackgroundStart{"CtrlZThenBg", "\"$0\"\nbg", true}),
                         testkit::CaseName());

}  // namespace
}  // namespace tmorph::testkit
