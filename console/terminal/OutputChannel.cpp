#include "console/terminal/OutputChannel.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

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

}  // namespace

int OutputChannel::writeAll(int fd, std::string_view data, WriteInterruption* interruption) {
    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t wanted = data.size() - done;
        const ssize_t n = ::write(fd, data.data() + done, wanted);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            // A short write is what a signal leaves of a blocked one.
            if (static_cast<std::size_t>(n) < wanted && !carryOn(interruption)) return 0;
        } else if (n < 0 && errno == EINTR) {
            if (!carryOn(interruption)) return 0;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone made the descriptor non-blocking: wait until it drains.
            if (!carryOn(interruption) || !awaitRoom(fd, interruption)) return 0;
        } else {
            return n < 0 ? errno : EIO;
        }
    }
    return 0;
}

int OutputChannel::flush() {
    if (buffer_.empty()) return 0;
    const int failure = writeAll(fd_, buffer_, interruption_);
    buffer_.clear();
    return failure;
}

}  // namespace tmorph
