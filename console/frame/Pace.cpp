#include "console/frame/Pace.h"

#include <cerrno>
#include <ctime>
#include <poll.h>

#include "console/frame/SignalWatch.h"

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

void Pace::attach(PaceListener& listener) { listener_ = &listener; }

void Pace::keep() {
    if (listener_ == nullptr) return;
    listener_->atPacePoint();
    if (owed_ < quantum) return;
    if (!presentWhenDue()) settleOwed();
}

void Pace::pauseStarts(Single) { presentWhenDue(); }

void Pace::pauseEnds() {
    waitOffOwed();
    moveUpIfLate();
}

bool Pace::presentWhenDue() {
    if (listener_ == nullptr || !listener_->pictureWaiting()) return false;
    waitOffOwed();
    present();
    return true;
}

// A terminal slow to take the picture holds the show up like a stop.
void Pace::present() {
    listener_->bringTerminalUpToDate();
    moveUpIfLate();
}

// The timeline takes in what has gathered without a sleep: a show that
// stood still while nothing was drawn does not rush afterwards either.
void Pace::settleOwed() {
    takeInOwed();
    moveUpIfLate();
}

void Pace::waitOffOwed() {
    takeInOwed();
    sleepThroughSignals();
}

// The timeline starts where the pace first takes in the show's cost: the
// work that led up to it (the show's start) is not waited for, so the first
// picture goes out as soon as it is drawn.
void Pace::takeInOwed() {
    if (started_) {
        deadline_ += owed_;
    } else {
        deadline_ = now();
        started_ = true;
    }
    owed_ = Duration{0};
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
    clock_gettime(CLOCK_MONOTONIC, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// A signal that lands after the frame last looked at its flags must still cut
// the sleep short: its handler makes the arrival descriptor readable, and the
// sleep waits on that descriptor too.
bool RealTimePace::sleepUntil(Moment deadline) {
    const Moment current = now();
    if (!(current < deadline)) return true;
    const timespec left = timespecOf(deadline - current);
    pollfd arrivals{SignalWatch::arrivalDescriptor(), POLLIN, 0};
    const int ready = ppoll(&arrivals, 1, &left, nullptr);
    if (ready == 0 || (ready < 0 && errno != EINTR)) return true;
    SignalWatch::clearArrivals();
    return false;
}

}  // namespace tmorph
