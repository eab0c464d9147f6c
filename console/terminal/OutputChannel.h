#pragma once

#include <string>
#include <string_view>

#include "console/terminal/WriteInterruption.h"

namespace tmorph {

// One buffer of output for a file descriptor, written out in as few write()
// calls as the kernel allows: short writes are completed and EINTR retried.
// With a WriteInterruption, every write that comes back early asks it first
// whether to go on, so that a signal is acted on even while the output is
// blocked (flow control, a slow terminal). Where told that the output holds
// DelayMarks, it waits each one out where it stands, asking the same
// question at every check, and sends none of the mark's bytes.
class OutputChannel {
public:
    explicit OutputChannel(int fd, WriteInterruption* interruption = nullptr)
        : fd_(fd), interruption_(interruption) {}

    int fd() const { return fd_; }
    std::string& buffer() { return buffer_; }
    void setDelaysMarked(bool marked) { delaysMarked_ = marked; }

    // Writes what is gathered. Returns 0, or the errno of the write that
    // failed; what could not be written is then dropped, as is what is left
    // when the interruption says not to go on.
    int flush();

    // Writes all of data to fd; returns 0 or the errno of the failure. Only
    // async-signal-safe calls, if the interruption's are: a fault's handler
    // writes this way.
    static int writeAll(int fd, std::string_view data, WriteInterruption* interruption = nullptr);
    // The same for data that holds DelayMarks: each is waited out where it
    // stands, asking the interruption at every check, and none of its bytes
    // is sent.
    static int writeWithDelays(int fd, std::string_view data, WriteInterruption* interruption);

private:
    enum class Outcome { written, dropped, failed };
    static Outcome write(int fd, std::string_view data, WriteInterruption* interruption,
                         int& error);

    int fd_;
    WriteInterruption* interruption_;
    bool delaysMarked_ = false;
    std::string buffer_;
};

}  // namespace tmorph
