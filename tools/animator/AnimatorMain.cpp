// Animates the show's recording: reads <directory>/tmorph.cast, replays it
// event by event into the test harness's terminal emulator and writes
// <directory>/tmorph.svg, an image that plays the emulator's pictures at
// their recorded times, over and over.
//
//     tmorph-animator [--help] <directory>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/AsciicastFile.h"
#include "testkit/EmulatedScreen.h"
#include "tools/animator/SvgAnimation.h"
#include "tools/common/OutputFile.h"
#include "tools/common/ToolCommandLine.h"

namespace tmorph::testkit {
namespace {

constexpr const char* recordingFile = "tmorph.cast";
constexpr const char* animationFile = "tmorph.svg";
constexpr const char* title = "tmorph: the show as recorded, at its own pace";
// Larger than any terminal, so that a damaged header cannot ask for a screen
// beyond reason.
constexpr int largestSide = 1000;

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), {}};
}

int sideOf(const AsciicastFile& recording, const char* name) {
    const double side = recording.header[name].number();
    if (!(side >= 1 && side <= largestSide) || side != static_cast<int>(side)) {
        throw std::runtime_error(std::string("the recording's ") + name + " is " +
                                 recording.header[name].numberText());
    }
    return static_cast<int>(side);
}

// The emulator's picture after each moment's output: events of one moment
// make one picture.
std::vector<SvgAnimation::Frame> picturesOf(const AsciicastFile& recording) {
    EmulatedScreen screen(sideOf(recording, "height"), sideOf(recording, "width"));
    std::vector<SvgAnimation::Frame> frames;
    for (const AsciicastFile::Event& event : recording.events) {
        if (event.code != "o") continue;
        screen.feed(event.data);
        if (!frames.empty() && frames.back().time == event.time) {
            frames.back().picture = screen.picture();
        } else {
            frames.push_back({event.time, screen.picture()});
        }
    }
    return frames;
}

void animate(const std::filesystem::path& directory) {
    const AsciicastFile recording = AsciicastFile::parse(contentOf(directory / recordingFile));
    OutputFile::write(directory / animationFile, SvgAnimation::of(picturesOf(recording), title));
}

constexpr const char* description =
    "Replays the show's recording, tmorph.cast in the directory, through a terminal\n"
    "emulator and writes tmorph.svg beside it: an image that plays the pictures at\n"
    "their recorded times.";

}  // namespace
}  // namespace tmorph::testkit

int main(int argc, char** argv) {
    using namespace tmorph::testkit;
    return ToolCommandLine("tmorph-animator", "<directory>", description)
        .run(argc, argv, [](const std::string& directory) { animate(directory); });
}
