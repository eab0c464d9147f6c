#include "console/frame/TerminalTakeover.h"

#include <csignal>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "console/frame/ErrorReport.h"
#include "console/frame/SignalWatch.h"
#include "console/machine/RaiseError.h"

namespace tmorph {

TerminalTakeover::Size TerminalTakeover::sizeOf(int fd, const TerminalCapabilities* caps) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        return {size.ws_row, size.ws_col};
    }
    if (caps == nullptr) return {};
    return {caps->entryRows, caps->entryColumns};
}

TerminalTakeover::TerminalTakeover(const TerminalCapabilities& caps, const GlyphEncoder& glyphs,
                                   SignalWatch& signals)
    : caps_(caps), renderer_(caps_, glyphs), output_(STDOUT_FILENO, this), signals_(signals) {}

void TerminalTakeover::start() {
    takeModes();
    resized();
    actOnSignals();
}

// Typed keys must neither show up on the picture nor be lost: echo goes off,
// input stays canonical, the break keys do not flush the queues, and the
// change takes effect at once, keeping what was typed ahead.
void TerminalTakeover::takeModes() {
    if (!modesTaken_) {
        if (tcgetattr(STDOUT_FILENO, &savedModes_) != 0) return;
        modesTaken_ = true;
    }
    renderer_.setNewlinesTranslated((savedModes_.c_oflag & OPOST) && (savedModes_.c_oflag & ONLCR));
    termios quiet = savedModes_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    quiet.c_lflag |= NOFLSH;
    tcsetattr(STDOUT_FILENO, TCSANOW, &quiet);
}

void TerminalTakeover::giveBackModes() {
    if (!modesTaken_) return;
    tcsetattr(STDOUT_FILENO, TCSANOW, &savedModes_);
    modesTaken_ = false;
}

// Before anything is drawn, a fault has only the modes to give back.
void TerminalTakeover::refreshEmergencyRestore() {
    SignalWatch::setEmergencyRestore(drawn_ ? renderer_.emergencyRestore() : std::string_view(),
                                     modesTaken_ ? &savedModes_ : nullptr);
}

void TerminalTakeover::actOnSignals() {
    SignalWatch::settleOutput();
    if (const int ending = signals_.takeEnding()) endBySignal(ending);
    bool redraw = false;
    if (const int stop = signals_.takeStop()) {
        suspend(stop);
        redraw = true;
    }
    // Continued after a stop that was not ours (SIGSTOP): another program
    // may have drawn meanwhile.
    if (signals_.take(SIGCONT)) {
        resumed();
        redraw = true;
    }
    if (signals_.take(SIGWINCH)) {
        resized();
        redraw = true;
    }
    if (redraw) bringUpToDate();
}

bool TerminalTakeover::carryOn() {
    SignalWatch::settleOutput();
    if (const int ending = signals_.takeEnding()) endBySignal(ending);
    if (const int stop = signals_.takeStop()) {
        suspend(stop);
        stoppedWhileWriting_ = true;
        return false;
    }
    return true;
}

// A stop in the middle of the output drops the rest of it: the whole
// picture then goes out again before the terminal counts as up to date.
void TerminalTakeover::bringUpToDate() {
    if (broken_ || !screen_.used()) return;
    do {
        stoppedWhileWriting_ = false;
        renderer_.present(screen_, output_.buffer());
        if (!drawn_ && !output_.buffer().empty()) {
            drawn_ = true;
            refreshEmergencyRestore();
        }
        const int failure = output_.flush();
        if (failure != 0) outputFailed(failure);
    } while (stoppedWhileWriting_);
}

bool TerminalTakeover::isHangUp(int error) {
    if (error == EIO) return true;
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    return poll(&output, 1, 0) == 1 && (output.revents & POLLHUP) != 0;
}

void TerminalTakeover::outputFailed(int error) {
    // The terminal has gone away; unless hang-ups are to be ignored, that
    // ends the program as the hang-up signal would.
    if (isHangUp(error) && !signals_.ignoredAtStart(SIGHUP)) endBySignal(SIGHUP);
    broken_ = true;
    raiseError(ErrorReport::forWriteFailure(error));
}

void TerminalTakeover::giveBack() {
    if (drawn_ && !broken_) {
        renderer_.restore(screen_, output_.buffer());
        output_.flush();
    }
    giveBackModes();
}

// The modes need no output; the restore goes as far as the terminal takes
// it now, which may be nothing at all while the output is blocked.
void TerminalTakeover::giveBackWithoutWaiting() {
    giveBackModes();
    if (!drawn_ || broken_) return;
    std::string restore;
    renderer_.restore(screen_, restore);
    OutputChannel::writeWithoutWaiting(STDOUT_FILENO, restore.data(), restore.size());
}

void TerminalTakeover::endBySignal(int signal) {
    giveBackWithoutWaiting();
    signals_.giveBack();
    SignalWatch::dieOf(signal);
}

void TerminalTakeover::suspend(int signal) {
    giveBackWithoutWaiting();
    struct sigaction standard {};
    struct sigaction ours {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, &ours);
    raise(signal);  // stops here; an orphaned process group just goes on
    sigaction(signal, &ours, nullptr);
    // A stop that came on the way (giving the modes back from the background
    // raises SIGTTOU) is done with, and so is the continue.
    while (signals_.takeStop() != 0) {}
    signals_.take(SIGCONT);
    SignalWatch::settleOutput();
    resumed();
}

// Taken over again; the new size makes the next update draw everything.
void TerminalTakeover::resumed() {
    takeModes();
    resized();
}

void TerminalTakeover::resized() {
    const Size size = sizeOf(STDOUT_FILENO, &caps_);
    renderer_.setTerminalSize(size.rows, size.columns);
    refreshEmergencyRestore();
}

}  // namespace tmorph
