// A counter that tmorph-run-benchmark puts into the program with LD_PRELOAD;
// never linked into the program itself. It counts the program's sleeps
// (ppoll, clock_nanosleep, nanosleep) and its writes to the terminal on
// standard output, through whichever descriptor (the program writes through
// one of its own, opened anew on the same terminal), notes the monotonic time and size of each
// write, and when the program exits writes it all to the file that TMORPH_BENCH_COUNTS names:
//
//   sleeps <count>
//   writes <count>
//   write <nanoseconds> <bytes>      (one line per write, in order)

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct WriteNote {
    long long nanoseconds;
    long bytes;
};

constexpr long notesKept = 1 << 16;

using WriteCall = ssize_t (*)(int, const void*, size_t);
using PpollCall = int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*);
using ClockSleepCall = int (*)(clockid_t, int, const timespec*, timespec*);
using SleepCall = int (*)(const timespec*, timespec*);

// The calls wrapped and what they counted: state of the whole process, which
// the C library's callers reach through the wrappers below, with no object
// to pass.
struct Counted {
    WriteCall realWrite = nullptr;
    PpollCall realPpoll = nullptr;
    ClockSleepCall realClockSleep = nullptr;
    SleepCall realSleep = nullptr;

    volatile long sleeps = 0;
    volatile long writes = 0;
    std::array<WriteNote, notesKept> notes{};
};

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the process's, see Counted
Counted counted;

template <typename Call>
Call next(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

long long monotonicNanoseconds() {
    timespec now{};
    (void)clock_gettime(CLOCK_MONOTONIC, &now);  // the monotonic clock is always there
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

__attribute__((constructor)) void findTheRealCalls() {
    counted.realWrite = next<WriteCall>("write");
    counted.realPpoll = next<PpollCall>("ppoll");
    counted.realClockSleep = next<ClockSleepCall>("clock_nanosleep");
    counted.realSleep = next<SleepCall>("nanosleep");
}

// A report that cannot be written is missing, which the benchmark sees; the
// program, ending, can do nothing more about it.
__attribute__((destructor)) void report() {
    const char* path = std::getenv("TMORPH_BENCH_COUNTS");
    if (path == nullptr) return;
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) return;
    const long total = counted.writes;
    bool written = std::fprintf(out, "sleeps %ld\nwrites %ld\n", counted.sleeps, total) >= 0;
    const long kept = std::min(total, notesKept);
    for (long i = 0; i < kept; ++i) {
        const WriteNote& note = counted.notes[static_cast<std::size_t>(i)];
        written =
            std::fprintf(out, "write %lld %ld\n", note.nanoseconds, note.bytes) >= 0 && written;
    }
    // Counts cut short would be wrong counts: then there are none.
    if (std::fclose(out) != 0 || !written) (void)std::remove(path);
}

// Whether fd is the terminal (or file) that standard output is.
bool reachesStandardOutput(int fd) {
    if (fd == STDOUT_FILENO) return true;
    struct stat written {};
    struct stat standard {};
    if (fstat(fd, &written) != 0 || fstat(STDOUT_FILENO, &standard) != 0) return false;
    if (S_ISCHR(written.st_mode))
        return S_ISCHR(standard.st_mode) && written.st_rdev == standard.st_rdev;
    return written.st_dev == standard.st_dev && written.st_ino == standard.st_ino;
}

}  // namespace

// The wrappers' parameters are named as the C library's declarations name
// them.

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    const ssize_t written = counted.realWrite(fd, buf, n);
    if (written > 0 && reachesStandardOutput(fd)) {
        const long index = counted.writes;
        if (index < notesKept) {
            counted.notes[static_cast<std::size_t>(index)] = {monotonicNanoseconds(), written};
        }
        counted.writes = index + 1;
    }
    return written;
}

extern "C" int ppoll(pollfd* fds, nfds_t nfds, const timespec* timeout, const sigset_t* ss) {
    counted.sleeps = counted.sleeps + 1;
    return counted.realPpoll(fds, nfds, timeout, ss);
}

extern "C" int clock_nanosleep(clockid_t id, int flags, const timespec* req, timespec* rem) {
    counted.sleeps = counted.sleeps + 1;
    return counted.realClockSleep(id, flags, req, rem);
}

extern "C" int nanosleep(const timespec* time, timespec* remaining) {
    counted.sleeps = counted.sleeps + 1;
    return counted.realSleep(time, remaining);
}
