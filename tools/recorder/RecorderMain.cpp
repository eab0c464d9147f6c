// Records the show as a terminal receives it: runs it on the renderer for an
// 80 by 25 xterm-256color terminal that takes direct colours, on the show's
// own timeline instead of the clock, and writes the asciicast file.
//
//     tmorph-recorder [--help] <file.cast>

#include <filesystem>
#include <string>

#include "tools/common/OutputFile.h"
#include "tools/common/ToolCommandLine.h"
#include "tools/recorder/AsciicastWriter.h"
#include "tools/recorder/ShowRecording.h"

namespace tmorph::testkit {
namespace {

constexpr const char* title = "tmorph: a processor upgrade, staged";

constexpr const char* description =
    "Records the show as an 80 by 25 xterm-256color terminal that takes direct\n"
    "colours (COLORTERM=truecolor) receives it, on the show's own timeline, and\n"
    "writes it to the file as an asciicast (version 2).";

void record(const std::filesystem::path& file) {
    OutputFile::write(file, AsciicastWriter::of(ShowRecording::make(), title));
}

}  // namespace
}  // namespace tmorph::testkit

int main(int argc, char** argv) {
    using namespace tmorph::testkit;
    return ToolCommandLine("tmorph-recorder", "<file.cast>", description)
        .run(argc, argv, [](const std::string& file) { record(file); });
}
