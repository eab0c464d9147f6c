#include "testkit/PseudoTerminal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testkit/ProcessProbe.h"

namespace tmorph::testkit {

namespace {

constexpr int noticeDescriptor = 3;
constexpr int releaseDescriptor = 4;
constexpr int firstFreeDescriptor = 10;
constexpr int childSetUpFailed = 126;
constexpr std::size_t readChunk = 65536;
constexpr PseudoTerminal::Timeout reapInterval{10};
constexpr PseudoTerminal::Timeout signCheckInterval{2};
constexpr std::size_t outputTailShown = 400;

winsize windowOf(PseudoTerminal::Size size) {
    winsize window{};
    window.ws_row = static_cast<unsigned short>(size.rows);
    window.ws_col = static_cast<unsigned short>(size.columns);
    return window;
}

// The harness's own ends of pipes and terminals lose nothing when they close.
void closeIfOpen(int& fd) {
    if (fd >= 0) (void)close(fd);
    fd = -1;
}

// In the child: the step pipes go to 3 and 4 and nothing else the test
// process had open stays open, so the program finds 3 and 4 open exactly
// when the test steps it.
void arrangeDescriptors(int noticeEnd, int releaseEnd) {
    if (noticeEnd >= 0) {
        const int notice = fcntl(noticeEnd, F_DUPFD, firstFreeDescriptor);
        const int release = fcntl(releaseEnd, F_DUPFD, firstFreeDescriptor);
        if (notice < 0 || release < 0 || dup2(notice, noticeDescriptor) < 0 ||
            dup2(release, releaseDescriptor) < 0) {
            _exit(childSetUpFailed);
        }
        // Not given the flags it refuses, it closes or there was nothing open.
        (void)close_range(releaseDescriptor + 1, ~0U, 0);
    } else {
        (void)close_range(noticeDescriptor, ~0U, 0);
    }
}

std::string secondsOf(PseudoTerminal::Timeout timeout) {
    return std::to_string(std::chrono::duration<double>(timeout).count()) + " s";
}

}  // namespace

PseudoTerminal::PseudoTerminal(const ProgramLaunch& launch, Size size, Stepping stepping)
    : size_(size) {
    // A write to a pipe whose reader has gone must fail, not end the test.
    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        throw std::runtime_error(std::string("PseudoTerminal: SIGPIPE: ") + std::strerror(errno));
    }
    startChild(launch, stepping);
}

PseudoTerminal::~PseudoTerminal() {
    if (pid_ > 0 && !ended_) {
        (void)kill(pid_, SIGKILL);  // a child not yet reaped can always be killed
        reap(true);
    }
    closeIfOpen(master_);
    closeIfOpen(notices_);
    closeIfOpen(releases_);
}

void PseudoTerminal::startChild(const ProgramLaunch& launch, Stepping stepping) {
    int noticePipe[2] = {-1, -1};
    int releasePipe[2] = {-1, -1};
    if (stepping == Stepping::on &&
        (pipe2(noticePipe, O_CLOEXEC) != 0 || pipe2(releasePipe, O_CLOEXEC) != 0)) {
        throw std::runtime_error(std::string("PseudoTerminal: pipe: ") + std::strerror(errno));
    }
    const ProgramLaunch::Image image(launch);
    winsize window = windowOf(size_);
    pid_ = forkpty(&master_, nullptr, nullptr, &window);
    if (pid_ < 0) {
        const int failure = errno;
        for (int fd : {noticePipe[0], noticePipe[1], releasePipe[0], releasePipe[1]}) {
            closeIfOpen(fd);
        }
        throw std::runtime_error(std::string("PseudoTerminal: forkpty: ") + std::strerror(failure));
    }
    if (pid_ == 0) {
        arrangeDescriptors(noticePipe[1], releasePipe[0]);
        image.exec();
    }
    // Reads never block, so readAvailable() can take what is queued and stop.
    // A descriptor just opened takes any of these flags.
    (void)fcntl(master_, F_SETFD, FD_CLOEXEC);
    (void)fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    masterOpen_ = true;
    if (const char* name = ptsname(master_)) deviceName_ = name;
    if (stepping == Stepping::on) {
        closeIfOpen(noticePipe[1]);
        closeIfOpen(releasePipe[0]);
        notices_ = noticePipe[0];
        releases_ = releasePipe[1];
        noticesOpen_ = true;
    }
}

// True means only that terminal output arrived. A notice, a timeout and an interrupted poll all
// give false, so callers check their own condition and deadline again.
bool PseudoTerminal::pollOnce(Timeout timeout) {
    pollfd watched[2];
    nfds_t count = 0;
    if (masterOpen_) watched[count++] = pollfd{master_, POLLIN, 0};
    if (noticesOpen_) watched[count++] = pollfd{notices_, POLLIN, 0};
    // With both sources closed this simply sleeps for the timeout, which keeps the waiting loops
    // from spinning.
    const int ready = poll(count > 0 ? watched : nullptr, count, static_cast<int>(timeout.count()));
    if (ready <= 0) return false;
    bool gotOutput = false;
    for (nfds_t i = 0; i < count; ++i) {
        // Hang-ups and errors are reported without being asked for; they lead to a read as well,
        // and that read finds out that the source has ended.
        if (watched[i].revents == 0) continue;
        if (watched[i].fd == master_) {
            gotOutput = readTerminal() || gotOutput;
        } else {
            readNotices();
        }
    }
    return gotOutput;
}

bool PseudoTerminal::readTerminal() {
    char chunk[readChunk];
    ssize_t n = 0;
    do {
        n = read(master_, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        output_.append(chunk, static_cast<std::size_t>(n));
        // This total keeps growing; takeOutput() empties output_ but leaves it alone.
        outputBytes_ += static_cast<std::size_t>(n);
        return true;
    }
    // Nothing queued now (the kernel hands on what the program has written
    // before it says so), or EIO: every slave side is closed, so nothing
    // more can come.
    if (n < 0 && errno == EAGAIN) return false;
    masterOpen_ = false;
    return false;
}

// One read may stop in the middle of a line or bring several, so the bytes are gathered here and
// takeNoticeLine() cuts them up.
void PseudoTerminal::readNotices() {
    char chunk[256];
    const ssize_t n = read(notices_, chunk, sizeof chunk);
    if (n > 0) {
        noticeBuffer_.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
        // No more bytes can come, but lines already buffered can still be taken.
        noticesOpen_ = false;
    }
}

bool PseudoTerminal::readOutput(Timeout timeout) {
    if (!masterOpen_) return false;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<Timeout>(deadline - Clock::now());
        // left may be negative, which poll() would take as no limit at all. Since the poll comes
        // before the check of left, a zero timeout still picks up output that is already queued.
        if (pollOnce(std::max(left, Timeout{0}))) return true;
        if (left <= Timeout{0} || !masterOpen_) return false;
    }
}

bool PseudoTerminal::readAvailable() {
    bool gathered = false;
    while (masterOpen_ && readTerminal()) gathered = true;
    return gathered;
}

// A program asleep in a poll may be waiting for room on a full terminal
// rather than for input; then there is output to take. So it waits for input
// only when, after it was seen asleep, nothing was left to take.
void PseudoTerminal::awaitWaitingForInput(const std::string& what, Timeout limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (!ended_ && ProcessProbe(pid_).waitsForInput() && !readAvailable()) return;
        if (Clock::now() > deadline) timedOut(what, limit);
        pollOnce(signCheckInterval);
    }
}

std::string PseudoTerminal::takeOutput() {
    std::string taken;
    taken.swap(output_);
    return taken;
}

void PseudoTerminal::sendKeys(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // The program's input is full: take its output meanwhile, so that
            // it can go on and read.
            pollOnce(reapInterval);
            continue;
        }
        if (n < 0) {
            throw std::runtime_error(std::string("PseudoTerminal: typing: ") +
                                     std::strerror(errno));
        }
        // write() may take fewer bytes than offered: if 3 of 5 go through, the last 2 are sent in
        // the next round.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PseudoTerminal::resize(Size size) {
    winsize window = windowOf(size);
    // The kernel tells the terminal's foreground group of a changed size with SIGWINCH.
    if (ioctl(master_, TIOCSWINSZ, &window) != 0) {
        throw std::runtime_error(std::string("PseudoTerminal: resize: ") + std::strerror(errno));
    }
    size_ = size;
}

void PseudoTerminal::sendSignal(int signal) const {
    if (!ended_ && kill(pid_, signal) != 0) {
        throw std::runtime_error("PseudoTerminal: signal " + std::to_string(signal) + ": " +
                                 std::strerror(errno));
    }
}

// Takes the first complete line without its newline and leaves the rest: "pause 12\npau" gives
// "pause 12" and keeps "pau" until more arrives.
std::optional<std::string> PseudoTerminal::takeNoticeLine() {
    const std::size_t end = noticeBuffer_.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = noticeBuffer_.substr(0, end);
    noticeBuffer_.erase(0, end + 1);
    return line;
}

std::optional<long> PseudoTerminal::awaitPause(Timeout timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Buffered lines come before the check for a closed pipe, so a notice sent just before the
        // program ended is still returned.
        if (const std::optional<std::string> line = takeNoticeLine()) {
            constexpr std::string_view prefix = "pause ";
            if (!line->starts_with(prefix)) {
                throw std::runtime_error("PseudoTerminal: strange pause notice: " + *line);
            }
            return std::stol(line->substr(prefix.size()));
        }
        // No complete line is left and no writer remains, so the program will not pause again;
        // that is an answer, not a timeout.
        if (!noticesOpen_) return std::nullopt;
        const auto left = std::chrono::duration_cast<Timeout>(deadline - Clock::now());
        if (left <= Timeout{0}) timedOut("a pause notice", timeout);
        pollOnce(left);
    }
}

void PseudoTerminal::releasePause() const {
    if (releases_ < 0) return;
    const char byte = 1;
    // A program that has gone cannot be released; its end shows elsewhere.
    while (write(releases_, &byte, 1) < 0 && errno == EINTR) {}
}

// Once earlier release bytes are used up, the program reads end of file from its release pipe
// instead of waiting there.
void PseudoTerminal::stopStepping() { closeIfOpen(releases_); }

// Closing the master hangs up the program's terminal. Output not read by then is out of reach, and
// the cleared flag keeps pollOnce() off the closed descriptor.
void PseudoTerminal::hangUp() {
    closeIfOpen(master_);
    masterOpen_ = false;
}

bool PseudoTerminal::reap(bool block) {
    int raw = 0;
    pid_t done = 0;
    do {
        done = wait4(pid_, &raw, block ? 0 : WNOHANG, &usage_);
    } while (done < 0 && errno == EINTR);
    // Without block, wait4() returns 0 while the child still runs, which counts as not ended.
    if (done != pid_) return false;
    // From here on the kernel may give the number to another process, so signals and probes ask
    // ended_ first.
    ended_ = true;
    status_ = WaitStatus{raw};
    return true;
}

void PseudoTerminal::drainAfterExit() {
    // The program has ended, so everything it wrote is queued.
    readAvailable();
    while (noticesOpen_) {
        const std::size_t before = noticeBuffer_.size();
        pollOnce(Timeout{0});
        // A process the program left behind may still hold the pipe open, so the loop stops when a
        // round adds nothing rather than wait for end of file.
        if (noticesOpen_ && noticeBuffer_.size() == before) break;
    }
}

WaitStatus PseudoTerminal::waitForExit(Timeout timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!ended_ && !reap(false)) {
        if (Clock::now() > deadline) {
            (void)kill(pid_, SIGKILL);  // see the destructor
            reap(true);
            timedOut("the program to end", timeout);
        }
        pollOnce(reapInterval);
    }
    drainAfterExit();
    return status_;
}

// Always throws. The message quotes at most the last 400 bytes not yet taken by takeOutput(): of
// 1000 bytes, those from offset 600 on.
void PseudoTerminal::timedOut(const std::string& waitingFor, Timeout timeout) {
    std::string message = "PseudoTerminal: no sign of " + waitingFor + " after " +
                          secondsOf(timeout) + " (program " + std::to_string(pid_) + ")";
    if (!output_.empty()) {
        const std::size_t from =
            output_.size() > outputTailShown ? output_.size() - outputTailShown : 0;
        message += "; its last output: \"" + output_.substr(from) + "\"";
    }
    throw std::runtime_error(message);
}

}  // namespace tmorph::testkit
