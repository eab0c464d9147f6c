/*
 * Runs the show in this process and collects what a terminal would receive. The steps draw on one
 * TextScreen; through the attached listener the renderer turns that screen into bytes in a buffer,
 * and each flush that finds some adds an output stamped with the pace's time. The pace gathers the
 * pauses meanwhile, and make() copies them once the show is over. The order there matters: the
 * listener is attached before the steps run, and end() comes before the closing picture.
 */
#include "tools/recorder/ShowRecording.h"

#include <memory>
#include <optional>
#include <stdexcept>

#include "console/frame/Console.h"
#include "console/machine/DataSegment.h"
#include "console/machine/RandomGenerator.h"
#include "console/screen/TextScreen.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/PictureColours.h"
#include "console/terminal/TerminalCapabilities.h"
#include "console/terminal/TerminalRenderer.h"
#include "show/ConversionShow.h"
#include "testkit/ModelPicture.h"

namespace tmorph::testkit {

namespace {

TerminalCapabilities capabilitiesOfTheRecordedTerminal() {
    std::string problem;
    std::optional<TerminalCapabilities> caps =
        TerminalCapabilities::load(-1, problem, ShowRecording::terminalType);
    if (!caps) throw std::runtime_error(problem);
    return *caps;
}

PictureColours::Depth coloursOfTheRecordedTerminal(const TerminalCapabilities& caps) {
    // The renderer and the model's pictures both take their depth from here, so that bytes and
    // pictures agree on the colours.
    return PictureColours::depthFor(caps, {nullptr, ShowRecording::colorTerm});
}

// The program frame's part in screen mode: the terminal brought up to date
// whenever a picture's time has come, and given back at the end.
class RecordedTerminal final : public PaceListener {
public:
    RecordedTerminal(const TerminalCapabilities& caps, TextScreen& screen,
                     const RecordingPace& pace, ShowRecording& recording)
        : renderer_(caps, glyphs_, coloursOfTheRecordedTerminal(caps)),
          screen_(screen),
          pace_(pace),
          recording_(recording) {
        renderer_.setTerminalSize(ShowRecording::rows, ShowRecording::columns);
        renderer_.setNewlinesTranslated(true);  // as onTheLine() has them
    }

    void atPacePoint() override {}
    bool pictureWaiting() override { return screen_.changed(); }
    void bringTerminalUpToDate() override { bringUpToDate(); }

    // As the program ends: the last line finished, the picture sent, the
    // terminal given back.
    void end() {
        // Finishing comes before the last present, so that what it changes on the screen still
        // reaches the recording.
        if (screen_.used()) screen_.finish();
        bringUpToDate();
        renderer_.restore(screen_, buffer_);
        flush();
    }

private:
    void bringUpToDate() {
        renderer_.present(screen_, buffer_);
        flush();
    }

    void flush() {
        if (buffer_.empty()) return;  // a flush of nothing writes nothing
        recording_.outputs.push_back({pace_.time(), ShowRecording::onTheLine(buffer_)});
        // Without this the next output could carry the same bytes again.
        buffer_.clear();
    }

    // Must stand before renderer_, which is constructed from it: members are initialised in the
    // order of their declaration.
    GlyphEncoder glyphs_ = GlyphEncoder::utf8();
    TerminalRenderer renderer_;
    TextScreen& screen_;
    const RecordingPace& pace_;
    ShowRecording& recording_;
    std::string buffer_;
};

}  // namespace

ShowRecording ShowRecording::make() {
    const TerminalCapabilities caps = capabilitiesOfTheRecordedTerminal();
    ShowRecording recording;
    const auto screen = std::make_unique<TextScreen>();
    const auto segment = std::make_unique<DataSegment>();
    RandomGenerator random;
    RecordingPace pace(*screen, coloursOfTheRecordedTerminal(caps));
    // Keeps references to the screen, the pace and the recording, so all three are declared before
    // it and outlive it.
    RecordedTerminal terminal(caps, *screen, pace, recording);
    pace.attach(terminal);
    Console console{*screen, pace, *segment, random};
    ConversionShow::runSteps(console);
    terminal.end();
    recording.pauses = pace.pauses();
    // Taken after end(), which may still change the screen.
    recording.end = ModelPicture::of(*screen, coloursOfTheRecordedTerminal(caps));
    return recording;
}

std::string ShowRecording::onTheLine(std::string_view written) {
    std::string line;
    line.reserve(written.size());
    for (const char byte : written) {
        // A carriage return already there is not looked at: CR LF goes out as CR CR LF.
        if (byte == '\n') line += '\r';
        line += byte;
    }
    return line;
}

}  // namespace tmorph::testkit
