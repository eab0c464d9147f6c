/*
 * Opens a raw pseudo-terminal pair and runs one thread that copies what arrives at the master into
 * a growing recording. The caller's thread writes to the slave and waits on a condition variable
 * until the reader has counted its fence; the mutex guards the recording, the counters and the
 * flags they share. After finish() no reader is left to count a fence, so no mark() may follow it.
 */
#include "bench/CapturedTerminal.h"

#include <cerrno>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace tmorph {

namespace {

constexpr char fence = '\xFF';
constexpr int pollIntervalMilliseconds = 20;
constexpr std::size_t readChunk = 65536;

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

CapturedTerminal::CapturedTerminal(int rows, int columns) {
    termios raw{};
    cfmakeraw(&raw);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master_, &slave_, nullptr, &raw, &size) != 0) fail("openpty");
    // Started last, because the reader uses master_ at once.
    reader_ = std::thread([this] { readMaster(); });
}

// Stops the reader without the fence that finish() waits for: its write or
// the reader could fail, and a destructor must not throw.
CapturedTerminal::~CapturedTerminal() {
    if (reader_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        reader_.join();
    }
    (void)close(slave_);   // done with it
    (void)close(master_);  // done with it
}

void CapturedTerminal::write(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t written = ::write(slave_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("write to pseudo-terminal");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string CapturedTerminal::mark() {
    // Sent before the lock is taken: a full terminal buffer blocks this write until the reader
    // drains it, and the reader needs the mutex to record.
    write(std::string_view(&fence, 1));
    std::unique_lock lock(mutex_);
    const std::size_t wanted = ++fencesWritten_;
    fenceSeen_.wait(lock, [&] { return fencesRead_ == wanted || readerGone_; });
    if (fencesRead_ != wanted) throw std::runtime_error("the pseudo-terminal's master side failed");
    // With 10 bytes recorded at the last mark and 15 at this fence, this copies the 5 from offset
    // 10.
    std::string bytes = recording_.substr(atLastMark_, atLastFence_ - atLastMark_);
    atLastMark_ = atLastFence_;
    return bytes;
}

std::string CapturedTerminal::finish() {
    // Waits until all earlier bytes are recorded; the reader leaves at its next look at stopping_,
    // even with bytes unread.
    mark();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    reader_.join();
    return std::move(recording_);
}

void CapturedTerminal::readMaster() {
    char buffer[readChunk];
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        pollfd master{master_, POLLIN, 0};
        const int ready = poll(&master, 1, pollIntervalMilliseconds);
        // A timeout or an interrupted poll leads back to the stopping_ check, so an idle reader
        // notices a stop within about 20 ms.
        if (ready <= 0) continue;
        const ssize_t count = read(master_, buffer, sizeof buffer);
        if (count > 0) received(buffer, static_cast<std::size_t>(count));
        if (count < 0 && errno != EINTR && errno != EAGAIN) {
            std::lock_guard lock(mutex_);
            // Wakes a waiting mark(), which then throws instead of waiting for a fence that will
            // not be counted.
            readerGone_ = true;
            fenceSeen_.notify_all();
            return;
        }
    }
}

void CapturedTerminal::received(const char* bytes, std::size_t count) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] != fence) {
            recording_ += bytes[i];
            continue;
        }
        // For "ab", fence, "c" in one read this stores 2, and the "c" belongs to the next mark.
        atLastFence_ = recording_.size();
        ++fencesRead_;
        fenceSeen_.notify_all();
    }
}

}  // namespace tmorph
