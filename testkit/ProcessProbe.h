#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace tmorph::testkit {

// What the kernel tells of a running process in /proc: the signs a test
// waits for instead of a stretch of quiet time.
class ProcessProbe {
public:
    static constexpr std::chrono::seconds signTimeout{30};

    explicit ProcessProbe(pid_t process) : pid_(process) {}

    // The state letter (R, S, D, T for stopped, t, Z), or 0 when it is gone.
    char state() const;
    bool stopped() const { return state() == 'T'; }
    // Whether it sits in write() on the descriptor, waiting.
    bool blockedInWrite(int fd) const;
    // Whether it sleeps in a system call that waits for input: a read, or a
    // poll or select over descriptors. A program that sleeps there has
    // finished writing what it meant to write before it waits.
    bool waitsForInput() const;
    // The foreground process group of its controlling terminal.
    pid_t foregroundGroup() const;
    // Its one child (as the program started by a shell), if it has one.
    std::optional<pid_t> onlyChild() const;

    // Looks at the condition every millisecond until it holds; false when it
    // has not within the limit.
    static bool await(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = signTimeout);

private:
    pid_t pid_;
};

}  // namespace tmorph::testkit
