#include "console/terminal/OutputChannel.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "console/terminal/DelayMark.h"

namespace tmorph {

namespace {

// How long a write that cannot go on waits before it asks its interruption
// again, in milliseconds: a signal that came just before the wait began must
// not wait for the output to drain.
constexpr int interruptionCheckInterval = 20;

bool carryOn(WriteInterruption* interruption) {
    return interruption == nullptr || interruption->carryOn();
}

// The descriptor takes nothing now (it is non-blocking): wait until it does.
bool awaitRoom(int fd, WriteInterruption* interruption) {
    pollfd wanted{fd, POLLOUT, 0};
    const int timeout = interruption != nullptr ? interruptionCheckInterval : -1;
    for (;;) {
        const int ready = ::poll(&wanted, 1, timeout);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;  // the next write says why
        if (!carryOn(interruption)) return false;
    }
}

// Waits the delay out; false where the interruption says not to go on.
bool waitOut(int tenthsOfMilliseconds, WriteInterruption* interruption) {
    constexpr long nanosecondsPerSecond = 1'000'000'000L;
    const auto toNanoseconds = [](const timespec& t) {
        return t.tv_sec * nanosecondsPerSecond + t.tv_nsec;
    };
    timespec now{};
    (void)clock_gettime(CLOCK_MONOTONIC, &now);  // the monotonic clock is always there
    const long deadline = toNanoseconds(now) + tenthsOfMilliseconds * 100'000L;
    for (;;) {
        (void)clock_gettime(CLOCK_MONOTONIC, &now);
        long remaining = deadline - toNanoseconds(now);
        if (remaining <= 0) return true;
        // A signal ends the wait at once; the interval only bounds how late
        // one that came just before it began is seen.
        if (interruption != nullptr) {
            remaining = std::min(remaining, interruptionCheckInterval * 1'000'000L);
        }
        const timespec wait{remaining / nanosecondsPerSecond, remaining % nanosecondsPerSecond};
        (void)::ppoll(nullptr, 0, &wait, nullptr);  // cut short or not, the clock says
        if (!carryOn(interruption)) return false;
    }
}

}  // namespace

OutputChannel::Outcome OutputChannel::write(int fd, std::string_view data,
                                            WriteInterruption* interruption, int& error) {
    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t wanted = data.size() - done;
        const ssize_t n = ::write(fd, data.data() + done, wanted);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            // A short write is what a signal leaves of a blocked one.
            if (static_cast<std::size_t>(n) < wanted && !carryOn(interruption)) {
                return Outcome::dropped;
            }
        } else if (n < 0 && errno == EINTR) {
            if (!carryOn(interruption)) return Outcome::dropped;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone made the descriptor non-blocking: wait until it drains.
            if (!carryOn(interruption) || !awaitRoom(fd, interruption)) return Outcome::dropped;
        } else {
            error = n < 0 ? errno : EIO;
            return Outcome::failed;
        }
    }
    return Outcome::written;
}

int OutputChannel::writeAll(int fd, std::string_view data, WriteInterruption* interruption) {
    int error = 0;
    (void)write(fd, data, interruption, error);  // what it did not write, error says why
    return error;
}

int OutputChannel::flush() {
    if (buffer_.empty()) return 0;
    const int failure = delaysMarked_ ? writeWithDelays(fd_, buffer_, interruption_)
                                      : writeAll(fd_, buffer_, interruption_);
    buffer_.clear();
    return failure;
}

int OutputChannel::writeWithDelays(int fd, std::string_view data, WriteInterruption* interruption) {
    std::string_view rest = data;
    int error = 0;
    for (;;) {
        const std::size_t mark = std::min(rest.find(DelayMark::lead), rest.size());
        if (write(fd, rest.substr(0, mark), interruption, error) != Outcome::written) {
            return error;
        }
        if (mark == rest.size()) return 0;
        rest.remove_prefix(mark);
        const int tenths = DelayMark::tenthsAt(rest);
        rest.remove_prefix(std::min(DelayMark::size, rest.size()));
        if (!waitOut(tenths, interruption)) return 0;
    }
}

}  // namespace tmorph
