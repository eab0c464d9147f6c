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
#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>

#include "testkit/WholeNumber.h"

namespace {

using Tcsetattr = int (*)(int, int, const termios*);

// What a variable asks for, or nothing where it is unset or no number.
template <typename Number>
std::optional<Number> numberIn(const char* variable) {
    const char* const text = std::getenv(variable);
    if (text == nullptr) return std::nullopt;
    return tmorph::testkit::wholeNumber<Number>(text);
}

// "<rows>x<columns>".
std::optional<winsize> sizeIn(const char* variable) {
    const char* const text = std::getenv(variable);
    if (text == nullptr) return std::nullopt;
    const std::string_view size = text;
    const std::size_t x = size.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto rows = tmorph::testkit::wholeNumber<unsigned short>(size.substr(0, x));
    const auto columns = tmorph::testkit::wholeNumber<unsigned short>(size.substr(x + 1));
    if (!rows || !columns) return std::nullopt;
    winsize window{};
    window.ws_row = *rows;
    window.ws_col = *columns;
    return window;
}

// A disturbance that does not take place fails the test that asked for it:
// nothing to report from here.
void disturb(int fd) {
    if (const std::optional<winsize> window = sizeIn("TMORPH_SHIM_SIZE")) {
        (void)ioctl(fd, TIOCSWINSZ, &*window);
    }
    if (const std::optional<int> signal = numberIn<int>("TMORPH_SHIM_SIGNAL")) (void)raise(*signal);
}

// Before the program's own code runs.
__attribute__((constructor)) void blockAsAsked() {
    const std::optional<int> signal = numberIn<int>("TMORPH_SHIM_BLOCK");
    if (!signal) return;
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, *signal);
    (void)sigprocmask(SIG_BLOCK, &blocked, nullptr);  // see disturb()
}

}  // namespace

// The parameters are named as the C library's declaration names them.
extern "C" int tcsetattr(int fd, int optional_actions, const termios* termios_p) {
    static const auto real = reinterpret_cast<Tcsetattr>(dlsym(RTLD_NEXT, "tcsetattr"));
    static bool disturbed = false;
    const int result = real(fd, optional_actions, termios_p);
    if (!disturbed) {
        disturbed = true;
        disturb(fd);
    }
    return result;
}
