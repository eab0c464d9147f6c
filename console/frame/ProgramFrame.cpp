#include "console/frame/ProgramFrame.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <unistd.h>

#include "console/frame/Console.h"
#include "console/frame/ErrorReport.h"
#include "console/frame/Pace.h"
#include "console/frame/SignalWatch.h"
#include "console/frame/StreamOutput.h"
#include "console/frame/TerminalTakeover.h"
#include "console/machine/DataSegment.h"
#include "console/machine/RaiseError.h"
#include "console/machine/RandomGenerator.h"
#include "console/machine/RunTimeError.h"
#include "console/screen/TextScreen.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/OutputChannel.h"
#include "console/terminal/PictureColours.h"
#include "console/terminal/PrintableText.h"
#include "console/terminal/TerminalCapabilities.h"

namespace tmorph {

namespace {

constexpr int exitNormal = 0;
constexpr int exitFailure = 1;
// The longest account of a terminal problem a refusal shows: it may carry
// TERM, which can be anything.
constexpr std::size_t longestProblem = 160;

std::string describe(TerminalTakeover::Size size) {
    return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

[[noreturn]] void refuse(const std::string& why) {
    const std::string line = "tmorph: " + why + "\n";
    (void)OutputChannel::writeAll(STDERR_FILENO, line);  // nowhere else to tell it
    std::exit(exitFailure);
}

// The frame's state: static for the whole run, like everything else the
// show touches. Exactly one of the two modes is set up.
class Frame final : public PaceListener {
public:
    void start(Pace& pace, ProgramFrame::Show show);
    [[noreturn]] void end(int status);
    [[noreturn]] void endByFault(std::string_view what);

    void atPacePoint() override;
    bool pictureWaiting() override;
    void bringTerminalUpToDate() override;

private:
    void setUpScreenMode();
    TextScreen& screen() { return terminal_ ? terminal_->screen() : stream_->screen; }
    bool outputBroken() const { return terminal_ && terminal_->outputBroken(); }

    void bringOutputUpToDate();
    void streamFailed(int error);
    void report(const RunTimeError& error);

    bool inputIsTerminal_ = false;
    bool outputIsTerminal_ = false;
    std::uint16_t errorNumber_ = 0;
    bool reported_ = false;
    bool ending_ = false;
    GlyphEncoder glyphs_ = GlyphEncoder::utf8();
    SignalWatch signals_;
    std::optional<TerminalTakeover> terminal_;
    std::optional<StreamOutput> stream_;
    RandomGenerator random_;
};

Frame& frame() {
    static Frame instance;
    return instance;
}

void Frame::start(Pace& pace, ProgramFrame::Show show) {
    // The glyphs start as UTF-8: only another character set needs the locale.
    if (!GlyphEncoder::environmentNamesUtf8()) {
        // A locale that cannot be set leaves C: ASCII, and "?" for the rest.
        (void)std::setlocale(LC_CTYPE, "");
        glyphs_ = GlyphEncoder::forCurrentLocale();
    }
    outputIsTerminal_ = isatty(STDOUT_FILENO) == 1;
    inputIsTerminal_ = isatty(STDIN_FILENO) == 1;
    // Before anything about the terminal is read or changed, so that a
    // signal at any moment from here on is acted on.
    signals_.install(outputIsTerminal_);
    if (outputIsTerminal_) {
        setUpScreenMode();
    } else {
        stream_.emplace(glyphs_);
    }
    pace.attach(*this, &signals_);

    Console console{screen(), pace, DataSegment::program(), random_};
    try {
        show(console);
    } catch (const RunTimeError& error) {
        report(error);
        end(exitFailure);
    } catch (const std::exception& fault) {
        endByFault(fault.what());
    }
    end(exitNormal);
}

void Frame::setUpScreenMode() {
    std::string problem;
    const std::optional<TerminalCapabilities> caps =
        TerminalCapabilities::load(STDOUT_FILENO, problem);
    if (!caps) {
        problem = PrintableText::of(problem, longestProblem);
        const TerminalTakeover::Size size = TerminalTakeover::sizeOf(STDOUT_FILENO, nullptr);
        if (size.rows > 0) problem += " (terminal size " + describe(size) + ")";
        refuse("cannot draw on this terminal: " + problem +
               "; the show needs cursor addressing (cup) and a scroll region (csr)");
    }
    const TerminalTakeover::Size size = TerminalTakeover::sizeOf(STDOUT_FILENO, &*caps);
    if (size.rows < TerminalRenderer::minimumRows ||
        size.columns < TerminalRenderer::minimumColumns) {
        refuse("the terminal is too small: " + describe(size) + " found, at least 80x24 needed");
    }
    const PictureColours::Depth colours =
        PictureColours::depthFor(*caps, PictureColours::Environment::ofProcess());
    terminal_.emplace(*caps, glyphs_, colours, signals_);
    terminal_->start();
}

void Frame::atPacePoint() {
    if (terminal_ && signals_.takeAny()) terminal_->actOnSignals();
}

bool Frame::pictureWaiting() {
    if (terminal_) return terminal_->screen().changed();
    return !stream_->channel.buffer().empty();
}

// The pace may present without passing a pace point first: what the signals
// asked for comes before the picture is brought up to date.
void Frame::bringTerminalUpToDate() {
    atPacePoint();
    bringOutputUpToDate();
}

void Frame::bringOutputUpToDate() {
    if (terminal_) {
        terminal_->bringUpToDate();
        return;
    }
    const int failure = stream_->channel.flush();
    if (failure != 0) streamFailed(failure);
}

void Frame::streamFailed(int error) {
    if (error == EPIPE) {
        // The reader chose to stop: end quietly, as a SIGPIPE death would.
        signals_.giveBack();
        signals_.dieOf(SIGPIPE);
    }
    raiseError(ErrorReport::forWriteFailure(error));
}

void Frame::report(const RunTimeError& error) {
    errorNumber_ = error.number();
    reported_ = true;
    const std::string text = ErrorReport::textFor(error.number(), error.address());
    if (!terminal_) {
        ErrorReport::intoStream(stream_->channel, text);
        return;
    }
    if (!terminal_->outputBroken()) {
        try {
            ErrorReport::onScreen(terminal_->screen(), text);
            bringOutputUpToDate();
            return;
        } catch (const RunTimeError&) {
            // The terminal failed on the report itself.
        }
    }
    ErrorReport::onStandardError(text);
}

void Frame::end(int status) {
    if (ending_) std::exit(status);
    ending_ = true;
    try {
        if (errorNumber_ != 0 && inputIsTerminal_ && outputIsTerminal_ && !outputBroken()) {
            ErrorReport::promptForKey(screen(), *this, signals_);
        }
        errorNumber_ = 0;
        if (screen().used() && !outputBroken()) screen().finish();
        bringOutputUpToDate();
    } catch (const RunTimeError& error) {
        if (!reported_) report(error);
        status = exitFailure;
    }
    if (terminal_) terminal_->giveBack();
    signals_.giveBack();
    std::exit(status);
}

// A fault of the program's own, no run-time error of the PC's: nothing more
// of the show, the terminal given back with the cursor below the picture,
// and the fault named there.
void Frame::endByFault(std::string_view what) {
    ending_ = true;
    if (terminal_) {
        terminal_->giveBack(TerminalTakeover::Cursor::onAFreshLine);
    } else {
        (void)stream_->channel.flush();  // what the show wrote before; a failure adds nothing
    }
    signals_.giveBack();
    const std::string line = "tmorph: internal error: " + PrintableText::of(what, longestProblem);
    (void)OutputChannel::writeAll(STDERR_FILENO, line + "\n");  // nowhere else to tell it
    std::exit(exitFailure);
}

}  // namespace

void ProgramFrame::start(Pace& pace, Show show) {
    frame().start(pace, show);
    std::abort();  // Frame::start ends the program
}

void ProgramFrame::end() { frame().end(exitNormal); }

}  // namespace tmorph
