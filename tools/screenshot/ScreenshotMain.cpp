// Photographs the show: runs the stepped program on a pseudo-terminal of 80
// by 25 through the terminal emulator and writes two pictures as SVG, the
// screen at the first pause (the noise block) and the screen at the end
// (the verdict).
//
//     tmorph-screenshot <directory>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "testkit/ProgramPaths.h"
#include "testkit/ShowSession.h"
#include "testkit/SvgPicture.h"

namespace tmorph::harness {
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

void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
    std::printf("%s\n", file.c_str());
}

int run(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    const Pictures pictures = photographShow();
    writeFile(directory / noiseBlockFile,
              SvgPicture::of(pictures.noiseBlock, "tmorph: the noise block at the first pause"));
    writeFile(directory / verdictFile,
              SvgPicture::of(pictures.verdict, "tmorph: the verdict at the end of the show"));
    return 0;
}

}  // namespace
}  // namespace tmorph::harness

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tmorph-screenshot <directory>\n");
        return 2;
    }
    try {
        return tmorph::harness::run(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tmorph-screenshot: %s\n", error.what());
        return 1;
    }
}
