#pragma once

#include <chrono>
#include <ctime>

#include "console/machine/Single.h"

namespace tmorph {

// What the frame does at the show's pace points.
class PaceListener {
public:
    virtual ~PaceListener() = default;
    // Every pace point: act on what signals have flagged.
    virtual void atPacePoint() = 0;
    // Before the pace waits: bring the terminal up to date.
    virtual void beforeWaiting() = 0;
};

// The show's pace. The show spends a fixed cost of time for each unit of work
// (a pause iteration, a byte the ticker reads, a noise character) and calls
// keep() at its pace points. Whenever a quantum of cost has gathered, the
// listener brings the terminal up to date and the pace waits the cost off.
// Paced and unpaced runs therefore write the same bytes; they differ only in
// whether waitOff sleeps.
class Pace {
public:
    using Duration = std::chrono::nanoseconds;
    static constexpr Duration quantum = std::chrono::milliseconds(1);

    virtual ~Pace() = default;

    void attach(PaceListener& listener) { listener_ = &listener; }
    void spend(Duration cost) { owed_ += cost; }
    void keep();

    // The script is about to run a pause of the given count.
    virtual void pauseStarts(Single count);

protected:
    PaceListener* listener() const { return listener_; }
    virtual void waitOff(Duration owed) = 0;

private:
    PaceListener* listener_ = nullptr;
    Duration owed_{0};
};

// Waits by sleeping to absolute deadlines on the monotonic clock. When the
// show has fallen behind (a slow terminal, a stop), the deadline moves up to
// the present instead of rushing to catch up: the show gets later, never
// shorter.
class RealTimePace : public Pace {
protected:
    void waitOff(Duration owed) override;

private:
    static constexpr Duration allowedLateness = std::chrono::milliseconds(5);
    timespec deadline_{};
    bool started_ = false;
};

// Never waits: for tests and measurements.
class UnpacedPace : public Pace {
protected:
    void waitOff(Duration) override {}
};

}  // namespace tmorph
