#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tmorph {

// One buffer of output for a file descriptor, written out in as few write()
// calls as the kernel allows: short writes are completed and EINTR retried.
class OutputChannel {
public:
    explicit OutputChannel(int fd) : fd_(fd) {}

    std::string& buffer() { return buffer_; }
    void append(std::string_view bytes) { buffer_ += bytes; }
    bool empty() const { return buffer_.empty(); }

    // Writes what is gathered. Returns 0, or the errno of the write that
    // failed; what could not be written is then dropped.
    int flush();

    std::size_t bytesWritten() const { return bytesWritten_; }
    int fd() const { return fd_; }

    // Writes all of data to fd; returns 0 or the errno of the failure.
    static int writeAll(int fd, std::string_view data, std::size_t* written = nullptr);

private:
    int fd_;
    std::string buffer_;
    std::size_t bytesWritten_ = 0;
};

}  // namespace tmorph
