#include "console/frame/Pace.h"

#include <cerrno>

namespace tmorph {

namespace {

constexpr long nanosecondsPerSecond = 1'000'000'000;

timespec operator+(timespec time, Pace::Duration span) {
    const long long total = time.tv_nsec + span.count();
    time.tv_sec += static_cast<time_t>(total / nanosecondsPerSecond);
    time.tv_nsec = static_cast<long>(total % nanosecondsPerSecond);
    return time;
}

bool operator<(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

timespec now() {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return time;
}

}  // namespace

void Pace::keep() {
    if (listener_ != nullptr) listener_->atPacePoint();
    if (owed_ < quantum) return;
    if (listener_ != nullptr) listener_->beforeWaiting();
    const Duration owed = owed_;
    owed_ = Duration{0};
    waitOff(owed);
}

void Pace::pauseStarts(Single) {}

void RealTimePace::waitOff(Duration owed) {
    if (!started_) {
        deadline_ = now();
        started_ = true;
    }
    deadline_ = deadline_ + owed;
    // A signal interrupts the sleep; the frame acts on it at the next pace
    // point, at most a quantum later.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline_, nullptr) == EINTR) {}
    const timespec current = now();
    if (deadline_ + allowedLateness < current) deadline_ = current;
}

}  // namespace tmorph
