#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>

#include "testkit/ProgramLaunch.h"
#include "testkit/WaitStatus.h"

namespace tmorph::testkit {

// A program running on the slave side of a pseudo-terminal, with the test as
// the terminal: it reads what the program writes, types keys, resizes the
// window and sends signals.
//
// The program runs as the leader of its own session with the pseudo-terminal
// as its controlling terminal and standard input, output and error. With
// Stepping::on it also gets two pipes as file descriptors 3 (pause notices,
// "pause <count>\n") and 4 (one byte releases a pause); see SteppedPace.
//
// Every wait has a time limit: past it the call throws std::runtime_error,
// which fails the test instead of hanging it. The destructor kills a program
// that is still running. Everything the program writes is gathered while any
// call waits, so the program never blocks on a full terminal.
//
// The tests wait for signs, never for a stretch of quiet: once the program
// has said it stands still (a pause notice, a process state), what it wrote
// before is queued on the terminal, and readAvailable() takes all of it.
class PseudoTerminal {
public:
    using Timeout = std::chrono::milliseconds;
    static constexpr Timeout pauseTimeout{30'000};
    static constexpr Timeout exitTimeout{60'000};

    struct Size {
        int rows = 25;
        int columns = 80;
    };
    enum class Stepping { off, on };

    PseudoTerminal(const ProgramLaunch& launch, Size size, Stepping stepping = Stepping::off);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    pid_t pid() const { return pid_; }
    // The path of the program's side of the terminal (/dev/pts/N).
    const std::string& deviceName() const { return deviceName_; }
    Size size() const { return size_; }

    // Output. Waits up to timeout for output and gathers what came; returns
    // whether anything did.
    bool readOutput(Timeout timeout);
    // Gathers everything queued on the terminal now, without waiting for
    // more; returns whether anything was.
    bool readAvailable();
    // Waits until the program sleeps waiting for input (a pause's release, a
    // key, a line) with nothing more queued on the terminal, gathering its
    // output meanwhile: all it wrote before it began to wait is then
    // gathered. Throws, naming what it waited for, past limit.
    void awaitWaitingForInput(const std::string& what, Timeout limit = pauseTimeout);
    // What was gathered since the last call.
    std::string takeOutput();
    // Everything read from the terminal so far, in bytes.
    std::size_t outputBytes() const { return outputBytes_; }

    // Input and control.
    void sendKeys(std::string_view bytes);
    // Sets the window size; the kernel sends SIGWINCH to the program.
    void resize(Size size);
    void sendSignal(int signal) const;

    // Stepping. Waits for the next pause notice and returns its count; the
    // program then stands still until releasePause(). Returns nothing when
    // the program closed its end (it ended, or stopped stepping).
    std::optional<long> awaitPause(Timeout timeout = pauseTimeout);
    void releasePause() const;
    // Closes the release pipe: the program runs on without stopping.
    void stopStepping();

    // Closes the master side, as when a terminal window is closed or a line
    // drops: the kernel hangs the terminal up and sends SIGHUP to the
    // program, its session leader. Nothing more is read or typed.
    void hangUp();

    // Waits for the program to end, gathering its output, and returns how it
    // ended. Stepping is left as it is: a program that still steps stays at
    // its next pause, so call stopStepping() first to let it run to its end.
    WaitStatus waitForExit(Timeout timeout = exitTimeout);
    bool ended() const { return ended_; }
    // The ended program's resource usage (wait4).
    const rusage& resourceUsage() const { return usage_; }

private:
    using Clock = std::chrono::steady_clock;

    void startChild(const ProgramLaunch& launch, Stepping stepping);
    bool pollOnce(Timeout timeout);
    bool readTerminal();
    void readNotices();
    std::optional<std::string> takeNoticeLine();
    bool reap(bool block);
    void drainAfterExit();
    [[noreturn]] void timedOut(const std::string& waitingFor, Timeout timeout);

    pid_t pid_ = -1;
    Size size_;
    int master_ = -1;
    std::string deviceName_;
    int notices_ = -1;
    int releases_ = -1;
    bool masterOpen_ = false;
    bool noticesOpen_ = false;
    bool ended_ = false;
    WaitStatus status_;
    rusage usage_{};
    std::string output_;
    std::size_t outputBytes_ = 0;
    std::string noticeBuffer_;
};

}  // namespace tmorph::testkit
