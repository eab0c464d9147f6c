/*
 * Counts the pauses as they start and lets a single one run on the real clock; during the others a
 * sleep only moves the clock's offset forward. The chosen pause's start raises a flag that
 * sleepUntil() reads. Its end sends the notice before handing over to the base class, then clears
 * the flag.
 */
#include "testkit/stepped/RealPausePace.h"

#include <cerrno>
#include <chrono>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "console/terminal/OutputChannel.h"

namespace tmorph {

namespace {

constexpr Pace::Duration longWait = std::chrono::hours(1);

}  // namespace

void RealPausePace::pauseStarts(Single count) {
    RealTimePace::pauseStarts(count);
    if (++reached_ != pause_) return;
    realWait_ = true;
    count_ = count;
    spend(longWait);
}

void RealPausePace::pauseEnds() {
    if (realWait_) announce();
    RealTimePace::pauseEnds();
    realWait_ = false;
}

Pace::Moment RealPausePace::now() { return RealTimePace::now() + skipped_; }

bool RealPausePace::sleepUntil(Moment deadline) {
    if (realWait_) return RealTimePace::sleepUntil(deadline);
    const Moment current = now();
    // At 5 s with a deadline of 8 s, skipped_ grows by 3 s, so the next now() has reached the
    // deadline.
    if (current < deadline) skipped_ += deadline - current;
    return true;
}

// Everything written so far has reached the terminal before the notice.
void RealPausePace::announce() const {
    while (tcdrain(STDOUT_FILENO) != 0 && errno == EINTR) {}
    const std::string notice = "pause " + std::to_string(static_cast<long>(count_)) + "\n";
    OutputChannel::writeAll(noticeDescriptor, notice);
}

}  // namespace tmorph
