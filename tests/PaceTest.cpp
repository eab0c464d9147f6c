// The show's pace, in process and without a clock: what the whole show
// spends at its pace points against the design, and the pace's timeline on
// a clock the test drives, undisturbed and with the show stopped or held up:
// which pictures go out when, and that the show keeps its length. Then the
// real clock's sleep, cut short by a signal.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/frame/Pace.h"
#include "console/frame/SignalWatch.h"
#include "console/screen/TextScreen.h"
#include "testkit/CaseName.h"
#include "testkit/ModelRunTime.h"

namespace tmorph {
namespace {

using namespace std::chrono_literals;
using Duration = Pace::Duration;
using std::chrono::microseconds;

// The design, written out rather than taken from the show's own constants:
// a pause iteration and a ticker byte cost 150 µs, a noise character 300 µs.
constexpr long pauseCounts[] = {4000, 8000, 4000, 4000, 9000, 9000, 9000, 9000, 9000, 9000, 9000};
constexpr Duration pauseIteration = 150us;
constexpr Duration beforePauses = 15'110 * 150us + 41'000 * 150us + 1'024 * 300us;
constexpr Duration wholeShow = beforePauses + 83'000 * 150us;
// The PC's text screen is redrawn 70 times a second; the longest stretch of
// the show's work between two pace points is a window of the RAM sweep.
constexpr long refreshesPerSecond = 70;
constexpr Duration refreshPeriod = Duration(1s) / refreshesPerSecond;
constexpr Duration longestWork = 6'000us;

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

TEST(PaceCost, EveryPhaseOfTheShowSpendsWhatTheDesignSays) {
    CountingPace pace;
    testkit::ModelRunTime model;
    model.runShow(pace);
    EXPECT_EQ(pace.course(), designedCourse());
    EXPECT_EQ(pace.spent(), wholeShow);
}

TEST(PaceCost, EveryPauseSpendsItsCountTimes150Microseconds) {
    CountingPace pace;
    testkit::ModelRunTime model;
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
// of a sleep, or a terminal that takes long to take a picture. It notes every
// flush, and every pause: when it began and ended on the clock and whether
// the terminal was up to date with the model as it began.
class ScriptedClockPace final : public Pace, public PaceListener {
public:
    static constexpr Moment start = std::chrono::hours(1);

    struct Flush {
        Moment at;
        Duration spent;
        bool hadChanges;
        bool atPauseStart;
    };
    struct Pause {
        long count;
        Duration spent;  // where the show stood on its timeline as it began
        Moment began;
        Moment ended;
        bool terminalUpToDate;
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
            standStill(spent());
        } else if (disturbance_.kind == Disturbance::stopAtPacePoint &&
                   ++pacePoints_ == disturbance_.when) {
            standStill(spent());
        }
        if (screen_.changed() && !changedSince_) changedSince_ = spent();
    }
    bool pictureWaiting() override { return screen_.changed(); }
    void bringTerminalUpToDate() override {
        flushes.push_back({clock_, spent(), screen_.changed(), inPauseStart_});
        if (changedSince_) longestLag = std::max(longestLag, spent() - *changedSince_);
        changedSince_.reset();
        screen_.forgetChanges();
        if (disturbance_.kind == Disturbance::slowFlush &&
            static_cast<long>(flushes.size()) == disturbance_.when) {
            // The picture goes out at its refresh instant: there the show
            // stands on its timeline, whatever work beyond it has been done.
            standStill(clock_ - flushes.front().at + flushes.front().spent);
        }
    }

    void pauseStarts(Single count) override {
        inPauseStart_ = true;
        Pace::pauseStarts(count);
        inPauseStart_ = false;
        pauses.push_back(
            {static_cast<long>(count), spent(), clock_, Moment{0}, !screen_.changed()});
    }
    void pauseEnds() override {
        Pace::pauseEnds();
        pauses.back().ended = clock_;
    }

    Moment clock() const { return clock_; }
    long sleeps() const { return sleeps_; }
    // Where the show stood on its timeline, and the clock, when it went on.
    Duration spentAtDisturbance{0};
    Moment wentOn{0};
    std::vector<Flush> flushes;
    std::vector<Pause> pauses;
    // The most show time a change waited on the model before it went out.
    Duration longestLag{0};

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
    void standStill(Duration showTime) {
        spentAtDisturbance = showTime;
        clock_ += disturbance_.length;
        wentOn = clock_;
    }

    TextScreen& screen_;
    Disturbance disturbance_;
    Moment clock_ = start;
    long sleeps_ = 0;
    long pacePoints_ = 0;
    bool signalPending_ = false;
    bool inPauseStart_ = false;
    std::optional<Duration> changedSince_;
};

using Disturbance = ScriptedClockPace::Disturbance;
using Flush = ScriptedClockPace::Flush;

struct ClockedShow {
    explicit ClockedShow(Disturbance disturbance = {}) : pace(model.screen(), disturbance) {
        model.runShow(pace);
    }

    // From the first picture on, which goes out as soon as it is drawn.
    Duration length() const { return pace.clock() - firstFlush().at; }
    Duration designedLength() const { return wholeShow - firstFlush().spent; }
    const Flush& firstFlush() const { return pace.flushes.at(0); }
    // Where a moment of the clock lies on the show's timeline, which starts
    // with the first picture.
    Duration showTimeOf(Pace::Moment at) const { return at - firstFlush().at + firstFlush().spent; }

    testkit::ModelRunTime model;
    ScriptedClockPace pace;
};

std::string flushName(std::size_t index, const Flush& flush) {
    return "flush " + std::to_string(index + 1) + " at " +
           std::to_string(std::chrono::duration_cast<microseconds>(flush.spent).count()) +
           " us of the show's cost";
}

// Whether a time from the timeline's start is one of the screen's refresh
// instants, k/70 s, to the nanosecond above.
bool isRefreshInstant(Duration sinceStart) {
    const Duration::rep oneSecond = Duration(1s).count();
    return sinceStart.count() * refreshesPerSecond % oneSecond < refreshesPerSecond;
}

TEST(PaceTimeline, UndisturbedShowKeepsItsLengthAndEveryPauseItsPlace) {
    ClockedShow show;
    ASSERT_FALSE(show.pace.flushes.empty());
    EXPECT_EQ(show.firstFlush().at, ScriptedClockPace::start);
    EXPECT_EQ(show.length(), show.designedLength());
    ASSERT_EQ(show.pace.pauses.size(), std::size(pauseCounts));
    Duration pauseStart = beforePauses;
    for (std::size_t i = 0; i < std::size(pauseCounts); ++i) {
        const ScriptedClockPace::Pause& pause = show.pace.pauses[i];
        SCOPED_TRACE(pauseMark(pause.count));
        EXPECT_EQ(show.showTimeOf(pause.began), pauseStart);
        EXPECT_EQ(pause.ended - pause.began, pauseCounts[i] * pauseIteration);
        pauseStart += pauseCounts[i] * pauseIteration;
    }
    // One sleep for each picture, and one at the end of each pause.
    EXPECT_LE(show.pace.sleeps(),
              static_cast<long>(show.pace.flushes.size() + std::size(pauseCounts)));
}

// Every flush sends a change, and at one of the screen's refresh instants
// what the show's work has drawn by then: the picture of the first pace
// point at or after the instant. The one exception is a pause's picture,
// which goes out as the pause begins.
TEST(PaceRefresh, EveryFlushSendsAChangeAtARefreshInstantOrAPausesStart) {
    ClockedShow show;
    ASSERT_FALSE(show.pace.flushes.empty());
    for (std::size_t i = 0; i < show.pace.flushes.size(); ++i) {
        const Flush& flush = show.pace.flushes[i];
        SCOPED_TRACE(flushName(i, flush));
        EXPECT_TRUE(flush.hadChanges);
        const Duration sinceStart = flush.at - show.firstFlush().at;
        const Duration drawnAhead = flush.spent - show.showTimeOf(flush.at);
        if (flush.atPauseStart) {
            EXPECT_EQ(drawnAhead, 0us);
            continue;
        }
        EXPECT_TRUE(isRefreshInstant(sinceStart));
        EXPECT_GE(drawnAhead, 0us);
        EXPECT_LT(drawnAhead, longestWork);
    }
}

// At most one picture per refresh: between two pictures at least 1/70 s of
// the show's time passes, unless the later one is a pause's.
TEST(PaceRefresh, NoTwoPicturesAreCloserThanARefreshButAtAPausesStart) {
    ClockedShow show;
    ASSERT_GT(show.pace.flushes.size(), 1u);
    for (std::size_t i = 1; i < show.pace.flushes.size(); ++i) {
        const Flush& flush = show.pace.flushes[i];
        if (flush.atPauseStart) continue;
        SCOPED_TRACE(flushName(i, flush));
        EXPECT_GE(flush.at - show.pace.flushes[i - 1].at, refreshPeriod);
    }
}

// Nothing a refresh would show is left out: a change waits on the model for
// at most one refresh and the work that reaches the next instant.
TEST(PaceRefresh, NoChangeWaitsLongerThanARefresh) {
    ClockedShow show;
    EXPECT_LT(show.pace.longestLag, refreshPeriod + longestWork);
    // The ticker shows a new window at every refresh of its sweeps.
    const Duration sweeps = 56'110 * 150us;
    EXPECT_GE(static_cast<long>(show.pace.flushes.size()), sweeps / refreshPeriod);
}

// A pace point that falls exactly on a refresh instant is the one whose
// picture that refresh shows: it goes out there and then, not with the work
// of the next pace point in it. The first refresh instant lies 1/70 s from
// the timeline's start, rounded up to the nanosecond.
TEST(PaceRefresh, APacePointExactlyAtARefreshInstantSendsItsOwnPicture) {
    class EveryPointDraws final : public PaceListener {
    public:
        void atPacePoint() override { waiting = true; }
        bool pictureWaiting() override { return waiting; }
        void bringTerminalUpToDate() override {
            waiting = false;
            sent.push_back(pace->spent());
        }
        const Pace* pace = nullptr;
        bool waiting = false;
        std::vector<Duration> sent;
    };
    UnpacedPace pace;
    EveryPointDraws listener;
    listener.pace = &pace;
    pace.attach(listener);
    constexpr Duration firstInstant = 14'285'715ns;
    pace.keep();  // the timeline's start and its first picture
    pace.spend(firstInstant);
    pace.keep();
    pace.spend(1ms);
    pace.keep();
    EXPECT_EQ(listener.sent, (std::vector<Duration>{0ns, firstInstant}));
}

// A timeline may start with a pause: the pause then lasts its cost from that
// moment on, and the refresh instants count from its start.
TEST(PaceTimeline, AStartWithAPauseKeepsThePauseAndTheRefreshInstants) {
    class DrawsOnce final : public PaceListener {
    public:
        void atPacePoint() override {}
        bool pictureWaiting() override { return waiting; }
        void bringTerminalUpToDate() override {
            waiting = false;
            ++sent;
        }
        bool waiting = false;
        int sent = 0;
    };
    TextScreen screen;
    ScriptedClockPace pace(screen, {});
    DrawsOnce listener;
    pace.attach(listener);
    pace.pauseStarts(Single{10});
    pace.spend(20ms);
    pace.pauseEnds();
    EXPECT_EQ(pace.clock() - ScriptedClockPace::start, 20ms);
    // 20 ms is past the first refresh instant (1/70 s) and short of the second.
    listener.waiting = true;
    pace.keep();
    EXPECT_EQ(listener.sent, 1);
}

// A pause never begins with a stale picture: as each pause starts, the
// terminal has the model's picture, and nothing is sent until the pause has
// lasted its count times 150 µs.
TEST(PaceTimeline, EveryPauseBeginsWithItsPictureOnTheTerminalAndSendsNothingMore) {
    ClockedShow show;
    ASSERT_EQ(show.pace.pauses.size(), std::size(pauseCounts));
    for (const ScriptedClockPace::Pause& pause : show.pace.pauses) {
        SCOPED_TRACE(pauseMark(pause.count));
        EXPECT_TRUE(pause.terminalUpToDate);
        const Duration pauseEnd = pause.spent + pause.count * pauseIteration;
        long inside = 0;
        for (const Flush& flush : show.pace.flushes) {
            if (flush.spent > pause.spent && flush.spent < pauseEnd) ++inside;
        }
        EXPECT_EQ(inside, 0);
    }
}

struct StandingStillCase {
    const char* name;
    Disturbance disturbance;
};

std::ostream& operator<<(std::ostream& out, const StandingStillCase& c) { return out << c.name; }

class PaceStandingStill : public testing::TestWithParam<StandingStillCase> {};

// Held up at a pace point or by the terminal, the show goes on from where
// it stood and takes the rest of its time in full, less at most the refresh
// of cost it had gathered around the stop: later by the time it stood still,
// never shorter, and no rush to catch up.
TEST_P(PaceStandingStill, TheRestOfTheShowTakesItsFullTime) {
    ClockedShow show(GetParam().disturbance);
    ASSERT_GT(show.pace.wentOn, ScriptedClockPace::Moment{0}) << "the disturbance never came";
    const Duration rest = show.pace.clock() - show.pace.wentOn;
    const Duration designedRest = wholeShow - show.pace.spentAtDisturbance;
    EXPECT_LE(rest, designedRest);
    EXPECT_GE(rest, designedRest - refreshPeriod);
    EXPECT_GE(show.length(), show.designedLength());
}

INSTANTIATE_TEST_SUITE_P(
    Disturbances, PaceStandingStill,
    testing::Values(
        StandingStillCase{"StopInTheRomSweep", {Disturbance::stopAtPacePoint, 700, 10s}},
        StandingStillCase{"StopInTheRamSweep", {Disturbance::stopAtPacePoint, 2'000, 10s}},
        StandingStillCase{"StopInTheNoiseBlock", {Disturbance::stopAtPacePoint, 3'000, 10s}},
        StandingStillCase{"StopInAPauseLoop", {Disturbance::stopAtPacePoint, 7'700, 10s}},
        StandingStillCase{"SlowTerminalOnce", {Disturbance::slowFlush, 300, 50ms}}),
    testkit::CaseName());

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
                         testkit::CaseName());

struct LatenessCase {
    const char* name;
    Disturbance disturbance;
    Duration showGetsLater;
};

std::ostream& operator<<(std::ostream& out, const LatenessCase& c) { return out << c.name; }

class PaceLateness : public testing::TestWithParam<LatenessCase> {};

// A hold-up of up to 5 ms (a terminal a little slow to take a picture, a
// signal acted on in a sleep) is made up by the waits that follow: the show
// keeps its length to the nanosecond. A longer one moves the timeline along,
// and the show ends that much later.
TEST_P(PaceLateness, UpTo5MillisecondsIsMadeUpAndMoreMakesTheShowLater) {
    ClockedShow undisturbed;
    Disturbance disturbance = GetParam().disturbance;
    // The sleep at the end of the last pause is the show's last.
    if (disturbance.kind == Disturbance::signalInSleep)
        disturbance.when = undisturbed.pace.sleeps();
    ClockedShow show(disturbance);
    ASSERT_GT(show.pace.wentOn, ScriptedClockPace::Moment{0}) << "the hold-up never came";
    EXPECT_EQ(show.length(), show.designedLength() + GetParam().showGetsLater);
}

INSTANTIATE_TEST_SUITE_P(
    HoldUps, PaceLateness,
    testing::Values(LatenessCase{"SlowTerminal4ms", {Disturbance::slowFlush, 300, 4ms}, 0ms},
                    LatenessCase{"SlowTerminal5ms", {Disturbance::slowFlush, 300, 5ms}, 0ms},
                    LatenessCase{"SlowTerminal6ms", {Disturbance::slowFlush, 300, 6ms}, 6ms},
                    LatenessCase{"SignalActedOnFor4ms", {Disturbance::signalInSleep, 0, 4ms}, 0ms},
                    LatenessCase{"SignalActedOnFor5ms", {Disturbance::signalInSleep, 0, 5ms}, 0ms},
                    LatenessCase{"SignalActedOnFor6ms", {Disturbance::signalInSleep, 0, 6ms}, 6ms}),
    testkit::CaseName());

// The real clock: a pause's wait with the signals taken over as in screen
// mode. Counts the pace points the wait passes through; nothing is drawn.
class CountingListener final : public PaceListener {
public:
    void atPacePoint() override { ++pacePoints; }
    bool pictureWaiting() override { return false; }
    void bringTerminalUpToDate() override {}

    long pacePoints = 0;
};

// A signal that arrives just before a wait cuts it short once: the frame
// acts on it, and the wait goes on asleep to its deadline instead of waking
// again and again for the same arrival.
TEST(PaceRealClock, ASignalCutsAWaitShortOnlyOnce) {
    SignalWatch signals;
    signals.install(true);
    ASSERT_GE(signals.wakeDescriptor(), 0);
    RealTimePace pace;
    CountingListener listener;
    pace.attach(listener, &signals);
    pace.keep();  // the timeline's start
    ASSERT_EQ(listener.pacePoints, 1);
    ASSERT_EQ(std::raise(SIGWINCH), 0);
    pace.spend(20ms);
    pace.pauseEnds();
    signals.giveBack();
    EXPECT_EQ(listener.pacePoints, 2);
}

// The real clock's sleep, without a signal, returns only once the clock has
// reached its deadline, whatever part of a second that lies away.
TEST(PaceRealClock, ASleepReturnsOnlyOnceTheClockHasReachedTheDeadline) {
    class OpenedClock final : public RealTimePace {
    public:
        using RealTimePace::now;
        using RealTimePace::sleepUntil;
    };
    OpenedClock pace;
    const Pace::Moment deadline = pace.now() + 30ms;
    ASSERT_TRUE(pace.sleepUntil(deadline));
    EXPECT_GE(pace.now(), deadline);
}

}  // namespace
}  // namespace tmorph
