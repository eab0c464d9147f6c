// Records the show as a terminal receives it: runs it on the renderer for an
// 80 by 25 xterm-256color terminal, on the show's own timeline instead of the
// clock, and writes the asciicast file.
//
//     tmorph-recorder <file.cast>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/recorder/AsciicastWriter.h"
#include "tools/recorder/ShowRecording.h"

namespace tmorph::harness {
namespace {

constexpr const char* title = "tmorph: a processor upgrade, staged";

void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
    std::printf("%s\n", file.c_str());
}

int run(const std::filesystem::path& file) {
    writeFile(file, AsciicastWriter::of(ShowRecording::make(), title));
    return 0;
}

}  // namespace
}  // namespace tmorph::harness

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tmorph-recorder <file.cast>\n");
        return 2;
    }
    try {
        return tmorph::harness::run(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tmorph-recorder: %s\n", error.what());
        return 1;
    }
}
