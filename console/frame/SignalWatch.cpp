#include "console/frame/SignalWatch.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace tmorph {

namespace {

constexpr int flagCount = 65;
volatile sig_atomic_t arrived[flagCount];

constexpr std::size_t emergencyCapacity = 256;
char emergencyBytes[emergencyCapacity];
volatile sig_atomic_t emergencyLength = 0;
termios emergencyModes;
volatile sig_atomic_t emergencyModesSet = 0;

void flagSignal(int signal) {
    if (signal > 0 && signal < flagCount) arrived[signal] = 1;
}

// Only async-signal-safe calls from here on.
void giveBackAfterFault(int signal) {
    const sig_atomic_t length = emergencyLength;
    for (sig_atomic_t done = 0; done < length;) {
        const ssize_t n =
            write(STDOUT_FILENO, emergencyBytes + done, static_cast<size_t>(length - done));
        if (n <= 0) break;
        done += static_cast<sig_atomic_t>(n);
    }
    if (emergencyModesSet) tcsetattr(STDOUT_FILENO, TCSANOW, &emergencyModes);
    SignalWatch::dieOf(signal);
}

}  // namespace

void SignalWatch::watch(int signal, void (*handler)(int)) {
    for (std::size_t i = 0; i < std::size(watched); ++i) {
        if (watched[i] != signal) continue;
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: a waiting call returns and the flag is seen at once
        sigaction(signal, &action, &saved_[i]);
        taken_[i] = true;
        arrived[signal] = 0;
    }
}

void SignalWatch::takeOver(bool screenMode) {
    watch(SIGINT, SIG_IGN);
    watch(SIGQUIT, SIG_IGN);
    watch(SIGPIPE, SIG_IGN);
    if (!screenMode) return;
    for (int signal : {SIGTSTP, SIGCONT, SIGWINCH, SIGTERM, SIGHUP}) watch(signal, flagSignal);
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) watch(signal, giveBackAfterFault);
}

void SignalWatch::giveBack() {
    for (std::size_t i = 0; i < std::size(watched); ++i) {
        if (!taken_[i]) continue;
        sigaction(watched[i], &saved_[i], nullptr);
        taken_[i] = false;
    }
}

bool SignalWatch::take(int signal) {
    if (arrived[signal] == 0) return false;
    arrived[signal] = 0;
    return true;
}

void SignalWatch::setEmergencyRestore(std::string_view bytes, const termios* modes) {
    emergencyLength = 0;
    const std::size_t length = std::min(bytes.size(), emergencyCapacity);
    std::memcpy(emergencyBytes, bytes.data(), length);
    emergencyLength = static_cast<sig_atomic_t>(length);
    emergencyModesSet = 0;
    if (modes != nullptr) {
        emergencyModes = *modes;
        emergencyModesSet = 1;
    }
}

void SignalWatch::dieOf(int signal) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // A signal whose default is to be ignored or to stop would come back here.
    _exit(128 + signal);
}

}  // namespace tmorph
