// The terminal goes away in the middle of the show (its window closed, the
// line dropped): the program must end soon, by the hang-up unless that is
// ignored, and never spin on a terminal that can take no more output. With
// the hang-up ignored, the report names the failed write: a device I/O
// error. The same holds for a terminal that is not the program's
// controlling one, whose hang-up sends no signal at all.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <pty.h>
#include <regex>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "testkit/CaseName.h"
#include "testkit/DisturbedShow.h"
#include "testkit/ProgramPaths.h"
#include "testkit/TemporaryDirectory.h"

namespace tmorph::testkit {
namespace {

// Both far more than ending takes. A program that carried on would be
// killed at the wait's limit; one that spun on failed writes and then ended
// would have used far more processor time.
constexpr PseudoTerminal::Timeout endingLimit = std::chrono::seconds(10);
constexpr double cpuSecondsAllowed = 2.0;

// The report of a write that failed as a hung-up terminal fails, on
// standard error, the terminal being gone.
const std::regex deviceIoErrorReport(
    "\r\nDevice I/O error in module orph     at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");

struct HangUpCase {
    const char* name;
    ProgramLaunch launch;
    PseudoTerminal::Stepping stepping;
    WaitStatus ending;
    bool reportsTheFailure;  // or says nothing on standard error

    friend std::ostream& operator<<(std::ostream& out, const HangUpCase& c) {
        return out << c.name;
    }
};

class HangUp : public ::testing::TestWithParam<HangUpCase> {};

double cpuSeconds(const rusage& usage) {
    auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The program ends as it should after its terminal hung up, without
// spinning, and reports the failed write only where it did not die of the
// hang-up.
void expectEndingAfterTheHangUp(PseudoTerminal& terminal, const ProgramLaunch& launch,
                                WaitStatus ending, bool reportsTheFailure) {
    EXPECT_EQ(terminal.waitForExit(endingLimit), ending);
    EXPECT_LT(cpuSeconds(terminal.resourceUsage()), cpuSecondsAllowed);
    const std::string errors = TemporaryDirectory::read(launch.standardErrorFile);
    if (reportsTheFailure) {
        EXPECT_TRUE(std::regex_match(errors, deviceIoErrorReport)) << "\"" << errors << "\"";
    } else {
        EXPECT_EQ(errors, "");
    }
}

// The pause at which a stepped show has its terminal hung up.
constexpr int pauseOfTheHangUp = 5;

// Stepped: the terminal closes while the show stands at its fifth pause,
// and then the show runs on unstepped. Otherwise the shipped program runs
// at its own pace and the terminal closes once the drawing has begun.
void bringToTheMiddleOfTheShow(DisturbedShow& show, PseudoTerminal::Stepping stepping) {
    if (stepping == PseudoTerminal::Stepping::off) {
        ASSERT_TRUE(show.terminal().readOutput(PseudoTerminal::pauseTimeout));
        return;
    }
    show.stepToPause(pauseOfTheHangUp);
}

TEST_P(HangUp, EndsTheProgramWithoutSpinning) {
    const HangUpCase& hangUp = GetParam();
    const TemporaryDirectory directory;
    ProgramLaunch launch = hangUp.launch;
    launch.standardErrorFile = directory.file("errors").string();
    DisturbedShow show(launch, DisturbedShow::standardSize, hangUp.stepping);
    bringToTheMiddleOfTheShow(show, hangUp.stepping);

    show.terminal().hangUp();
    show.terminal().stopStepping();
    expectEndingAfterTheHangUp(show.terminal(), launch, hangUp.ending, hangUp.reportsTheFailure);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, HangUp,
    ::testing::Values(
        HangUpCase{"AtAPause", ProgramLaunch::of(paths::steppedProgram),
                   PseudoTerminal::Stepping::on, WaitStatus::killedBy(SIGHUP), false},
        HangUpCase{"WhileDrawingAtItsPace", ProgramLaunch::of(paths::shippedProgram),
                   PseudoTerminal::Stepping::off, WaitStatus::killedBy(SIGHUP), false},
        // The parent asked for hang-ups to be ignored: the program
        // does not die of one, but it ends, for want of a terminal.
        HangUpCase{"WithTheSignalIgnoredAtAPause",
                   ProgramLaunch::shellScript("trap '' HUP; exec \"$0\"", paths::steppedProgram),
                   PseudoTerminal::Stepping::on, WaitStatus::exited(1), true}),
    testkit::CaseName());

// Standard output on a second terminal, which the program does not have as
// its controlling terminal: its hang-up sends no signal, and the program
// learns of it from its next write.
class OtherTerminal {
public:
    OtherTerminal() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            throw std::runtime_error("no second pseudo-terminal");
        }
        winsize size{25, 80, 0, 0};
        // The test's own end never blocks; the program finds 80x25.
        if (fcntl(master_, F_SETFL, O_NONBLOCK) != 0 || ioctl(slave_, TIOCSWINSZ, &size) != 0) {
            throw std::runtime_error("the second pseudo-terminal cannot be set up");
        }
        path_ = ttyname(slave_);
    }
    ~OtherTerminal() {
        hangUp();
        if (slave_ >= 0) (void)close(slave_);  // done with it
    }
    OtherTerminal(const OtherTerminal&) = delete;
    OtherTerminal& operator=(const OtherTerminal&) = delete;

    const std::string& path() const { return path_; }
    // Takes what was written, so that the program never waits on it.
    void drain() const {
        char bytes[4096];
        while (master_ >= 0 && read(master_, bytes, sizeof bytes) > 0) {}
    }
    // The program has the terminal open by then: closing the test's own
    // slave end first leaves the master's close to hang it up.
    void hangUp() {
        if (slave_ >= 0) (void)close(slave_);  // the last close is what hangs up
        slave_ = -1;
        if (master_ >= 0) (void)close(master_);  // see above
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

struct OtherHangUp {
    const char* name;
    const char* trap;  // what the shell does first
    WaitStatus ending;
    bool reportsTheFailure;

    friend std::ostream& operator<<(std::ostream& out, const OtherHangUp& c) {
        return out << c.name;
    }
};

class HangUpOfAnotherTerminal : public ::testing::TestWithParam<OtherHangUp> {};

TEST_P(HangUpOfAnotherTerminal, EndsTheProgramAtItsNextWrite) {
    const OtherHangUp& hangUp = GetParam();
    const TemporaryDirectory directory;
    OtherTerminal other;
    ProgramLaunch launch = ProgramLaunch::shellScript(
        std::string(hangUp.trap) + "exec \"$0\" >\"$1\"", paths::steppedProgram, {other.path()});
    launch.standardErrorFile = directory.file("errors").string();
    DisturbedShow show(launch);
    for (int pause = 1; pause <= pauseOfTheHangUp; ++pause) {
        ASSERT_TRUE(show.session().awaitPause());
        other.drain();
        if (pause < pauseOfTheHangUp) show.session().resume();
    }

    other.hangUp();
    show.terminal().stopStepping();
    expectEndingAfterTheHangUp(show.terminal(), launch, hangUp.ending, hangUp.reportsTheFailure);
}

INSTANTIATE_TEST_SUITE_P(Dispositions, HangUpOfAnotherTerminal,
                         ::testing::Values(OtherHangUp{"EndsByTheHangUp", "",
                                                       WaitStatus::killedBy(SIGHUP), false},
                                           OtherHangUp{"WithTheSignalIgnored", "trap '' HUP; ",
                                                       WaitStatus::exited(1), true}),
                         testkit::CaseName());

}  // namespace
}  // namespace tmorph::testkit
