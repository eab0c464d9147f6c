#include "console/frame/Pace.h"

#include <cerrno>
#include <ctime>
#include <poll.h>

#include "console/frame/SignalArrivals.h"

namespace tmorph {

namespace {

constexpr long nanosecondsPerSecond = 1'000'000'000;

timespec timespecOf(Pace::Moment moment) {
    timespec time{};
    time.tv_sec = static_cast<time_t>(moment.count() / nanosecondsPerSecond);
    time.tv_nsec = static_cast<long>(moment.count() % nanosecondsPerSecond);
    return time;
}

}  // namespace

void Pace::attach(PaceListener& listener, SignalArrivals* signals) {
    listener_ = &listener;
    signals_ = signals;
}

void Pace::keep() {
    if (listener_ == nullptr) return;
    listener_->atPacePoint();
    if (!started_) {
        startTimeline();
    } else if (spent_ < refreshInstant(refreshIndex_ + 1)) {
        return;
    }
    refresh(latestRefreshIndex());
}

void Pace::pauseStarts(Single) {
    if (listener_ == nullptr) return;
    if (!started_) startTimeline();
    if (listener_->pictureWaiting()) presentAt(spent_);
}

void Pace::pauseEnds() {
    if (!started_) startTimeline();
    takeInUntil(spent_);
    sleepThroughSignals();
    moveUpIfLate();
}

// The timeline starts at the first pace point: the work that led up to it
// (the show's start) is not waited for, so the first picture goes out as
// soon as it is drawn. Its refresh instants count from there.
void Pace::startTimeline() {
    started_ = true;
    start_ = spent_;
    taken_ = spent_;
    deadline_ = now();
    refreshIndex_ = 0;
}

// Rounded up to the nanosecond, so that an instant is on or before a show
// time exactly when its index is at most latestRefreshIndex() there.
Pace::Duration Pace::refreshInstant(long index) const {
    const Duration::rep sinceStart =
        (index * Duration(std::chrono::seconds(1)).count() + refreshRate_ - 1) / refreshRate_;
    return start_ + Duration(sinceStart);
}

long Pace::latestRefreshIndex() const {
    return static_cast<long>((spent_ - start_).count() * refreshRate_ /
                             Duration(std::chrono::seconds(1)).count());
}

// The picture the show has drawn by the refresh instant goes out at that
// instant; the cost spent beyond it is waited off later. Without a change
// the timeline takes in all the cost without a sleep: a show that stood
// still while nothing was drawn does not rush afterwards either.
void Pace::refresh(long index) {
    refreshIndex_ = index;
    if (listener_->pictureWaiting()) {
        presentAt(refreshInstant(index));
        return;
    }
    takeInUntil(spent_);
    moveUpIfLate();
}

void Pace::presentAt(Duration showTime) {
    takeInUntil(showTime);
    sleepThroughSignals();
    present();
}

// A terminal slow to take the picture holds the show up like a stop.
void Pace::present() {
    listener_->bringTerminalUpToDate();
    moveUpIfLate();
}

void Pace::takeInUntil(Duration showTime) {
    if (showTime <= taken_) return;
    deadline_ += showTime - taken_;
    taken_ = showTime;
}

void Pace::moveUpIfLate() {
    const Moment current = now();
    if (deadline_ + allowedLateness < current) deadline_ = current;
}

void Pace::sleepThroughSignals() {
    while (!sleepUntil(deadline_)) {
        if (listener_ == nullptr) continue;
        const Moment before = now();
        listener_->atPacePoint();
        const Duration stood = now() - before;
        if (stood > allowedLateness) deadline_ += stood;
    }
}

Pace::Moment RealTimePace::now() {
    timespec time{};
    (void)clock_gettime(CLOCK_MONOTONIC, &time);  // the monotonic clock is always there
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// A signal that lands after the frame last looked at its flags must still cut
// the sleep short: its handler makes the arrival descriptor readable, and the
// sleep waits on that descriptor too.
bool RealTimePace::sleepUntil(Moment deadline) {
    const Moment current = now();
    if (!(current < deadline)) return true;
    const timespec left = timespecOf(deadline - current);
    pollfd arrivals{signals() != nullptr ? signals()->wakeDescriptor() : -1, POLLIN, 0};
    const int ready = ppoll(&arrivals, 1, &left, nullptr);
    if (ready == 0 || (ready < 0 && errno != EINTR)) return true;
    if (signals() != nullptr) signals()->clearWakeUps();
    return false;
}

}  // namespace tmorph
