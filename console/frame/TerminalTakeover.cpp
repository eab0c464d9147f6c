#include "console/frame/TerminalTakeover.h"

#include <csignal>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "console/frame/ErrorReport.h"
#include "console/frame/GiveBackWait.h"
#include "console/frame/SignalWatch.h"
#include "console/machine/RaiseError.h"

namespace tmorph {

namespace {

// Output processing that changes where the bytes land: carriage returns
// turned into line feeds or dropped in column 1, line feeds that return the
// carriage, lower case raised, fill characters and delays.
constexpr tcflag_t bytesMovingOutputFlags =
    OCRNL | ONOCR | ONLRET | OLCUC | OFILL | NLDLY | CRDLY | TABDLY | BSDLY | VTDLY | FFDLY;

}  // namespace

TerminalTakeover::Size TerminalTakeover::sizeOf(int fd, const TerminalCapabilities* caps) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        return {size.ws_row, size.ws_col};
    }
    if (caps == nullptr) return {};
    return {caps->entryRows, caps->entryColumns};
}

TerminalTakeover::TerminalTakeover(const TerminalCapabilities& caps, const GlyphEncoder& glyphs,
                                   PictureColours::Depth colours, SignalWatch& signals)
    : caps_(caps),
      renderer_(caps_, glyphs, colours),
      output_(ownOutput_.fd(), this),
      signals_(signals) {
    if (ownOutput_.own()) signals_.setOutputDescriptor(ownOutput_.fd());
    output_.setDelaysMarked(caps_.marksDelays());
}

TerminalTakeover::~TerminalTakeover() {
    signals_.setEmergencyRestore(-1, {}, nullptr, nullptr);
    signals_.setOutputDescriptor(-1);
}

void TerminalTakeover::start() {
    takeModes();
    resized();
    actOnSignals();
}

// Typed keys must neither show up on the picture nor be lost: echo goes off,
// input stays canonical, the break keys do not flush the queues, and the
// change takes effect at once, keeping what was typed ahead. What a fault
// gives back is in place before the modes change.
//
// From the background the change is refused (EINTR) and raises SIGTTOU,
// which the frame acts on before it draws anything: the program stops, and
// takes the modes again once it goes on. A terminal that has gone refuses
// too, and the next write finds out. Either way the show runs in the modes
// the terminal keeps.
void TerminalTakeover::takeModes() {
    if (!modesTaken_) {
        if (tcgetattr(STDOUT_FILENO, &savedModes_) != 0) return;  // then none are changed
        modesTaken_ = true;
    }
    renderer_.setNewlinesTranslated((savedModes_.c_oflag & OPOST) && (savedModes_.c_oflag & ONLCR));
    refreshEmergencyRestore();
    const termios modes = showModes();
    (void)tcsetattr(STDOUT_FILENO, TCSANOW, &modes);  // see above
}

termios TerminalTakeover::showModes() const {
    termios quiet = modesWhileGivingBack();
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    quiet.c_lflag |= NOFLSH;
    return quiet;
}

// The restore is written with the show's output processing, which the
// renderer counts with; everything else is the user's again.
termios TerminalTakeover::modesWhileGivingBack() const {
    termios modes = savedModes_;
    modes.c_oflag &= ~bytesMovingOutputFlags;
    return modes;
}

// Modes the terminal refuses to take back (from the background, where they
// are the foreground's business) stay the user's to give back, the next
// time the terminal is given back: taking the terminal over again must not
// save the show's own modes as the user's.
void TerminalTakeover::giveBackModes() {
    if (!modesTaken_) return;
    if (tcsetattr(STDOUT_FILENO, TCSANOW, &savedModes_) != 0) return;
    modesTaken_ = false;
    refreshEmergencyRestore();
}

// Before anything is drawn, a fault has only the modes to give back.
void TerminalTakeover::refreshEmergencyRestore() {
    const termios atOnce = modesWhileGivingBack();
    signals_.setEmergencyRestore(
        output_.fd(), drawn_ ? renderer_.emergencyRestore() : std::string_view(),
        modesTaken_ ? &atOnce : nullptr, modesTaken_ ? &savedModes_ : nullptr);
}

void TerminalTakeover::actOnSignals() {
    signals_.settleOutput();
    if (const int ending = signals_.takeEnding()) endBySignal(ending);
    bool redraw = false;
    // Continued after a stop that was not ours (SIGSTOP): another program
    // may have drawn meanwhile. Continued in the background, taking the
    // modes again raises SIGTTOU, which stops the program before it draws.
    if (signals_.take(SIGCONT)) {
        resumed();
        redraw = true;
    }
    if (const int stop = signals_.takeStop()) {
        suspend(stop);
        redraw = true;
    }
    if (signals_.take(SIGWINCH)) {
        resized();
        redraw = true;
    }
    if (redraw) bringUpToDate();
}

bool TerminalTakeover::carryOn() {
    signals_.settleOutput();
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

bool TerminalTakeover::isHangUp(int error) const {
    if (error == EIO) return true;
    pollfd output{output_.fd(), POLLOUT, 0};
    return poll(&output, 1, 0) == 1 && (output.revents & POLLHUP) != 0;
}

void TerminalTakeover::outputFailed(int error) {
    // The terminal has gone away; unless hang-ups are to be ignored, that
    // ends the program as the hang-up signal would.
    if (isHangUp(error) && !signals_.ignoredAtStart(SIGHUP)) endBySignal(SIGHUP);
    broken_ = true;
    raiseError(ErrorReport::forWriteFailure(error));
}

void TerminalTakeover::giveBack(Cursor cursor) {
    if (const int ending = handBack(0, cursor == Cursor::onAFreshLine)) dieOf(ending);
}

void TerminalTakeover::endBySignal(int signal) { dieOf(handBack(signal, true)); }

void TerminalTakeover::dieOf(int signal) {
    signals_.giveBack();
    signals_.dieOf(signal);
}

// The modes go back at once, then the screen as soon as the terminal takes
// it (GiveBackWait), then the output processing. Returns the signal the
// program is ending by, given or come meanwhile; 0 for none.
int TerminalTakeover::handBack(int ending, bool onAFreshLine) {
    if (modesTaken_) {
        const termios atOnce = modesWhileGivingBack();
        // Refused, they are tried again with the output processing below.
        (void)tcsetattr(STDOUT_FILENO, TCSANOW, &atOnce);
    }
    if (drawn_ && !broken_) {
        const std::string restore = restoreBytes(onAFreshLine);
        GiveBackWait wait(signals_, modesTaken_ ? &savedModes_ : nullptr, ending);
        // A terminal that takes no restore has gone: there is no one to give
        // it to. Its delays, where marked, are waited out after the
        // capability each follows.
        if (caps_.marksDelays()) {
            (void)OutputChannel::writeWithDelays(output_.fd(), restore, &wait);
        } else {
            (void)OutputChannel::writeAll(output_.fd(), restore, &wait);
        }
        ending = wait.ending();
        drawn_ = false;
    }
    giveBackModes();
    return ending;
}

// An ending by a signal, or by a fault of the program, leaves the cursor in
// column 1 of a line below the picture's text, where the shell's next words
// land.
std::string TerminalTakeover::restoreBytes(bool onAFreshLine) {
    const Size size = useTheSizeNow();
    std::string restore;
    renderer_.restore(screen_, restore);
    if (onAFreshLine) moveToAFreshLine(size.rows, restore);
    return restore;
}

// The terminal's last row: below the text window the show never writes
// there. What the terminal shows of the window is not known for sure (a
// picture cut short by the signal), so on a terminal no taller than the
// window a line feed there scrolls a blank row in.
void TerminalTakeover::moveToAFreshLine(int rows, std::string& out) const {
    if (rows < 1 || caps_.cursorAddress == nullptr) return;
    const TerminalCapabilities caps = caps_.forRestore();
    caps.putWith(out, caps.cursorAddress, rows - 1, 0);
    if (rows <= TextScreen::windowBottom) {
        caps.put(out, caps.scrollForward != nullptr ? caps.scrollForward : "\n");
    }
}

// The size may have changed with no word of it (SIGWINCH blocked, or not
// yet acted on): every restore reads it afresh.
TerminalTakeover::Size TerminalTakeover::useTheSizeNow() {
    const Size size = sizeOf(output_.fd(), &caps_);
    renderer_.setTerminalSize(size.rows, size.columns);
    return size;
}

// Taking the terminal over again from the background raises SIGTTOU: that
// stop comes before anything is drawn, and so on until the show is in the
// foreground again.
void TerminalTakeover::suspend(int signal) {
    for (int stop = signal; stop != 0; stop = signals_.takeStop()) {
        if (const int ending = handBack(0, false)) dieOf(ending);
        signals_.stopNow(stop);
        // A stop that came on the way (giving the modes back from the
        // background raises SIGTTOU) is done with, and so is the continue.
        while (signals_.takeStop() != 0) {}
        signals_.take(SIGCONT);
        signals_.settleOutput();
        resumed();
    }
}

// Taken over again; the new size makes the next update draw everything.
void TerminalTakeover::resumed() {
    takeModes();
    resized();
}

void TerminalTakeover::resized() {
    useTheSizeNow();
    refreshEmergencyRestore();
}

}  // namespace tmorph
