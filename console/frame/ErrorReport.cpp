#include "console/frame/ErrorReport.h"

#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "console/frame/Pace.h"
#include "console/frame/ProgramFrame.h"
#include "console/frame/SignalArrivals.h"
#include "console/machine/RunTimeError.h"
#include "console/screen/TextScreen.h"
#include "console/terminal/OutputChannel.h"

namespace tmorph {

namespace {

constexpr std::string_view keyPrompt = "Hit any key to return to system";

std::string asLine(std::string_view text) {
    std::string line = "\r\n";
    line += text;
    line += "\r\n";
    return line;
}

// Input that lets one key through, unechoed, instead of a whole line.
termios oneKeyModes(termios modes) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// Refused from the background (with a SIGTTOU, which stops the program) they
// are set again once it goes on; a terminal gone has no key to wait for.
void letOneKeyThrough(const termios* oneKey) {
    if (oneKey != nullptr) (void)tcsetattr(STDIN_FILENO, TCSANOW, oneKey);
}

// Waits for one key; a signal that arrives meanwhile is acted on and the
// wait goes on, so a resize redraws and no signal counts as the key. The
// arrival descriptor wakes the wait even for a signal that came just before
// it began, which a read alone would sleep through. A stop gives the
// terminal back and going on takes the show's modes again, which wait for a
// line: the one-key modes follow every signal acted on.
void awaitOneKey(PaceListener& listener, SignalArrivals& signals, const termios* oneKey) {
    for (;;) {
        pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {signals.wakeDescriptor(), POLLIN, 0}};
        const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
        const int ready = poll(waits, count, -1);
        if (ready < 0 && errno != EINTR) return;
        if (ready < 0 || (count == 2 && (waits[1].revents & POLLIN) != 0)) {
            signals.clearWakeUps();
            listener.atPacePoint();
            letOneKeyThrough(oneKey);
            continue;
        }
        char key = 0;
        if (read(STDIN_FILENO, &key, 1) >= 0) return;
        if (errno != EINTR && errno != EAGAIN) return;
    }
}

}  // namespace

std::string ErrorReport::textFor(std::uint16_t number, std::string_view address) {
    std::string text(RunTimeError::messageFor(number));
    text += " in ";
    text += "module ";
    text += ProgramFrame::moduleName.substr(2, 8);
    text += " at address ";
    text += address;
    return text;
}

std::uint16_t ErrorReport::forWriteFailure(int error) {
    switch (error) {
        case EIO: return RunTimeError::deviceIoError;
        case ENOSPC:
        case EDQUOT: return RunTimeError::diskFull;
        case ENXIO:
        case ENODEV: return RunTimeError::deviceUnavailable;
        case EACCES:
        case EPERM:
        case EROFS: return RunTimeError::permissionDenied;
        case ETIMEDOUT: return RunTimeError::deviceTimeout;
        default: return RunTimeError::deviceFault;
    }
}

void ErrorReport::onScreen(TextScreen& screen, std::string_view text) {
    screen.printLine("");
    screen.printLine(text);
}

void ErrorReport::intoStream(OutputChannel& stream, std::string_view text) {
    // Whatever the stream still holds may fail the same way; the report must
    // reach someone once, never start over.
    stream.flush();
    const std::string bytes = asLine(text);
    if (OutputChannel::writeAll(stream.fd(), bytes) != 0) onStandardError(text);
}

void ErrorReport::onStandardError(std::string_view text) {
    (void)OutputChannel::writeAll(STDERR_FILENO, asLine(text));  // the last place to tell
}

void ErrorReport::promptForKey(TextScreen& screen, PaceListener& listener,
                               SignalArrivals& signals) {
    screen.printLine("");
    screen.printText(keyPrompt);
    listener.bringTerminalUpToDate();
    termios before{};
    const bool haveModes = tcgetattr(STDIN_FILENO, &before) == 0;
    const termios oneKey = oneKeyModes(before);
    const termios* const modes = haveModes ? &oneKey : nullptr;
    letOneKeyThrough(modes);
    // Keys it cannot discard (from the background) may count as the key.
    (void)tcflush(STDIN_FILENO, TCIFLUSH);
    awaitOneKey(listener, signals, modes);
    // Refused, they go back with the rest when the terminal is given back.
    if (haveModes) (void)tcsetattr(STDIN_FILENO, TCSANOW, &before);
    screen.printLine("");
}

}  // namespace tmorph
