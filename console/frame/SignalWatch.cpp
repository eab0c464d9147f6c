#include "console/frame/SignalWatch.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "console/terminal/OutputChannel.h"

namespace tmorph {

namespace {

volatile sig_atomic_t arrived[NSIG];
// Whether signal n ends (1) or stops (2) the program; read by the handlers.
volatile sig_atomic_t kindOf[NSIG];
constexpr sig_atomic_t endingKind = 1;
constexpr sig_atomic_t stoppingKind = 2;
// Standard output's file status flags before a handler made it
// non-blocking, or -1.
volatile sig_atomic_t outputFlagsBefore = -1;
// Written to by the handlers, so that a sleep waiting on it wakes.
int arrivalPipe[2] = {-1, -1};
// Whether any signal has been flagged since the frame last looked.
volatile sig_atomic_t anyArrived = 0;

// The emergency restore, in two slots: the handler reads the active one
// while the other is filled. Heap storage, grown as needed and never freed,
// so that no destructor at exit can pull it from under a handler.
struct EmergencySlot {
    char* bytes = nullptr;
    std::size_t capacity = 0;
    std::size_t length = 0;
    termios modes{};
    bool haveModes = false;
};
EmergencySlot slots[2];
volatile sig_atomic_t activeSlot = -1;

// Async-signal-safe from here to giveBackAfterFault.
void makeOutputNonBlocking() {
    if (outputFlagsBefore != -1) return;
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags == -1 || (flags & O_NONBLOCK) != 0) return;
    if (fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0) outputFlagsBefore = flags;
}

void flagSignal(int signal) {
    if (signal <= 0 || signal >= NSIG) return;
    const int savedErrno = errno;
    arrived[signal] = 1;
    anyArrived = 1;
    if (kindOf[signal] != 0) makeOutputNonBlocking();
    if (arrivalPipe[1] >= 0) {
        const char byte = 0;
        if (write(arrivalPipe[1], &byte, 1) < 0) {}  // full: a wake-up is pending anyway
    }
    errno = savedErrno;
}

void giveBackAfterFault(int signal) {
    const sig_atomic_t active = activeSlot;
    if (active >= 0) {
        const EmergencySlot& slot = slots[active];
        OutputChannel::writeWithoutWaiting(STDOUT_FILENO, slot.bytes, slot.length);
        if (slot.haveModes) tcsetattr(STDOUT_FILENO, TCSANOW, &slot.modes);
    }
    SignalWatch::dieOf(signal);
}

bool isOneOf(int signal, std::initializer_list<int> signals) {
    for (int s : signals) {
        if (s == signal) return true;
    }
    return false;
}

}  // namespace

SignalWatch::Role SignalWatch::roleOf(int signal, bool screenMode) {
    if (isOneOf(signal, {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ})) return Role::ignored;
    if (!screenMode) return Role::untouched;
    if (isOneOf(signal, {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})) {
        return Role::fault;
    }
    if (isOneOf(signal, {SIGTSTP, SIGTTIN, SIGTTOU})) return Role::stopping;
    if (isOneOf(signal, {SIGCONT, SIGWINCH})) return Role::flagged;
    if (isOneOf(signal, {SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                         SIGIO, SIGPWR, SIGSTKFLT}) ||
        (signal >= SIGRTMIN && signal <= SIGRTMAX)) {
        return Role::ending;
    }
    return Role::untouched;
}

// One call installs the handler and reads what was there; a signal that was
// ignored and has nothing to tell gets its SIG_IGN back. takeOver() keeps
// signals blocked meanwhile, and SIG_IGN drops whatever arrived in between.
void SignalWatch::watch(int signal, Role role) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting call returns and the flag is seen at once
    switch (role) {
        case Role::ignored: action.sa_handler = SIG_IGN; break;
        case Role::fault: action.sa_handler = giveBackAfterFault; break;
        default: action.sa_handler = flagSignal; break;
    }
    kindOf[signal] = role == Role::ending ? endingKind : role == Role::stopping ? stoppingKind : 0;
    arrived[signal] = 0;
    if (sigaction(signal, &action, &saved_[signal]) != 0) return;
    ignoredAtStart_[signal] = saved_[signal].sa_handler == SIG_IGN;
    if (ignoredAtStart_[signal] && role != Role::flagged) {
        sigaction(signal, &saved_[signal], nullptr);  // nothing to take over
        return;
    }
    taken_[signal] = true;
}

void SignalWatch::takeOver(bool screenMode) {
    if (screenMode && arrivalPipe[0] < 0 && pipe2(arrivalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        arrivalPipe[0] = arrivalPipe[1] = -1;
    }
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    for (int signal = 1; signal < NSIG; ++signal) {
        const Role role = roleOf(signal, screenMode);
        if (role != Role::untouched) watch(signal, role);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void SignalWatch::giveBack() {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (!taken_[signal]) continue;
        sigaction(signal, &saved_[signal], nullptr);
        taken_[signal] = false;
        kindOf[signal] = 0;
    }
    settleOutput();
}

bool SignalWatch::take(int signal) {
    if (arrived[signal] == 0) return false;
    arrived[signal] = 0;
    return true;
}

int SignalWatch::takeEnding() {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (kindOf[signal] == endingKind && take(signal)) return signal;
    }
    return 0;
}

int SignalWatch::takeStop() {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (kindOf[signal] == stoppingKind && take(signal)) return signal;
    }
    return 0;
}

bool SignalWatch::takeAnyArrival() {
    if (anyArrived == 0) return false;
    anyArrived = 0;
    return true;
}

int SignalWatch::arrivalDescriptor() { return arrivalPipe[0]; }

void SignalWatch::clearArrivals() {
    if (arrivalPipe[0] < 0) return;
    char bytes[64];
    while (read(arrivalPipe[0], bytes, sizeof bytes) > 0) {}
}

bool SignalWatch::ignoredAtStart(int signal) const { return ignoredAtStart_[signal]; }

void SignalWatch::settleOutput() {
    const sig_atomic_t flags = outputFlagsBefore;
    if (flags == -1) return;
    fcntl(STDOUT_FILENO, F_SETFL, static_cast<int>(flags));
    outputFlagsBefore = -1;
}

void SignalWatch::setEmergencyRestore(std::string_view bytes, const termios* modes) {
    const int next = activeSlot == 0 ? 1 : 0;
    EmergencySlot& slot = slots[next];
    if (slot.capacity < bytes.size()) {
        delete[] slot.bytes;  // not the active slot: no handler reads it
        slot.bytes = new char[bytes.size()];
        slot.capacity = bytes.size();
    }
    if (!bytes.empty()) std::memcpy(slot.bytes, bytes.data(), bytes.size());
    slot.length = bytes.size();
    slot.haveModes = modes != nullptr;
    if (modes != nullptr) slot.modes = *modes;
    activeSlot = next;
}

void SignalWatch::dieOf(int signal) {
    settleOutput();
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
