#include "console/terminal/OutputChannel.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace tmorph {

int OutputChannel::writeAll(int fd, std::string_view data) {
    std::size_t done = 0;
    int failure = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone made the descriptor non-blocking: wait until it drains.
            pollfd wanted{fd, POLLOUT, 0};
            while (::poll(&wanted, 1, -1) < 0 && errno == EINTR) {}
        } else {
            failure = n < 0 ? errno : EIO;
            break;
        }
    }
    return failure;
}

int OutputChannel::flush() {
    if (buffer_.empty()) return 0;
    const int failure = writeAll(fd_, buffer_);
    buffer_.clear();
    return failure;
}

}  // namespace tmorph
