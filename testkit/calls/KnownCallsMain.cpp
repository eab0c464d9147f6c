// tmorph-known-calls: makes the calls its arguments name, in order, and
// nothing else that a preloaded counter would count, so that a test knows
// what the counter must report (tests/PacedRunCounterTest.cpp).
//
//   stdout:N[xK]     K writes (1 unless given) of N bytes to standard output
//   own:N[xK]        the same through a descriptor of its own, opened anew on
//                    the file or terminal that standard output is
//   stderr:N[xK]     the same to standard error
//   null:N[xK]       the same to /dev/null
//   ppoll, nanosleep, clock_nanosleep
//                    one call each, sleeping for no time
//
// Exits with status 0, or 1 naming the first call that failed, or 2 for an
// argument it does not know.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr int failed = 1;
constexpr int unknownArgument = 2;

struct Writes {
    std::string_view target;
    std::size_t bytes = 0;
    long times = 1;
};

std::optional<std::size_t> numberIn(std::string_view text) {
    std::size_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return number;
}

bool isTarget(std::string_view target) {
    return target == "stdout" || target == "own" || target == "stderr" || target == "null";
}

// target:N or target:NxK
std::optional<Writes> writesIn(std::string_view argument) {
    const std::size_t colon = argument.find(':');
    if (colon == std::string_view::npos || !isTarget(argument.substr(0, colon))) {
        return std::nullopt;
    }
    Writes writes;
    writes.target = argument.substr(0, colon);
    std::string_view count = argument.substr(colon + 1);
    const std::size_t times = count.find('x');
    if (times != std::string_view::npos) {
        const std::optional<std::size_t> repeated = numberIn(count.substr(times + 1));
        if (!repeated) return std::nullopt;
        writes.times = static_cast<long>(*repeated);
        count = count.substr(0, times);
    }
    const std::optional<std::size_t> bytes = numberIn(count);
    if (!bytes) return std::nullopt;
    writes.bytes = *bytes;
    return writes;
}

// The descriptor the writes go to, opened where need be; -1 where it cannot
// be.
int descriptorFor(std::string_view target) {
    if (target == "stdout") return STDOUT_FILENO;
    if (target == "stderr") return STDERR_FILENO;
    if (target == "null") return open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Appending, so that what standard output wrote to a file stays.
    return open("/proc/self/fd/1", O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
}

bool write(const Writes& writes) {
    const int fd = descriptorFor(writes.target);
    if (fd < 0) return false;
    const std::string bytes(writes.bytes, 'x');
    bool written = true;
    for (long i = 0; i < writes.times && written; ++i) {
        written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    if (fd > STDERR_FILENO) written = close(fd) == 0 && written;
    return written;
}

bool sleepFor(std::string_view call) {
    const timespec none{0, 0};
    if (call == "ppoll") return ppoll(nullptr, 0, &none, nullptr) == 0;
    if (call == "nanosleep") return nanosleep(&none, nullptr) == 0;
    if (call == "clock_nanosleep") return clock_nanosleep(CLOCK_MONOTONIC, 0, &none, nullptr) == 0;
    return false;
}

bool isSleep(std::string_view call) {
    return call == "ppoll" || call == "nanosleep" || call == "clock_nanosleep";
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const std::optional<Writes> writes = writesIn(argument);
        if (!writes && !isSleep(argument)) {
            // Nothing is left to do where the message cannot be written.
            (void)std::fprintf(stderr, "tmorph-known-calls: unknown call '%s'\n", argv[i]);
            return unknownArgument;
        }
        const bool done = writes ? write(*writes) : sleepFor(argument);
        if (!done) {
            (void)std::fprintf(stderr, "tmorph-known-calls: '%s' failed: %s\n", argv[i],
                               std::strerror(errno));
            return failed;
        }
    }
    return 0;
}
