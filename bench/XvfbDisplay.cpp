#include "bench/XvfbDisplay.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tmorph::bench {

namespace {

constexpr int readyLimitMilliseconds = 20'000;

// The display number the server writes when it is ready, up to its line end.
std::string readDisplayNumber(int fd) {
    std::string number;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // The limit holds for each byte waited for, not for the whole number.
        const int polled = poll(&ready, 1, readyLimitMilliseconds);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) throw std::runtime_error("Xvfb did not get ready");
        char byte = 0;
        const ssize_t n = read(fd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("Xvfb ended before it was ready");
        if (byte == '\n') return number;
        number += byte;
    }
}

}  // namespace

XvfbDisplay::XvfbDisplay() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    server_ = fork();
    if (server_ < 0) throw std::runtime_error("fork failed");
    if (server_ == 0) {
        (void)close(pipeFds[0]);  // done with it
        const std::string fd = std::to_string(pipeFds[1]);
        execl(serverPath, serverPath, "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
              "1024x768x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    (void)close(pipeFds[1]);  // done with it
    try {
        name_ = std::string(1, ':').append(readDisplayNumber(pipeFds[0]));
    } catch (...) {
        (void)close(pipeFds[0]);       // done with it
        (void)kill(server_, SIGTERM);  // a child not yet reaped can always be signalled
        (void)waitpid(server_, nullptr, 0);
        throw;
    }
    (void)close(pipeFds[0]);  // done with it
}

XvfbDisplay::~XvfbDisplay() {
    if (server_ <= 0) return;
    (void)kill(server_, SIGTERM);  // see above
    while (waitpid(server_, nullptr, 0) < 0 && errno == EINTR) {}
}

}  // namespace tmorph::bench
