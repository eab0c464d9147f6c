// The show's pace, in process and without a clock: what the whole show
// spends at its pace points against the design, and the pace's timeline on
// a clock the test drives, undisturbed and with the show stopped or held up.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/frame/Console.h"
#include "console/frame/Pace.h"
#include "console/machine/DataSegment.h"
#include "console/machine/RandomGenerator.h"
#include "console/screen/TextScreen.h"
#include "show/ConversionShow.h"

namespace tmorph {
namespace {

using namespace std::chrono_literals;
using Duration = Pace::Duration;

// The design, written out rather than taken from the show's own constants:
// a pause iteration and a ticker byte cost 150 µs, a noise character 300 µs.
constexpr long pauseCounts[] = {4000, 8000, 4000, 4000, 9000, 9000, 9000, 9000, 9000, 9000, 9000};
constexpr Duration pauseIteration = 150us;
constexpr Duration wholeShow = 15'110 * 150us + 41'000 * 150us + 1'024 * 300us + 83'000 * 150us;

std::string runOf(long points, Duration each) {
    return std::to_string(points) + " x " +
           std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(each).count()) +
           "us";
}

std::string pauseMark(long count) { return "pause " + std::to_string(count); }

// The show's course as the pace sees it: runs of pace points of equal cost,
// and where each pause begins.
std::vector<std::string> designedCourse() {
    std::vector<std::string> course = {
        runOf(1'511, 1'500us),  // the ROM sweep: ten bytes read per window
        runOf(1'025, 6'000us),  // the RAM sweep: forty bytes per window
        runOf(1, 0us),          // the ticker's row blanked
        runOf(1'024, 300us),    // the noise block
    };
    for (long count : pauseCounts) {
        course.push_back(pauseMark(count));
        course.push_back(runOf(count, pauseIteration));
    }
    return course;
}

// Never waits; notes what each pace point cost and what each pause spent
// between its start and its end.
class CountingPace final : public UnpacedPace, public PaceListener {
public:
    struct Pause {
        long count = 0;
        Duration spent{0};
        bool ended = false;
    };

    CountingPace() { attach(*this); }

    void atPacePoint() override {
        const Duration cost = spent() - spentAtLastPoint_;
        spentAtLastPoint_ = spent();
        if (!lastRun_ || lastRun_->each != cost) {
            closeRun();
            lastRun_ = Run{0, cost};
        }
        ++lastRun_->points;
    }
    bool pictureWaiting() override { return false; }
    void bringTerminalUpToDate() override {}

    void pauseStarts(Single count) override {
        closeRun();
        course_.push_back(pauseMark(static_cast<long>(count)));
        pauses_.push_back({static_cast<long>(count), spent(), false});
        UnpacedPace::pauseStarts(count);
    }
    void pauseEnds() override {
        if (!pauses_.empty() && !pauses_.back().ended) {
            pauses_.back().spent = spent() - pauses_.back().spent;
            pauses_.back().ended = true;
        }
        UnpacedPace::pauseEnds();
    }

    std::vector<std::string> course() {
        closeRun();
        return course_;
    }
    const std::vector<Pause>& pauses() const { return pauses_; }

private:
    struct Run {
        long points;
        Duration each;
    };
    void closeRun() {
        if (lastRun_) course_.push_back(runOf(lastRun_->points, lastRun_->each));
        lastRun_.reset();
    }

    Duration spentAtLastPoint_{0};
    std::optional<Run> lastRun_;
    std::vector<std::string> course_;
    std::vector<Pause> pauses_;
};

// The run-time as the frame builds it, with the model screen in place of
// the terminal.
struct ModelRunTime {
    void runShow(Pace& pace) {
        Console console{*screen, pace, *segment, random};
        ConversionShow::runSteps(console);
    }

    std::unique_ptr<TextScreen> screen = std::make_unique<TextScreen>();
    std::unique_ptr<DataSegment> segment = std::make_unique<DataSegment>();
    RandomGenerator random;
};

TEST(PaceCost, EveryPhaseOfTheShowSpendsWhatTheDesignSays) {
    CountingPace pace;
    ModelRunTime model;
    model.runShow(pace);
    EXPECT_EQ(pace.course(), designedCourse());
    EXPECT_EQ(pace.spent(), wholeShow);
}

TEST(PaceCost, EveryPauseSpendsItsCountTimes150Microseconds) {
    CountingPace pace;
    ModelRunTime model;
    model.runShow(pace);
    ASSERT_EQ(pace.pauses().size(), std::size(pauseCounts));
    for (std::size_t i = 0; i < std::size(pauseCounts); ++i) {
        SCOPED_TRACE("pause " + std::to_string(i + 1));
        const CountingPace::Pause& pause = pace.pauses()[i];
        EXPECT_EQ(pause.count, pauseCounts[i]);
        EXPECT_TRUE(pause.ended);
        EXPECT_EQ(pause.spent, pauseCounts[i] * pauseIteration);
    }
}

// The pace on a clock that moves only when the pace sleeps, or when the test
// says the show stood still: a stop (Ctrl-Z) at a pace point or in the middle
// of a sleep, or a terminal that takes long to take a picture.
class ScriptedClockPace final : public Pace, public PaceListener {
public:
    static constexpr Moment start = std::chrono::hours(1);

    struct Flush {
        Moment at;
        Duration spent;
        bool hadChanges;
    };
    struct Disturbance {
        enum Kind { none, stopAtPacePoint, signalInSleep, slowFlush };
        Kind kind = none;
        long when = 0;  // the pace point, sleep or flush it comes at, from 1
        Duration length{0};
    };

    ScriptedClockPace(TextScreen& screen, Disturbance disturbance)
        : screen_(screen), disturbance_(disturbance) {
        attach(*this);
    }

    void atPacePoint() override {
        if (signalPending_) {
            signalPending_ = false;
            standStill();
        } else if (disturbance_.kind == Disturbance::stopAtPacePoint &&
                   ++pacePoints_ == disturbance_.when) {
            standStill();
        }
    }
    bool pictureWaiting() override { return screen_.changed(); }
    void bringTerminalUpToDate() override {
        flushes.push_back({clock_, spent(), screen_.changed()});
        screen_.forgetChanges();
        if (disturbance_.kind == Disturbance::slowFlush &&
            static_cast<long>(flushes.size()) == disturbance_.when) {
            standStill();
        }
    }

    Moment clock() const { return clock_; }
    long sleeps() const { return sleeps_; }
    // Where the show stood on its timeline, and the clock, when it went on.
    Duration spentAtDisturbance{0};
    Moment wentOn{0};
    std::vector<Flush> flushes;

protected:
    Moment now() override { return clock_; }
    bool sleepUntil(Moment deadline) override {
        ++sleeps_;
        if (disturbance_.kind == Disturbance::signalInSleep && sleeps_ == disturbance_.when &&
            clock_ < deadline) {
            clock_ += (deadline - clock_) / 2;
            signalPending_ = true;
            return false;
        }
        if (clock_ < deadline) clock_ = deadline;
        return true;
    }

private:
    void standStill() {
        spentAtDisturbance = spent();
        clock_ += disturbance_.length;
        wentOn = clock_;
    }

    TextScreen& screen_;
    Disturbance disturbance_;
    Moment clock_ = start;
    long sleeps_ = 0;
    long pacePoints_ = 0;
    bool signalPending_ = false;
};

using Disturbance = ScriptedClockPace::Disturbance;

struct ClockedShow {
    explicit ClockedShow(Disturbance disturbance = {}) : pace(*model.screen, disturbance) {
        model.runShow(pace);
    }

    // From the first picture on, which goes out as soon as it is drawn.
    Duration length() const { return pace.clock() - firstFlush().at; }
    Duration designedLength() const { return wholeShow - firstFlush().spent; }
    const ScriptedClockPace::Flush& firstFlush() const { return pace.flushes.at(0); }

    ModelRunTime model;
    ScriptedClockPace pace;
};

TEST(PaceTimeline, UndisturbedShowLastsItsDesignAndFlushesOnlyChangesWhenTheirTimeHasCome) {
    ClockedShow show;
    ASSERT_FALSE(show.pace.flushes.empty());
    EXPECT_EQ(show.firstFlush().at, ScriptedClockPace::start);
    EXPECT_EQ(show.length(), show.designedLength());
    for (std::size_t i = 0; i < show.pace.flushes.size(); ++i) {
        const ScriptedClockPace::Flush& flush = show.pace.flushes[i];
        SCOPED_TRACE("flush " + std::to_string(i + 1));
        EXPECT_TRUE(flush.hadChanges);
        // Neither before the moment the picture belongs to, nor after it.
        EXPECT_EQ(flush.at - show.firstFlush().at, flush.spent - show.firstFlush().spent);
    }
    // One sleep for each picture, and one at the end of each pause.
    EXPECT_LE(show.pace.sleeps(),
              static_cast<long>(show.pace.flushes.size() + std::size(pauseCounts)));
}

// A pause is one sleep: its picture goes out as it starts, and nothing else
// until it has lasted its count times 150 µs.
TEST(PaceTimeline, APauseIsOneSleepWithoutFlushes) {
    ClockedShow show;
    const Duration beforePauses = 15'110 * 150us + 41'000 * 150us + 1'024 * 300us;
    Duration pauseStart = beforePauses;
    for (long count : pauseCounts) {
        SCOPED_TRACE(pauseMark(count));
        const Duration pauseEnd = pauseStart + count * pauseIteration;
        long inside = 0;
        for (const ScriptedClockPace::Flush& flush : show.pace.flushes) {
            if (flush.spent > pauseStart && flush.spent < pauseEnd) ++inside;
        }
        EXPECT_EQ(inside, 0);
        pauseStart = pauseEnd;
    }
}

struct StandingStillCase {
    const char* name;
    Disturbance disturbance;
};

std::ostream& operator<<(std::ostream& out, const StandingStillCase& c) { return out << c.name; }

class PaceStandingStill : public testing::TestWithParam<StandingStillCase> {};

// Held up at a pace point or by the terminal, the show goes on from where
// it stood and takes the rest of its time in full, less at most the quantum
// of cost it had gathered around the stop: later by the time it stood still,
// never shorter, and no rush to catch up.
TEST_P(PaceStandingStill, TheRestOfTheShowTakesItsFullTime) {
    ClockedShow show(GetParam().disturbance);
    ASSERT_GT(show.pace.wentOn, ScriptedClockPace::Moment{0}) << "the disturbance never came";
    const Duration rest = show.pace.clock() - show.pace.wentOn;
    const Duration designedRest = wholeShow - show.pace.spentAtDisturbance;
    EXPECT_LE(rest, designedRest);
    EXPECT_GE(rest, designedRest - Pace::quantum);
    EXPECT_GE(show.length(), show.designedLength());
}

INSTANTIATE_TEST_SUITE_P(
    Disturbances, PaceStandingStill,
    testing::Values(
        StandingStillCase{"StopInTheRomSweep", {Disturbance::stopAtPacePoint, 700, 10s}},
        StandingStillCase{"StopInTheRamSweep", {Disturbance::stopAtPacePoint, 2'000, 10s}},
        StandingStillCase{"StopInTheNoiseBlock", {Disturbance::stopAtPacePoint, 3'000, 10s}},
        StandingStillCase{"StopInAPauseLoop", {Disturbance::stopAtPacePoint, 7'700, 10s}},
        StandingStillCase{"SlowTerminalOnce", {Disturbance::slowFlush, 500, 50ms}}),
    [](const testing::TestParamInfo<StandingStillCase>& info) { return info.param.name; });

struct SignalInSleepCase {
    const char* name;
    Duration actingOnIt;  // how long the frame stands still acting on the signal
};

std::ostream& operator<<(std::ostream& out, const SignalInSleepCase& c) { return out << c.name; }

class PaceSignalInSleep : public testing::TestWithParam<SignalInSleepCase> {};

// A signal that cuts a sleep short half way through the last pause is acted
// on there and then, not when the sleep would have ended; the sleep then
// goes on to the same deadline, moved along by the time the show stood
// still: the rest of the pause is kept.
TEST_P(PaceSignalInSleep, IsActedOnAtOnceAndThePauseKeepsItsLength) {
    ClockedShow undisturbed;
    // The sleep at the end of the last pause is the show's last.
    const long lastSleep = undisturbed.pace.sleeps();
    const Duration standing = GetParam().actingOnIt;
    ClockedShow show({Disturbance::signalInSleep, lastSleep, standing});
    ASSERT_GT(show.pace.wentOn, ScriptedClockPace::Moment{0}) << "the sleep was not cut short";
    EXPECT_EQ(show.pace.clock() - show.pace.wentOn, 9'000 * pauseIteration / 2);
    EXPECT_EQ(show.length(), show.designedLength() + standing);
}

INSTANTIATE_TEST_SUITE_P(Signals, PaceSignalInSleep,
                         testing::Values(SignalInSleepCase{"Resize", 0s},
                                         SignalInSleepCase{"StopForTenSeconds", 10s}),
                         [](const testing::TestParamInfo<SignalInSleepCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace tmorph
