#include "testkit/stepped/SteppedPace.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "console/terminal/OutputChannel.h"

namespace tmorph {

namespace {

constexpr int flagLookMilliseconds = 10;

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Waits until the terminal has taken every byte written to it (nothing to do
// when the output is not a terminal).
void drainOutput() {
    while (tcdrain(STDOUT_FILENO) != 0 && errno == EINTR) {}
}

}  // namespace

SteppedPace::SteppedPace() : stepping_(isOpen(noticeDescriptor) && isOpen(releaseDescriptor)) {}

void SteppedPace::pauseStarts(Single count) {
    UnpacedPace::pauseStarts(count);
    if (!stepping_) return;
    // The test looks at the terminal while the show stands still: everything
    // written so far must have reached it before the notice goes out.
    if (listener() != nullptr) listener()->bringTerminalUpToDate();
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

// A signal interrupts the wait, and the frame acts on it as at any pace
// point. One that came after the last look at the flags but before the wait
// began interrupts nothing: its handler has already run. So the wait also
// looks at the flags now and then.
void SteppedPace::awaitRelease() {
    for (;;) {
        pollfd release{releaseDescriptor, POLLIN, 0};
        const int ready = poll(&release, 1, flagLookMilliseconds);
        if (ready == 0 || (ready < 0 && errno == EINTR)) {
            if (listener() != nullptr) listener()->atPacePoint();
            continue;
        }
        char byte = 0;
        const ssize_t n = ready > 0 ? read(releaseDescriptor, &byte, 1) : -1;
        if (n == 1) return;
        if (n < 0 && errno == EINTR) continue;
        stepping_ = false;  // end of file or a broken pipe: run on unstepped
        return;
    }
}

}  // namespace tmorph
