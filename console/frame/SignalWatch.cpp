#include "console/frame/SignalWatch.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

#include "console/frame/GiveBackWait.h"
#include "console/terminal/OutputChannel.h"

namespace tmorph {

// The calls that fill a signal set fail only for a number that is no signal;
// their results are dropped, every number here being one.

namespace {

constexpr sig_atomic_t endingKind = 1;
constexpr sig_atomic_t stoppingKind = 2;

// The restore a fault writes, in storage a handler may read at any moment.
// Heap storage, grown as needed and never freed, so that no destructor at
// exit can pull it from under a handler.
struct EmergencySlot {
    int fd = -1;
    char* bytes = nullptr;
    std::size_t capacity = 0;
    std::size_t length = 0;
    termios atOnce{};
    termios atTheEnd{};
    bool haveModes = false;
};

// Everything a signal handler reaches. A handler can reach nothing but
// process-wide state, so this is the process's one copy; no other state of
// the frame is shared that way.
struct HandlerState {
    // Whether signal n arrived since the frame last took it.
    volatile sig_atomic_t arrived[NSIG] = {};
    // Whether signal n ends (endingKind) or stops (stoppingKind) the program.
    volatile sig_atomic_t kindOf[NSIG] = {};
    // Whether any signal has been flagged since the frame last looked.
    volatile sig_atomic_t anyArrived = 0;
    // Written to by the handlers, so that a sleep waiting on it wakes.
    int arrivalPipe[2] = {-1, -1};
    // The program's own output descriptor, and its file status flags
    // before a handler made it non-blocking (-1: it did not).
    volatile sig_atomic_t outputDescriptor = -1;
    volatile sig_atomic_t outputFlagsBefore = -1;
    // The emergency restore, in two slots: the handler reads the active one
    // while the other is filled.
    EmergencySlot slots[2];
    volatile sig_atomic_t activeSlot = -1;
    // The watch whose handlers are installed: what a fault's handler gives
    // the terminal back through. Set before any handler is, cleared after.
    SignalArrivals* installed = nullptr;
};

// One of the program's two process-wide mutable objects (the other is the
// list of loaded terminal descriptions): a handler can reach nothing else.
HandlerState handlerState;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): see above

// Async-signal-safe from here to giveBackAfterFault.
void makeOutputNonBlocking() {
    HandlerState& state = handlerState;
    const int fd = state.outputDescriptor;
    if (fd < 0 || state.outputFlagsBefore != -1) return;
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || (flags & O_NONBLOCK) != 0) return;
    if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) state.outputFlagsBefore = flags;
}

void flagSignal(int signal) {
    if (signal <= 0 || signal >= NSIG) return;
    HandlerState& state = handlerState;
    const int savedErrno = errno;
    state.arrived[signal] = 1;
    state.anyArrived = 1;
    if (state.kindOf[signal] != 0) makeOutputNonBlocking();
    if (state.arrivalPipe[1] >= 0) {
        const char byte = 0;
        if (write(state.arrivalPipe[1], &byte, 1) < 0) {}  // full: a wake-up is pending anyway
    }
    errno = savedErrno;
}

bool takeArrival(int signal) {
    HandlerState& state = handlerState;
    if (state.arrived[signal] == 0) return false;
    state.arrived[signal] = 0;
    return true;
}

int takeArrivalOfKind(sig_atomic_t kind) {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (handlerState.kindOf[signal] == kind && takeArrival(signal)) return signal;
    }
    return 0;
}

void settleOutputDescriptor() {
    HandlerState& state = handlerState;
    const sig_atomic_t flags = state.outputFlagsBefore;
    if (flags == -1) return;
    // Should the flags stay, a write that finds no room waits for it instead.
    (void)fcntl(state.outputDescriptor, F_SETFL, static_cast<int>(flags));
    state.outputFlagsBefore = -1;
}

[[noreturn]] void dieOfSignal(int signal) {
    settleOutputDescriptor();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    (void)sigemptyset(&standard.sa_mask);
    // For a valid signal neither call can fail.
    (void)sigaction(signal, &standard, nullptr);
    sigset_t only;
    (void)sigemptyset(&only);
    (void)sigaddset(&only, signal);
    (void)sigprocmask(SIG_UNBLOCK, &only, nullptr);
    (void)raise(signal);  // should it come back, the exit below ends the program
    // A signal whose default is to be ignored or to stop would come back here.
    _exit(128 + signal);
}

// The fault counts as the first ending: another ending signal while the
// restore waits for the terminal ends the program at once. What the
// terminal refuses (its modes, the bytes of a terminal gone) stays refused:
// the program dies of the fault either way.
void giveBackAfterFault(int signal) {
    HandlerState& state = handlerState;
    const sig_atomic_t active = state.activeSlot;
    if (active >= 0 && state.installed != nullptr) {
        const EmergencySlot& slot = state.slots[active];
        while (takeArrivalOfKind(endingKind) != 0) {}  // what came before the fault is moot
        if (slot.haveModes) (void)tcsetattr(STDOUT_FILENO, TCSANOW, &slot.atOnce);
        GiveBackWait wait(*state.installed, slot.haveModes ? &slot.atTheEnd : nullptr, signal);
        if (slot.fd >= 0) {
            (void)OutputChannel::writeAll(slot.fd, std::string_view(slot.bytes, slot.length),
                                          &wait);
        }
        if (slot.haveModes) (void)tcsetattr(STDOUT_FILENO, TCSANOW, &slot.atTheEnd);
    }
    dieOfSignal(signal);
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
// ignored and has nothing to tell gets its SIG_IGN back. install() keeps
// signals blocked meanwhile, and SIG_IGN drops whatever arrived in between.
void SignalWatch::watch(int signal, Role role) {
    struct sigaction action {};
    (void)sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting call returns and the flag is seen at once
    switch (role) {
        case Role::ignored: action.sa_handler = SIG_IGN; break;
        case Role::fault: action.sa_handler = giveBackAfterFault; break;
        default: action.sa_handler = flagSignal; break;
    }
    HandlerState& state = handlerState;
    state.kindOf[signal] = role == Role::ending     ? endingKind
                           : role == Role::stopping ? stoppingKind
                                                    : 0;
    state.arrived[signal] = 0;
    if (sigaction(signal, &action, &saved_[signal]) != 0) return;
    ignoredAtStart_[signal] = saved_[signal].sa_handler == SIG_IGN;
    if (ignoredAtStart_[signal] && role != Role::flagged && role != Role::fault) {
        // Nothing to take over: SIG_IGN back, as the first call found it.
        (void)sigaction(signal, &saved_[signal], nullptr);
        return;
    }
    taken_[signal] = true;
}

void SignalWatch::install(bool screenMode) {
    HandlerState& state = handlerState;
    // Without the pipe a sleep still ends for a signal that comes while it
    // sleeps, only not for one that came just before it began.
    if (screenMode && state.arrivalPipe[0] < 0 &&
        pipe2(state.arrivalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        state.arrivalPipe[0] = state.arrivalPipe[1] = -1;
    }
    state.installed = this;
    sigset_t all;
    sigset_t before;
    (void)sigfillset(&all);
    // With valid arguments neither call can fail.
    (void)sigprocmask(SIG_BLOCK, &all, &before);
    for (int signal = 1; signal < NSIG; ++signal) {
        const Role role = roleOf(signal, screenMode);
        if (role == Role::untouched) continue;
        watch(signal, role);
        if (role == Role::fault) (void)sigdelset(&before, signal);
    }
    (void)sigprocmask(SIG_SETMASK, &before, nullptr);
}

SignalWatch::~SignalWatch() { giveBack(); }

void SignalWatch::giveBack() {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (!taken_[signal]) continue;
        // What sigaction() handed out, it takes back.
        (void)sigaction(signal, &saved_[signal], nullptr);
        taken_[signal] = false;
        handlerState.kindOf[signal] = 0;
    }
    if (handlerState.installed == this) handlerState.installed = nullptr;
    settleOutput();
}

bool SignalWatch::ignoredAtStart(int signal) const { return ignoredAtStart_[signal]; }

bool SignalWatch::take(int signal) { return takeArrival(signal); }

int SignalWatch::takeEnding() { return takeArrivalOfKind(endingKind); }

int SignalWatch::takeStop() { return takeArrivalOfKind(stoppingKind); }

bool SignalWatch::takeAny() {
    HandlerState& state = handlerState;
    if (state.anyArrived == 0) return false;
    state.anyArrived = 0;
    return true;
}

int SignalWatch::wakeDescriptor() const { return handlerState.arrivalPipe[0]; }

void SignalWatch::clearWakeUps() {
    const int fd = handlerState.arrivalPipe[0];
    if (fd < 0) return;
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {}
}

void SignalWatch::settleOutput() { settleOutputDescriptor(); }

void SignalWatch::setOutputDescriptor(int fd) {
    settleOutput();
    handlerState.outputDescriptor = fd;
}

void SignalWatch::setEmergencyRestore(int fd, std::string_view bytes, const termios* atOnce,
                                      const termios* atTheEnd) {
    HandlerState& state = handlerState;
    const int next = state.activeSlot == 0 ? 1 : 0;
    EmergencySlot& slot = state.slots[next];
    if (slot.capacity < bytes.size()) {
        delete[] slot.bytes;  // not the active slot: no handler reads it
        slot.bytes = new char[bytes.size()];
        slot.capacity = bytes.size();
    }
    if (!bytes.empty()) std::memcpy(slot.bytes, bytes.data(), bytes.size());
    slot.fd = fd;
    slot.length = bytes.size();
    slot.haveModes = atOnce != nullptr && atTheEnd != nullptr;
    if (slot.haveModes) {
        slot.atOnce = *atOnce;
        slot.atTheEnd = *atTheEnd;
    }
    state.activeSlot = next;
}

void SignalWatch::stopNow(int signal) {
    struct sigaction standard {};
    struct sigaction ours {};
    standard.sa_handler = SIG_DFL;
    (void)sigemptyset(&standard.sa_mask);
    // For a valid signal none of the three calls can fail.
    (void)sigaction(signal, &standard, &ours);
    (void)raise(signal);  // stops here; an orphaned process group just goes on
    (void)sigaction(signal, &ours, nullptr);
}

void SignalWatch::dieOf(int signal) { dieOfSignal(signal); }

}  // namespace tmorph
