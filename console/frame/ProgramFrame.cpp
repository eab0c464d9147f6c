#include "console/frame/ProgramFrame.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "console/frame/Console.h"
#include "console/frame/Pace.h"
#include "console/frame/SignalWatch.h"
#include "console/machine/DataSegment.h"
#include "console/machine/RaiseError.h"
#include "console/machine/RandomGenerator.h"
#include "console/machine/RunTimeError.h"
#include "console/screen/TextScreen.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/OutputChannel.h"
#include "console/terminal/StreamWriter.h"
#include "console/terminal/TerminalCapabilities.h"
#include "console/terminal/TerminalRenderer.h"

namespace tmorph {

namespace {

constexpr int exitNormal = 0;
constexpr int exitFailure = 1;
constexpr std::string_view keyPrompt = "Hit any key to return to system";

struct TerminalSize {
    int rows = 0;
    int columns = 0;
};

// The kernel's idea of the size, or else the terminfo entry's.
TerminalSize sizeOf(int fd, const TerminalCapabilities* caps) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        return {size.ws_row, size.ws_col};
    }
    if (caps == nullptr) return {};
    return {caps->entryRows, caps->entryColumns};
}

std::string describe(TerminalSize size) {
    return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

[[noreturn]] void refuse(const std::string& why) {
    const std::string line = "tmorph: " + why + "\n";
    OutputChannel::writeAll(STDERR_FILENO, line);
    std::exit(exitFailure);
}

// The run-time error that names a failed write to standard output.
std::uint16_t errorForWriteFailure(int error) {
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

// The frame's state: static for the whole run, like everything else the
// show touches.
class Frame final : public PaceListener {
public:
    void start(Pace& pace, ProgramFrame::Show show);
    [[noreturn]] void end(int status);

    void atPacePoint() override;
    void beforeWaiting() override { bringOutputUpToDate(); }

private:
    bool screenMode() const { return renderer_.has_value(); }
    void setUpScreenMode();
    void setUpStreamMode();
    void takeOverTerminalModes();
    void giveBackTerminalModes();
    void giveBackTerminal();
    void refreshEmergencyRestore();

    void bringOutputUpToDate();
    void outputFailed(int error);
    [[noreturn]] void endBySignal(int signal);
    void suspend();
    void resumed();
    void resized();

    void report(const RunTimeError& error);
    void awaitKey();

    bool consoleIn_ = false;
    bool consoleOut_ = false;
    std::uint16_t errorNumber_ = 0;
    bool reported_ = false;
    bool ending_ = false;
    GlyphEncoder glyphs_ = GlyphEncoder::utf8();
    OutputChannel output_{STDOUT_FILENO};
    std::optional<TerminalCapabilities> caps_;
    std::optional<TerminalRenderer> renderer_;
    std::optional<StreamWriter> streamWriter_;
    std::optional<TextScreen> screen_;
    DataSegment segment_;
    RandomGenerator random_;
    SignalWatch signals_;
    termios savedModes_{};
    bool modesTaken_ = false;
};

Frame& frame() {
    static Frame instance;
    return instance;
}

void Frame::start(Pace& pace, ProgramFrame::Show show) {
    std::setlocale(LC_CTYPE, "");
    glyphs_ = GlyphEncoder::forCurrentLocale();
    consoleOut_ = isatty(STDOUT_FILENO) == 1;
    consoleIn_ = isatty(STDIN_FILENO) == 1;
    if (consoleOut_) {
        setUpScreenMode();
    } else {
        setUpStreamMode();
    }
    signals_.takeOver(screenMode());
    pace.attach(*this);

    Console console{*screen_, pace, segment_, random_};
    try {
        show(console);
    } catch (const RunTimeError& error) {
        report(error);
        end(exitFailure);
    }
    end(exitNormal);
}

void Frame::setUpScreenMode() {
    std::string problem;
    caps_ = TerminalCapabilities::load(STDOUT_FILENO, problem);
    if (!caps_) {
        const TerminalSize size = sizeOf(STDOUT_FILENO, nullptr);
        if (size.rows > 0) problem += " (terminal size " + describe(size) + ")";
        refuse("cannot draw on this terminal: " + problem +
               "; the show needs cursor addressing (cup) and a scroll region (csr)");
    }
    const TerminalSize size = sizeOf(STDOUT_FILENO, &*caps_);
    if (size.rows < TerminalRenderer::minimumRows ||
        size.columns < TerminalRenderer::minimumColumns) {
        refuse("the terminal is too small: " + describe(size) + " found, at least 80x24 needed");
    }
    renderer_.emplace(*caps_, glyphs_);
    renderer_->setTerminalSize(size.rows, size.columns);
    screen_.emplace();
    takeOverTerminalModes();
    refreshEmergencyRestore();
}

void Frame::setUpStreamMode() {
    streamWriter_.emplace(glyphs_, output_);
    screen_.emplace(*streamWriter_);
}

// Typed keys must neither show up on the picture nor be lost: echo goes off,
// input stays canonical, and the break keys do not flush the queues.
void Frame::takeOverTerminalModes() {
    if (!modesTaken_) {
        if (tcgetattr(STDOUT_FILENO, &savedModes_) != 0) return;
        modesTaken_ = true;
    }
    termios quiet = savedModes_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    quiet.c_lflag |= NOFLSH;
    tcsetattr(STDOUT_FILENO, TCSANOW, &quiet);
}

void Frame::giveBackTerminalModes() {
    if (!modesTaken_) return;
    tcsetattr(STDOUT_FILENO, TCSANOW, &savedModes_);
    modesTaken_ = false;
}

void Frame::refreshEmergencyRestore() {
    SignalWatch::setEmergencyRestore(renderer_->emergencyRestore(),
                                     modesTaken_ ? &savedModes_ : nullptr);
}

// Scroll region, attributes, cursor and echo back as they were; what cannot
// be written any more (the terminal is gone) is dropped.
void Frame::giveBackTerminal() {
    if (renderer_) {
        renderer_->restore(*screen_, output_.buffer());
        output_.flush();
    }
    giveBackTerminalModes();
}

void Frame::atPacePoint() {
    if (!screenMode()) return;
    if (signals_.take(SIGHUP)) endBySignal(SIGHUP);
    if (signals_.take(SIGTERM)) endBySignal(SIGTERM);
    if (signals_.take(SIGTSTP)) suspend();
    if (signals_.take(SIGCONT)) resumed();
    if (signals_.take(SIGWINCH)) resized();
}

void Frame::bringOutputUpToDate() {
    if (renderer_) renderer_->present(*screen_, output_.buffer());
    const int failure = output_.flush();
    if (failure != 0) outputFailed(failure);
}

void Frame::outputFailed(int error) {
    if (screenMode()) endBySignal(SIGHUP);  // the terminal has gone away
    if (error == EPIPE) {
        // The reader chose to stop: end quietly, as a SIGPIPE death would.
        signals_.giveBack();
        SignalWatch::dieOf(SIGPIPE);
    }
    ProgramFrame::raiseError(errorForWriteFailure(error));
}

void Frame::endBySignal(int signal) {
    giveBackTerminal();
    signals_.giveBack();
    SignalWatch::dieOf(signal);
}

void Frame::suspend() {
    giveBackTerminal();
    struct sigaction standard {};
    struct sigaction ours {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTSTP, &standard, &ours);
    raise(SIGTSTP);  // stops here; an orphaned process group just goes on
    sigaction(SIGTSTP, &ours, nullptr);
    resumed();
}

// Another program may have drawn meanwhile: take the terminal over again and
// draw the whole picture.
void Frame::resumed() {
    signals_.take(SIGCONT);
    takeOverTerminalModes();
    resized();
}

void Frame::resized() {
    const TerminalSize size = sizeOf(STDOUT_FILENO, &*caps_);
    renderer_->setTerminalSize(size.rows, size.columns);
    refreshEmergencyRestore();
    bringOutputUpToDate();
}

void Frame::report(const RunTimeError& error) {
    errorNumber_ = error.number();
    reported_ = true;
    const std::string text = ProgramFrame::reportText(error.number(), error.address());
    if (screenMode()) {
        screen_->printLine("");
        screen_->printLine(text);
        bringOutputUpToDate();
        return;
    }
    // Whatever the stream still holds may fail the same way; the report must
    // reach someone once, never start over.
    output_.flush();
    const std::string bytes = "\r\n" + text + "\r\n";
    if (OutputChannel::writeAll(STDOUT_FILENO, bytes) != 0) {
        OutputChannel::writeAll(STDERR_FILENO, bytes);
    }
}

void Frame::awaitKey() {
    screen_->printLine("");
    screen_->printText(keyPrompt);
    bringOutputUpToDate();
    termios before{};
    const bool haveModes = tcgetattr(STDIN_FILENO, &before) == 0;
    if (haveModes) {
        termios oneKey = before;
        oneKey.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
        oneKey.c_cc[VMIN] = 1;
        oneKey.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &oneKey);
    }
    tcflush(STDIN_FILENO, TCIFLUSH);
    char key = 0;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        atPacePoint();
    }
    if (haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &before);
    screen_->printLine("");
}

void Frame::end(int status) {
    if (ending_) std::exit(status);
    ending_ = true;
    try {
        if (errorNumber_ != 0 && consoleIn_ && consoleOut_) awaitKey();
        errorNumber_ = 0;
        if (screen_ && screen_->used()) screen_->finish();
        bringOutputUpToDate();
    } catch (const RunTimeError& error) {
        if (!reported_) report(error);
        status = exitFailure;
    }
    giveBackTerminal();
    signals_.giveBack();
    std::exit(status);
}

}  // namespace

void ProgramFrame::start(Pace& pace, Show show) {
    frame().start(pace, show);
    std::abort();  // Frame::start ends the program
}

void ProgramFrame::end() { frame().end(exitNormal); }

void ProgramFrame::raiseError(std::uint16_t number, std::source_location where) {
    tmorph::raiseError(number, where);
}

std::string ProgramFrame::reportText(std::uint16_t number, std::string_view address) {
    std::string text(RunTimeError::messageFor(number));
    text += " in ";
    text += "module ";
    text += moduleName.substr(2, 8);
    text += " at address ";
    text += address;
    return text;
}

}  // namespace tmorph
