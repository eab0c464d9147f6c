#include "testkit/stepped/SteppedPace.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "console/terminal/OutputChannel.h"

namespace tmorph {

namespace {

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Waits until the terminal has taken every byte written to it (nothing to do
// when the output is not a terminal).
void drainOutput() {
    while (tcdrain(STDOUT_FILENO) != 0 && errno == EINTR) {}
}

}  // namespace

SteppedPace::SteppedPace() : stepping_(isOpen(noticeDescriptor) && isOpen(releaseDescriptor)) {}

void SteppedPace::pauseStarts(Single count) {
    if (!stepping_) return;
    // The test looks at the terminal while the show stands still: everything
    // written so far must have reached it before the notice goes out.
    if (listener() != nullptr) listener()->beforeWaiting();
    drainOutput();
    if (!announce(count)) {
        stepping_ = false;
        return;
    }
    awaitRelease();
}

bool SteppedPace::announce(Single count) {
    const std::string notice = "pause " + std::to_string(static_cast<long>(count)) + "\n";
    return OutputChannel::writeAll(noticeDescriptor, notice) == 0;
}

void SteppedPace::awaitRelease() {
    for (;;) {
        char byte = 0;
        const ssize_t n = read(releaseDescriptor, &byte, 1);
        if (n == 1) return;
        if (n < 0 && errno == EINTR) {
            // A signal came while the show stood still: let the frame act on
            // it as it would at any pace point, then keep waiting.
            if (listener() != nullptr) listener()->atPacePoint();
            continue;
        }
        stepping_ = false;  // end of file or a broken pipe: run on unstepped
        return;
    }
}

}  // namespace tmorph
