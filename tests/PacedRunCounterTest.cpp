// The counter that the run benchmark preloads into the paced run
// (bench/PacedRunCounter.cpp): the sleeps and the writes it reports are the
// benchmark's figures, so a call it misses, or one it counts that did not
// reach the terminal, makes a wrong claim. A program that makes known calls
// stands in for the show.

#include <cstddef>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/CaseName.h"
#include "testkit/ProgramPaths.h"
#include "testkit/PseudoTerminal.h"
#include "testkit/RedirectedRun.h"
#include "testkit/TemporaryDirectory.h"

namespace tmorph::testkit {
namespace {

constexpr const char* counterPath = TMORPH_PACED_RUN_COUNTER_PATH;
// What the counter keeps the time and size of; it counts the writes beyond.
constexpr std::size_t notesKept = 1 << 16;

// The report, line by line: "sleeps N", "writes N", then "write <ns> <bytes>"
// for each write in order.
struct Report {
    long sleeps = -1;
    long writes = -1;
    std::vector<long long> times;
    std::vector<long> bytes;
    std::string unreadLines;
};

Report readReport(const std::string& path) {
    std::ifstream in(path);
    Report report;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::istringstream fields(line);
        std::string what;
        fields >> what;
        bool read = false;
        if (lineNumber == 1 && what == "sleeps") {
            read = static_cast<bool>(fields >> report.sleeps);
        } else if (lineNumber == 2 && what == "writes") {
            read = static_cast<bool>(fields >> report.writes);
        } else if (lineNumber > 2 && what == "write") {
            long long nanoseconds = 0;
            long bytes = 0;
            read = static_cast<bool>(fields >> nanoseconds >> bytes);
            report.times.push_back(nanoseconds);
            report.bytes.push_back(bytes);
        }
        std::string rest;
        if (!read || fields >> rest) report.unreadLines += line + "\n";
    }
    return report;
}

enum class Output { file, terminal };

struct CountedCase {
    const char* name;
    Output output;
    std::vector<std::string> calls;
    long sleeps;
    std::vector<long> writes;  // the bytes of each write the counter must see

    friend std::ostream& operator<<(std::ostream& out, const CountedCase& c) {
        return out << c.name;
    }
};

class PacedRunCounter : public ::testing::TestWithParam<CountedCase> {};

// Runs the known calls with the counter preloaded; returns its report.
Report countedRun(const CountedCase& counted) {
    const TemporaryDirectory directory;
    const std::string reportFile = directory.file("counts").string();
    ProgramLaunch launch = ProgramLaunch::of(paths::knownCalls, counted.calls);
    launch.extraEnvironment = {std::string("LD_PRELOAD=") + counterPath,
                               "TMORPH_BENCH_COUNTS=" + reportFile,
                               // A sanitized build would refuse a library loaded before it.
                               "ASAN_OPTIONS=verify_asan_link_order=0"};
    if (counted.output == Output::file) {
        const RedirectedRun run = RedirectedRun::of(launch);
        EXPECT_EQ(run.status, WaitStatus::exited(0)) << run.errors;
    } else {
        PseudoTerminal terminal(launch, {25, 80});
        EXPECT_EQ(terminal.waitForExit(), WaitStatus::exited(0)) << terminal.takeOutput();
    }
    return readReport(reportFile);
}

TEST_P(PacedRunCounter, ReportsTheSleepsAndTheWritesThatReachStandardOutput) {
    const CountedCase& counted = GetParam();
    const Report report = countedRun(counted);

    EXPECT_EQ(report.unreadLines, "");
    EXPECT_EQ(report.sleeps, counted.sleeps);
    EXPECT_EQ(report.writes, static_cast<long>(counted.writes.size()));
    EXPECT_EQ(report.bytes, counted.writes);
    for (std::size_t i = 1; i < report.times.size(); ++i) {
        EXPECT_LE(report.times[i - 1], report.times[i])
            << "write " << i + 1 << " went back in time";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PacedRunCounter,
    ::testing::Values(
        CountedCase{"NothingCalled", Output::file, {}, 0, {}},
        CountedCase{"WritesToStandardOutputInTheirOrder",
                    Output::file,
                    {"stdout:3", "stdout:5", "stdout:1"},
                    0,
                    {3, 5, 1}},
        CountedCase{"WritesThroughADescriptorOfItsOwnToTheSameFile",
                    Output::file,
                    {"own:4", "stdout:2", "own:6"},
                    0,
                    {4, 2, 6}},
        CountedCase{"WritesThroughADescriptorOfItsOwnToTheSameTerminal",
                    Output::terminal,
                    {"own:4", "stdout:2", "own:6"},
                    0,
                    {4, 2, 6}},
        // Standard error is a file of its own here, and /dev/null a device
        // of its own.
        CountedCase{"NotWritesToOtherFiles",
                    Output::file,
                    {"stderr:7", "null:8", "stdout:2", "stderr:1"},
                    0,
                    {2}},
        // On a terminal standard error is the same terminal.
        CountedCase{"WritesToStandardErrorOnTheSameTerminal",
                    Output::terminal,
                    {"stderr:7", "null:8", "stdout:2"},
                    0,
                    {7, 2}},
        CountedCase{"NotWritesOfNothing", Output::file, {"stdout:0", "own:0", "stdout:1"}, 0, {1}},
        CountedCase{"EverySleepingCall",
                    Output::file,
                    {"ppoll", "nanosleep", "clock_nanosleep", "stdout:1", "ppoll"},
                    4,
                    {1}}),
    testkit::CaseName());

// A run with more writes than the counter keeps notes of: every write is
// counted, the first ones noted.
TEST(PacedRunCounterBeyondItsNotes, CountsEveryWriteAndNotesTheFirstOnes) {
    const std::size_t writes = notesKept + 100;
    const CountedCase counted{
        "", Output::file, {"stdout:2", "stdout:1x" + std::to_string(writes - 1)}, 0, {}};
    const Report report = countedRun(counted);

    EXPECT_EQ(report.unreadLines, "");
    EXPECT_EQ(report.writes, static_cast<long>(writes));
    ASSERT_EQ(report.bytes.size(), notesKept);
    EXPECT_EQ(report.bytes.front(), 2);
    EXPECT_EQ(report.bytes.back(), 1);
}

}  // namespace
}  // namespace tmorph::testkit
