#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "tests/support/ProgramLaunch.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/WaitStatus.h"

namespace tmorph::harness {

// A program on a pseudo-terminal that the test can take away from under it,
// as when a terminal window is closed or a remote line drops: closing the
// master side hangs the terminal up, and the kernel sends SIGHUP to the
// program, the session leader.
//
// Otherwise it runs the program as PseudoTerminal does (its own session,
// optional step pipes on fds 3 and 4) but only drops what the program
// writes. Every wait has a time limit and throws std::runtime_error past it;
// a program still running when the object goes is killed.
class VanishingTerminal {
public:
    using Size = PseudoTerminal::Size;
    using Stepping = PseudoTerminal::Stepping;
    using Timeout = PseudoTerminal::Timeout;

    VanishingTerminal(const ProgramLaunch& launch, Size size, Stepping stepping);
    ~VanishingTerminal();
    VanishingTerminal(const VanishingTerminal&) = delete;
    VanishingTerminal& operator=(const VanishingTerminal&) = delete;

    pid_t pid() const { return pid_; }

    // The next pause notice's count, or nothing when the program closed its end.
    std::optional<long> awaitPause(Timeout timeout = PseudoTerminal::pauseTimeout);
    void releasePause();
    void stopStepping();
    // Waits until the program has written at least that many bytes in all.
    void awaitOutput(std::size_t bytes, Timeout timeout = PseudoTerminal::pauseTimeout);

    // Closes the master side: the terminal is gone.
    void vanish();

    WaitStatus waitForExit(Timeout timeout = PseudoTerminal::exitTimeout);
    const rusage& resourceUsage() const { return usage_; }

private:
    using Clock = std::chrono::steady_clock;

    void poll(Timeout timeout);
    bool reap(bool block);
    [[noreturn]] void timedOut(const std::string& waitingFor, Timeout timeout);

    pid_t pid_ = -1;
    int master_ = -1;
    int notices_ = -1;
    int releases_ = -1;
    bool ended_ = false;
    WaitStatus status_;
    rusage usage_{};
    std::size_t outputBytes_ = 0;
    std::string noticeBuffer_;
};

}  // namespace tmorph::harness
