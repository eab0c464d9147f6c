#pragma once

#include <string>
#include <string_view>

namespace tmorph {

// One buffer of output for a file descriptor, written out in as few write()
// calls as the kernel allows: short writes are completed and EINTR retried.
class OutputChannel {
public:
    explicit OutputChannel(int fd) : fd_(fd) {}

    std::string& buffer() { return buffer_; }

    // Writes what is gathered. Returns 0, or the errno of the write that
    // failed; what could not be written is then dropped.
    int flush();

    // Writes all of data to fd; returns 0 or the errno of the failure.
    static int writeAll(int fd, std::string_view data);

private:
    int fd_;
    std::string buffer_;
};

}  // namespace tmorph
