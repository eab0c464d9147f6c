// A library preloaded into the program under test: right after the
// program's first change of terminal modes it raises a signal, or resizes the
// terminal, as the environment asks. That puts a signal or a resize at the
// most delicate moment of the start, every time. It can also block a signal
// before the program starts, as a parent may leave it (a shell cannot).
//
//   TMORPH_SHIM_SIGNAL=15      raise signal 15
//   TMORPH_SHIM_SIZE=20x60     resize the terminal to 20 rows, 60 columns
//                              (the kernel then sends SIGWINCH)
//   TMORPH_SHIM_BLOCK=28       block signal 28 from the start

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace {

using Tcsetattr = int (*)(int, int, const termios*);

void disturb(int fd) {
    if (const char* size = std::getenv("TMORPH_SHIM_SIZE")) {
        winsize window{};
        unsigned rows = 0, columns = 0;
        if (std::sscanf(size, "%ux%u", &rows, &columns) == 2) {
            window.ws_row = static_cast<unsigned short>(rows);
            window.ws_col = static_cast<unsigned short>(columns);
            ioctl(fd, TIOCSWINSZ, &window);
        }
    }
    if (const char* signal = std::getenv("TMORPH_SHIM_SIGNAL")) raise(std::atoi(signal));
}

// Before the program's own code runs.
__attribute__((constructor)) void blockAsAsked() {
    const char* signal = std::getenv("TMORPH_SHIM_BLOCK");
    if (signal == nullptr) return;
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, std::atoi(signal));
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
}

}  // namespace

extern "C" int tcsetattr(int fd, int actions, const termios* modes) {
    static const auto real = reinterpret_cast<Tcsetattr>(dlsym(RTLD_NEXT, "tcsetattr"));
    static bool disturbed = false;
    const int result = real(fd, actions, modes);
    if (!disturbed) {
        disturbed = true;
        disturb(fd);
    }
    return result;
}
