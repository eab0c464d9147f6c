// Photographs the show: runs the stepped program on a pseudo-terminal of 80
// by 25 through the terminal emulator and writes two pictures as SVG, the
// screen at the first pause (the noise block) and the screen at the end
// (the verdict).
//
//     tmorph-screenshot [--help] <directory>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "testkit/ProgramPaths.h"
#include "testkit/ShowSession.h"
#include "testkit/SvgPicture.h"
#include "tools/common/OutputFile.h"
#include "tools/common/ToolCommandLine.h"

namespace tmorph::testkit {
namespace {

constexpr PseudoTerminal::Size pictureSize{25, 80};
constexpr const char* noiseBlockFile = "noise-block.svg";
constexpr const char* verdictFile = "verdict.svg";

struct Pictures {
    ScreenPicture noiseBlock;
    ScreenPicture verdict;
};

Pictures photographShow() {
    ShowSession session(ProgramLaunch::of(paths::steppedProgram), pictureSize);
    // The first pause follows the block at once, the second "Reading BIOS/CMOS...".
    if (!session.awaitPause()) throw std::runtime_error("the show ended without a pause");
    ScreenPicture noiseBlock = session.screen().picture();
    session.resume();
    const WaitStatus status = session.runToEnd();
    if (status != WaitStatus::exited(0)) {
        throw std::runtime_error("the show ended with " + status.describe());
    }
    return {std::move(noiseBlock), session.screen().picture()};
}

void photograph(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    const Pictures pictures = photographShow();
    OutputFile::write(
        directory / noiseBlockFile,
        SvgPicture::of(pictures.noiseBlock, "tmorph: the noise block at the first pause"));
    OutputFile::write(
        directory / verdictFile,
        SvgPicture::of(pictures.verdict, "tmorph: the verdict at the end of the show"));
}

constexpr const char* description =
    "Runs the show on an 80 by 25 pseudo-terminal and writes two pictures of it as\n"
    "SVG into the directory (made if missing): noise-block.svg at the first pause\n"
    "and verdict.svg at the end.";

}  // namespace
}  // namespace tmorph::testkit

int main(int argc, char** argv) {
    using namespace tmorph::testkit;
    return ToolCommandLine("tmorph-screenshot", "<directory>", description)
        .run(argc, argv, [](const std::string& directory) { photograph(directory); });
}
