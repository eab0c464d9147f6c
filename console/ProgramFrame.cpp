/*
 * Runs the show between taking the terminal over and giving it back, then exits the process. One
 * static Frame holds all the state: start() chooses screen mode when standard output is a terminal
 * and stream mode otherwise, attaches itself to the pace and calls the show. Output gathers in
 * output_ and goes out when the pace is about to wait, on an error report and at the end. A
 * RunTimeError thrown by the show is reported before the same end() runs.
 */
#include "console/ProgramFrame.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "console/Console.h"
#include "console/DataSegment.h"
#include "console/GlyphEncoder.h"
#include "console/OutputChannel.h"
#include "console/Pace.h"
#include "console/RandomGenerator.h"
#include "console/RunTimeError.h"
#include "console/StreamWriter.h"
#include "console/TerminalCapabilities.h"
#include "console/TerminalRenderer.h"
#include "console/TextScreen.h"

namespace tmorph {

namespace {

constexpr int exitNormal = 0;
constexpr int exitFailure = 1;
constexpr std::string_view keyPrompt = "Hit any key to return to system";

// Zero rows stand for a size that is not known.
struct TerminalSize {
    int rows = 0;
    int columns = 0;
};

// The kernel's idea of the size, or else the terminfo entry's.
TerminalSize sizeOf(int fd, const TerminalCapabilities* caps) {
    winsize size{};
    // The call can succeed and still report 0 by 0, so the values are tested as well.
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        return {size.ws_row, size.ws_col};
    }
    if (caps == nullptr) return {};
    return {caps->entryRows, caps->entryColumns};
}

std::string describe(TerminalSize size) {
    return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

// Called only before the terminal modes and signals are taken over, so there is nothing to give
// back before exiting.
[[noreturn]] void refuse(const std::string& why) {
    const std::string line = "tmorph: " + why + "\n";
    OutputChannel::writeAll(STDERR_FILENO, line);
    std::exit(exitFailure);
}

// The frame's state: static for the whole run, like everything else the
// show touches.
class Frame final : public PaceListener {
public:
    void start(Pace& pace, ProgramFrame::Show show);
    [[noreturn]] void end(int status);
    void report(const RunTimeError& error);

    void atPacePoint() override {}
    void beforeWaiting() override { bringTerminalUpToDate(); }

private:
    void setUpScreenMode();
    void setUpStreamMode();
    void takeOverSignals();
    void giveBackSignals();
    void takeOverTerminalModes();
    void giveBackTerminalModes();
    void bringTerminalUpToDate();
    void awaitKey();

    bool consoleIn_ = false;
    bool consoleOut_ = false;
    // Set by report() and read by end(), where a number other than 0 asks for a key before
    // leaving.
    std::uint16_t errorNumber_ = 0;
    GlyphEncoder glyphs_ = GlyphEncoder::utf8();
    OutputChannel output_{STDOUT_FILENO};
    // caps_ and renderer_ are filled in screen mode, streamWriter_ in stream mode and screen_ in
    // both. Members are destroyed in reverse order, so the renderer goes before the capabilities
    // and the screen before the stream writer they were built with.
    std::optional<TerminalCapabilities> caps_;
    std::optional<TerminalRenderer> renderer_;
    std::optional<StreamWriter> streamWriter_;
    std::optional<TextScreen> screen_;
    DataSegment segment_;
    RandomGenerator random_;

    termios savedModes_{};
    bool modesSaved_ = false;
    struct sigaction savedInterrupt_ {};
    struct sigaction savedQuit_ {};
    struct sigaction savedPipe_ {};
    bool signalsTaken_ = false;
};

Frame& frame() {
    static Frame instance;
    return instance;
}

void Frame::start(Pace& pace, ProgramFrame::Show show) {
    // The locale has to be set from the environment first, since the encoder is then chosen for
    // the current locale.
    std::setlocale(LC_CTYPE, "");
    glyphs_ = GlyphEncoder::forCurrentLocale();
    consoleOut_ = isatty(STDOUT_FILENO) == 1;
    consoleIn_ = isatty(STDIN_FILENO) == 1;
    if (consoleOut_) {
        setUpScreenMode();
    } else {
        setUpStreamMode();
    }
    takeOverSignals();
    pace.attach(*this);

    // Either set-up has filled screen_ by now, or refuse() has already ended the process.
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
        // Without capabilities only the kernel can give a size; if it has none, the message leaves
        // the size out.
        const TerminalSize size = sizeOf(STDOUT_FILENO, nullptr);
        if (size.rows > 0) problem += " (terminal size " + describe(size) + ")";
        refuse("cannot draw on this terminal: " + problem +
               "; the show needs cursor addressing (cup) and a scroll region (csr)");
    }
    const TerminalSize size = sizeOf(STDOUT_FILENO, &*caps_);
    if (size.rows < TerminalRenderer::minimumRows || size.columns < TerminalRenderer::minimumColumns) {
        refuse("the terminal is too small: " + describe(size) + " found, at least 80x24 needed");
    }
    renderer_.emplace(*caps_, glyphs_);
    renderer_->setTerminalSize(size.rows, size.columns);
    screen_.emplace();
    // Comes last, after every check that can refuse, because refuse() exits without restoring the
    // modes.
    takeOverTerminalModes();
}

void Frame::setUpStreamMode() {
    streamWriter_.emplace(glyphs_, output_);
    screen_.emplace(*streamWriter_);
}

// Typed keys must neither show up on the picture nor be lost: echo goes off,
// input stays canonical, and the break keys do not flush the queues.
void Frame::takeOverTerminalModes() {
    // If the modes cannot be read, modesSaved_ stays false and giveBackTerminalModes() leaves the
    // terminal alone.
    if (tcgetattr(STDOUT_FILENO, &savedModes_) != 0) return;
    modesSaved_ = true;
    termios quiet = savedModes_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    quiet.c_lflag |= NOFLSH;
    tcsetattr(STDOUT_FILENO, TCSANOW, &quiet);
}

void Frame::giveBackTerminalModes() {
    if (!modesSaved_) return;
    tcsetattr(STDOUT_FILENO, TCSANOW, &savedModes_);
    modesSaved_ = false;
}

// Ignoring SIGPIPE turns a write to a closed pipe into an error code instead of the death of the
// process. The old actions are kept so that giveBackSignals() can put back exactly what was there.
void Frame::takeOverSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInterrupt_);
    sigaction(SIGQUIT, &ignore, &savedQuit_);
    sigaction(SIGPIPE, &ignore, &savedPipe_);
    signalsTaken_ = true;
}

void Frame::giveBackSignals() {
    if (!signalsTaken_) return;
    sigaction(SIGINT, &savedInterrupt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
    sigaction(SIGPIPE, &savedPipe_, nullptr);
    signalsTaken_ = false;
}

void Frame::bringTerminalUpToDate() {
    // In stream mode there is no renderer, and the flush alone sends what has gathered.
    if (renderer_) renderer_->present(*screen_, output_.buffer());
    output_.flush();
}

void Frame::report(const RunTimeError& error) {
    errorNumber_ = error.number();
    const std::string text = ProgramFrame::reportText(error.number(), error.address());
    if (screen_ && !screen_->toStream()) {
        screen_->printLine("");
        screen_->printLine(text);
        bringTerminalUpToDate();
        return;
    }
    // Gathered output goes first, so that the report follows the text that led up to it. If
    // standard output then refuses the report, it goes to standard error.
    output_.flush();
    const std::string bytes = "\r\n" + text + "\r\n";
    if (OutputChannel::writeAll(STDOUT_FILENO, bytes) != 0) {
        OutputChannel::writeAll(STDERR_FILENO, bytes);
    }
}

void Frame::awaitKey() {
    screen_->printLine("");
    screen_->printText(keyPrompt);
    bringTerminalUpToDate();
    termios before{};
    const bool haveModes = tcgetattr(STDIN_FILENO, &before) == 0;
    if (haveModes) {
        termios oneKey = before;
        // Without ICANON a single key is enough and no Enter is needed; VMIN 1 and VTIME 0 make
        // the read wait for one byte without a time limit.
        oneKey.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
        oneKey.c_cc[VMIN] = 1;
        oneKey.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &oneKey);
    }
    // Drops keys typed during the show, which would otherwise answer the prompt at once.
    tcflush(STDIN_FILENO, TCIFLUSH);
    char key = 0;
    // Only an interrupted read is repeated; end of input ends the wait like a key does.
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    if (haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &before);
    screen_->printLine("");
}

void Frame::end(int status) {
    // Waits only after an error, and only if a person can both see the prompt and answer it.
    if (errorNumber_ != 0 && consoleIn_ && consoleOut_) awaitKey();
    errorNumber_ = 0;
    if (screen_ && screen_->used()) screen_->finish();
    if (renderer_) {
        // The last picture is brought up to date before the restoring bytes are added behind it,
        // and both leave in the flush below. Modes and signals come after that, so the break keys
        // stay ignored until the terminal is back in order.
        renderer_->present(*screen_, output_.buffer());
        renderer_->restore(*screen_, output_.buffer());
    }
    output_.flush();
    giveBackTerminalModes();
    giveBackSignals();
    std::exit(status);
}

}  // namespace

void ProgramFrame::start(Pace& pace, Show show) {
    frame().start(pace, show);
    std::abort();  // Frame::start ends the program
}

void ProgramFrame::end() { frame().end(exitNormal); }

// The exception unwinds the show up to the catch in Frame::start(), which reports it and exits
// with status 1.
void ProgramFrame::raiseError(std::uint16_t number, std::source_location where) {
    throw RunTimeError(number, where);
}

std::string ProgramFrame::reportText(std::uint16_t number, std::string_view address) {
    std::string text(RunTimeError::messageFor(number));
    text += " in ";
    text += "module ";
    // Skips the first two characters of the module name and takes at most eight after them.
    text += moduleName.substr(2, 8);
    text += " at address ";
    text += address;
    return text;
}

}  // namespace tmorph
