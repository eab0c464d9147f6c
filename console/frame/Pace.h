#pragma once

#include <chrono>

#include "console/machine/Single.h"

namespace tmorph {

class SignalArrivals;

// What the frame does at the show's pace points.
class PaceListener {
public:
    virtual ~PaceListener() = default;
    // Every pace point, and whenever a signal cuts a wait short: act on what
    // signals have flagged.
    virtual void atPacePoint() = 0;
    // Whether the terminal lags behind the picture, so that bringing it up
    // to date would send something.
    virtual bool pictureWaiting() = 0;
    // The picture's time has come: bring the terminal up to date.
    virtual void bringTerminalUpToDate() = 0;
};

// The show's pace. The show spends a fixed cost of time for each unit of work
// (a pause iteration, a byte the ticker reads, a noise character) and calls
// keep() at its pace points. The costs add up to the show's timeline, which
// starts at its first pace point. The pace waits only where the timeline must
// be kept: before a picture reaches the terminal (until the moment the
// picture belongs to) and at the end of each pause. While nothing changes on
// the screen it gathers the cost without waiting, so a pause is one wait, not
// one per iteration.
//
// The terminal gets at most one picture per refresh of the PC's text screen,
// which is redrawn 70 times a second: at each refresh instant of the show's
// timeline (every 1/70 s from its start) whose picture has changed, the
// picture the show's work has drawn by then goes out, at that instant.
// A picture that lasts less than a refresh between two refreshes was never
// shown whole on the PC either, so what is left out is nothing a refresh
// could show, and the terminal and the program wake far less often than at
// one look per millisecond (docs/architecture.md gives the measured
// figure). Two pictures are sent off the grid: the one a pause holds, as
// the pause begins (a pause never starts with a stale picture on the
// terminal), and the last one, at the end.
// Which pictures reach the terminal follows from the costs alone: paced and
// unpaced runs write the same bytes; only the clock differs.
//
// A signal that cuts a wait short is acted on at once, and the wait then goes
// on to the same deadline. Time the listener stands still meanwhile (the show
// stopped by Ctrl-Z) moves the timeline along with it, and a deadline found
// well in the past (a slow terminal, a stop) moves up to the present instead
// of rushing to catch up: the show gets later, never shorter.
class Pace {
public:
    using Duration = std::chrono::nanoseconds;
    // A reading of the pace's clock.
    using Moment = std::chrono::nanoseconds;
    // Refreshes per second of the PC's text screen: the shipped pace.
    static constexpr long screenRefreshRate = 70;
    // Lateness up to this is made up by the next waits; more moves the
    // timeline along.
    static constexpr Duration allowedLateness = std::chrono::milliseconds(5);

    // refreshRate: refresh instants per second of the show's time, at each
    // of which the terminal may get a picture.
    explicit Pace(long refreshRate = screenRefreshRate) : refreshRate_(refreshRate) {}
    virtual ~Pace() = default;

    // The listener acts at the pace points; a sleep that signals may cut
    // short learns of their arrivals from signals (none: only a signal that
    // comes while it sleeps does).
    void attach(PaceListener& listener, SignalArrivals* signals = nullptr);
    void spend(Duration cost) { spent_ += cost; }
    void keep();

    // The script is about to run a pause of the given count: what was drawn
    // before it reaches the terminal now, at the pause's start.
    virtual void pauseStarts(Single count);
    // The pause's last iteration is done: its time is waited off.
    virtual void pauseEnds();

    // All the cost spent so far: where the show stands on its own timeline.
    Duration spent() const { return spent_; }
    // The time between two refresh instants, to the nanosecond below.
    Duration refreshPeriod() const { return std::chrono::seconds(1) / refreshRate_; }

protected:
    PaceListener* listener() const { return listener_; }
    SignalArrivals* signals() const { return signals_; }

    // The clock. sleepUntil returns true once the clock has reached the
    // deadline, false as soon as a signal has arrived.
    virtual Moment now() = 0;
    virtual bool sleepUntil(Moment deadline) = 0;

private:
    void startTimeline();
    Duration refreshInstant(long index) const;
    long latestRefreshIndex() const;
    void refresh(long index);
    void presentAt(Duration showTime);
    void present();
    void takeInUntil(Duration showTime);
    void sleepThroughSignals();
    void moveUpIfLate();

    long refreshRate_;
    PaceListener* listener_ = nullptr;
    SignalArrivals* signals_ = nullptr;
    Duration spent_{0};
    // Where the timeline and its refresh instants start.
    Duration start_{0};
    long refreshIndex_ = 0;
    // The show time up to which the deadline is taken in, and its moment.
    Duration taken_{0};
    Moment deadline_{0};
    bool started_ = false;
};

// Keeps the timeline on the monotonic clock: absolute deadlines, so that
// the time the show's own work takes is part of the pace, not added to it.
class RealTimePace : public Pace {
public:
    using Pace::Pace;

protected:
    Moment now() override;
    bool sleepUntil(Moment deadline) override;
};

// Never waits: the clock jumps to every deadline at once. For tests and
// measurements; the show writes the same bytes as with RealTimePace.
class UnpacedPace : public Pace {
public:
    using Pace::Pace;

    // Where the clock stands on the show's timeline.
    Moment time() const { return clock_; }

protected:
    Moment now() override { return clock_; }
    bool sleepUntil(Moment deadline) override {
        if (clock_ < deadline) clock_ = deadline;
        return true;
    }

private:
    Moment clock_{0};
};

}  // namespace tmorph
