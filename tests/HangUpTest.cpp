// The terminal goes away in the middle of the show (its window closed, the
// line dropped): the program must end soon, by the hang-up unless that is
// ignored, and never spin on a terminal that can take no more output.

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/resource.h>

#include "testkit/CaseName.h"
#include "testkit/ProgramPaths.h"
#include "testkit/PseudoTerminal.h"

namespace tmorph::harness {
namespace {

constexpr PseudoTerminal::Size standardSize{25, 80};
// Both far more than ending takes. A program that carried on would be
// killed at the wait's limit; one that spun on failed writes and then ended
// would have used far more processor time.
constexpr PseudoTerminal::Timeout endingLimit = std::chrono::seconds(10);
constexpr double cpuSecondsAllowed = 2.0;

struct HangUpCase {
    const char* name;
    ProgramLaunch launch;
    PseudoTerminal::Stepping stepping;
    WaitStatus ending;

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

// Stepped: the terminal closes while the show stands at its fifth pause,
// and then the show runs on unstepped. Otherwise the shipped program runs
// at its own pace and the terminal closes once the drawing has begun.
void bringToTheMiddleOfTheShow(PseudoTerminal& terminal, PseudoTerminal::Stepping stepping) {
    if (stepping == PseudoTerminal::Stepping::off) {
        ASSERT_TRUE(terminal.readOutput(PseudoTerminal::pauseTimeout));
        return;
    }
    constexpr int pause = 5;
    for (int reached = 1; reached < pause; ++reached) {
        ASSERT_TRUE(terminal.awaitPause());
        terminal.releasePause();
    }
    ASSERT_TRUE(terminal.awaitPause());
}

TEST_P(HangUp, EndsTheProgramWithoutSpinning) {
    const HangUpCase& hangUp = GetParam();
    PseudoTerminal terminal(hangUp.launch, standardSize, hangUp.stepping);
    bringToTheMiddleOfTheShow(terminal, hangUp.stepping);

    terminal.hangUp();
    terminal.stopStepping();
    EXPECT_EQ(terminal.waitForExit(endingLimit), hangUp.ending);
    EXPECT_LT(cpuSeconds(terminal.resourceUsage()), cpuSecondsAllowed);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, HangUp,
    ::testing::Values(HangUpCase{"AtAPause", ProgramLaunch::of(paths::steppedProgram),
                                 PseudoTerminal::Stepping::on, WaitStatus::killedBy(SIGHUP)},
                      HangUpCase{"WhileDrawingAtItsPace", ProgramLaunch::of(paths::shippedProgram),
                                 PseudoTerminal::Stepping::off, WaitStatus::killedBy(SIGHUP)},
                      // The parent asked for hang-ups to be ignored: the program
                      // does not die of one, but it ends, for want of a terminal.
                      HangUpCase{"WithTheSignalIgnoredAtAPause",
                                 ProgramLaunch::shellScript("trap '' HUP; exec \"$0\"",
                                                            paths::steppedProgram),
                                 PseudoTerminal::Stepping::on, WaitStatus::exited(1)}),
    harness::CaseName());

}  // namespace
}  // namespace tmorph::harness
