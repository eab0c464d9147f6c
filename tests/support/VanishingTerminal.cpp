/*
 * Starts a program on a new pseudo-terminal and lets the caller pace it, wait for its output or
 * exit, and hang the terminal up under it. The waits are loops around poll(), which counts
 * terminal bytes and buffers notice text, so output is drained only while some wait is running. A
 * descriptor of -1 means closed, and the waits use that to tell that nothing more can come. The
 * exit status and resource usage are filled in by reap(), so they mean something only once
 * waitForExit() has returned.
 */
#include "tests/support/VanishingTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace tmorph::harness {

namespace {

constexpr int noticeDescriptor = 3;
constexpr int releaseDescriptor = 4;
constexpr int firstFreeDescriptor = 10;
constexpr int childSetUpFailed = 126;
// Longest sleep in one poll() call, so deadlines and the child's exit are rechecked at least this
// often even when nothing arrives.
constexpr VanishingTerminal::Timeout reapInterval{10};

void closeIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// In the child: the step pipes on 3 and 4 and nothing else of the test's.
void arrangeDescriptors(int noticeEnd, int releaseEnd) {
    if (noticeEnd < 0) {
        close_range(noticeDescriptor, ~0U, 0);
        return;
    }
    // Both ends are first copied to 10 or above, because either may already sit on 3 or 4. If the
    // release end were on 3, a direct dup2 of the notice end onto 3 would close it. The dup2
    // results do not carry close-on-exec, so they survive the exec.
    const int notice = fcntl(noticeEnd, F_DUPFD, firstFreeDescriptor);
    const int release = fcntl(releaseEnd, F_DUPFD, firstFreeDescriptor);
    if (notice < 0 || release < 0 || dup2(notice, noticeDescriptor) < 0 ||
        dup2(release, releaseDescriptor) < 0) {
        _exit(childSetUpFailed);
    }
    close_range(releaseDescriptor + 1, ~0U, 0);
}

}  // namespace

VanishingTerminal::VanishingTerminal(const ProgramLaunch& launch, Size size, Stepping stepping) {
    // Writing a release to a program that has ended then fails with EPIPE instead of killing the
    // test process. The setting is process-wide.
    std::signal(SIGPIPE, SIG_IGN);
    int noticePipe[2] = {-1, -1};
    int releasePipe[2] = {-1, -1};
    if (stepping == Stepping::on &&
        (pipe2(noticePipe, O_CLOEXEC) != 0 || pipe2(releasePipe, O_CLOEXEC) != 0)) {
        throw std::runtime_error(std::string("VanishingTerminal: pipe: ") + std::strerror(errno));
    }
    const ProgramLaunch::Image image(launch);
    winsize window{};
    window.ws_row = static_cast<unsigned short>(size.rows);
    window.ws_col = static_cast<unsigned short>(size.columns);
    pid_ = forkpty(&master_, nullptr, nullptr, &window);
    if (pid_ < 0) {
        throw std::runtime_error(std::string("VanishingTerminal: forkpty: ") +
                                 std::strerror(errno));
    }
    if (pid_ == 0) {
        arrangeDescriptors(noticePipe[1], releasePipe[0]);
        image.exec();
    }
    // A copy of the master inherited by a program started later would keep the terminal alive
    // after vanish().
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    if (stepping == Stepping::on) {
        // The parent must drop the child's ends: while it held a write end itself, the notice pipe
        // would never report end of file.
        close(noticePipe[1]);
        close(releasePipe[0]);
        notices_ = noticePipe[0];
        releases_ = releasePipe[1];
    }
}

VanishingTerminal::~VanishingTerminal() {
    // Once reaped, the pid may be reused by another process, so ended_ guards the kill. The
    // blocking reap leaves no zombie.
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    closeIfOpen(master_);
    closeIfOpen(notices_);
    closeIfOpen(releases_);
}

// Reads whatever came on the terminal (dropped, counted) and the notices.
void VanishingTerminal::poll(Timeout timeout) {
    pollfd watched[2];
    nfds_t count = 0;
    if (master_ >= 0) watched[count++] = pollfd{master_, POLLIN, 0};
    if (notices_ >= 0) watched[count++] = pollfd{notices_, POLLIN, 0};
    // With both descriptors closed this is a plain sleep. Timeouts and errors return alike, since
    // the callers loop against their own deadlines.
    if (::poll(count > 0 ? watched : nullptr, count, static_cast<int>(timeout.count())) <= 0) {
        return;
    }
    char chunk[65536];
    for (nfds_t i = 0; i < count; ++i) {
        // Hang-ups and errors also set revents, so the read below runs for them and finds out that
        // the other side has closed.
        if (watched[i].revents == 0) continue;
        const bool fromTerminal = watched[i].fd == master_;
        const ssize_t n = read(watched[i].fd, chunk, sizeof chunk);
        if (n > 0 && fromTerminal) {
            outputBytes_ += static_cast<std::size_t>(n);
        } else if (n > 0) {
            noticeBuffer_.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            // EIO on the master: every slave side has closed.
            closeIfOpen(fromTerminal ? master_ : notices_);
        }
    }
}

std::optional<long> VanishingTerminal::awaitPause(Timeout timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // The buffer is searched before the pipe's state is checked, so notices that came before
        // the close are still handed out. With "pause 12\npau" buffered, this call returns 12 and
        // "pau" stays for the next read to complete.
        const std::size_t end = noticeBuffer_.find('\n');
        if (end != std::string::npos) {
            const std::string line = noticeBuffer_.substr(0, end);
            noticeBuffer_.erase(0, end + 1);
            constexpr std::string_view prefix = "pause ";
            if (!line.starts_with(prefix)) {
                throw std::runtime_error("VanishingTerminal: strange pause notice: " + line);
            }
            return std::stol(line.substr(prefix.size()));
        }
        if (notices_ < 0) return std::nullopt;
        if (Clock::now() > deadline) timedOut("a pause notice", timeout);
        poll(reapInterval);
    }
}

void VanishingTerminal::releasePause() {
    if (releases_ < 0) return;
    const char byte = 1;
    while (write(releases_, &byte, 1) < 0 && errno == EINTR) {
    }
}

// The program reads end of file on its release pipe once the bytes already sent are used up; later
// releasePause() calls do nothing.
void VanishingTerminal::stopStepping() { closeIfOpen(releases_); }

void VanishingTerminal::awaitOutput(std::size_t bytes, Timeout timeout) {
    const auto deadline = Clock::now() + timeout;
    // The count runs from the program's start, not from this call, so a total already reached
    // returns at once.
    while (outputBytes_ < bytes) {
        if (Clock::now() > deadline || master_ < 0) timedOut("enough output", timeout);
        poll(reapInterval);
    }
}

void VanishingTerminal::vanish() { closeIfOpen(master_); }

bool VanishingTerminal::reap(bool block) {
    int raw = 0;
    pid_t done = 0;
    do {
        // Without blocking, wait4 returns 0 while the child still runs, which counts as not
        // reaped.
        done = wait4(pid_, &raw, block ? 0 : WNOHANG, &usage_);
    } while (done < 0 && errno == EINTR);
    if (done != pid_) return false;
    ended_ = true;
    status_ = WaitStatus{raw};
    return true;
}

WaitStatus VanishingTerminal::waitForExit(Timeout timeout) {
    const auto deadline = Clock::now() + timeout;
    // Testing ended_ first lets repeated calls return the stored status without waiting again for
    // a child that is gone.
    while (!ended_ && !reap(false)) {
        if (Clock::now() > deadline) {
            kill(pid_, SIGKILL);
            reap(true);
            timedOut("the program to end", timeout);
        }
        // Besides pausing, this drains the terminal; a program blocked on a full terminal buffer
        // could otherwise never reach its exit.
        poll(reapInterval);
    }
    return status_;
}

void VanishingTerminal::timedOut(const std::string& waitingFor, Timeout timeout) {
    throw std::runtime_error("VanishingTerminal: no sign of " + waitingFor + " after " +
                             std::to_string(std::chrono::duration<double>(timeout).count()) +
                             " s (program " + std::to_string(pid_) + ")");
}

}  // namespace tmorph::harness
