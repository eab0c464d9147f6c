// A library preloaded into the program under test: it notes every write to
// a terminal whole, in the file that TMORPH_SHIM_WRITES names, so that a
// test sees where each write began and ended, which the terminal's reader
// cannot. For each write, in order, the number of bytes the write took in
// decimal and a line feed, then those bytes. Writes to anything but a
// terminal go by unnoted.

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);

// Made once, before the program's own code runs, and only read after: a
// write from a signal handler finds them as they are.
struct Log {
    WriteCall realWrite = nullptr;
    int fd = -1;
};

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the wrapped call's, see Log
Log writeLog;

__attribute__((constructor)) void openTheLog() {
    writeLog.realWrite = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
    const char* const path = std::getenv("TMORPH_SHIM_WRITES");
    if (path == nullptr) return;
    writeLog.fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

// A note the test cannot read fails the test that looks for it: nothing to
// report from here. Made without the C library's formatting, which a signal
// handler may not call.
void note(const void* bytes, std::size_t count) {
    char header[24];
    std::size_t at = sizeof header;
    header[--at] = '\n';
    std::size_t left = count;
    do {
        header[--at] = static_cast<char>('0' + left % 10);
        left /= 10;
    } while (left > 0);
    (void)writeLog.realWrite(writeLog.fd, header + at, sizeof header - at);  // see above
    (void)writeLog.realWrite(writeLog.fd, bytes, count);                     // see above
}

}  // namespace

// The parameters are named as the C library's declaration names them.
extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    const ssize_t written = writeLog.realWrite(fd, buf, n);
    if (written > 0 && writeLog.fd >= 0 && fd != writeLog.fd) {
        const int saved = errno;
        if (isatty(fd) == 1) note(buf, static_cast<std::size_t>(written));
        errno = saved;
    }
    return written;
}
