/*
 * Opens its own descriptor on a terminal and uses it to query modes, count unread input and write
 * output. A constructor either leaves an open descriptor, which the destructor closes, or throws.
 * Failures to open, query or write become std::runtime_error with the errno text.
 */
#include "testkit/TerminalPeer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace tmorph::testkit {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("TerminalPeer: " + what + ": " + std::strerror(errno));
}

}  // namespace

TerminalPeer::TerminalPeer(pid_t process) {
    const std::string input = "/proc/" + std::to_string(process) + "/fd/0";
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and O_CLOEXEC
    // keeps the descriptor out of programs executed later.
    fd_ = open(input.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) fail("opening " + input);
    if (isatty(fd_) != 1) {
        (void)close(fd_);  // never written to
        fail(input + " is not a terminal");
    }
}

TerminalPeer::TerminalPeer(const std::string& device) {
    fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) fail("opening " + device);
}

TerminalPeer::~TerminalPeer() { close(fd_); }

termios TerminalPeer::modes() const {
    termios modes{};
    if (tcgetattr(fd_, &modes) != 0) fail("tcgetattr");
    return modes;
}

int TerminalPeer::queuedInput() const {
    int bytes = 0;
    if (ioctl(fd_, TIOCINQ, &bytes) != 0) fail("TIOCINQ");
    return bytes;
}

bool TerminalPeer::awaitQueuedInput(int bytes) const {
    const auto deadline = std::chrono::steady_clock::now() + queueTimeout;
    while (queuedInput() < bytes) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void TerminalPeer::write(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        // A signal may interrupt the call before any byte is written; the same bytes are then
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("writing");
        // One call may take only part: if 3 of 10 bytes go out, the next round writes the other 7.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace tmorph::testkit
