// A compiled terminfo entry of any bytes, loaded the way the program loads
// the entry of its TERM: written where the database is searched first,
// checked whole and only then handed to the library, its capabilities read,
// checked and used to draw a picture and give the terminal back.
//
// Nothing may crash or read past what the library was given; what the
// check calls damaged is refused as damaged.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "console/screen/TextScreen.h"
#include "console/terminal/CompiledEntry.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/PictureColours.h"
#include "console/terminal/TerminalCapabilities.h"
#include "console/terminal/TerminalRenderer.h"

namespace {

constexpr const char* type = "tmorph-fuzzed";

// Where each input is written, and the line the capabilities are read for:
// a pseudo-terminal at 38,400 bit/s, as the program meets one.
struct Setting {
    std::string entryFile;
    int line = -1;
};

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::abort();
}

Setting setUp() {
    char directory[] = "/tmp/tmorph-fuzz-entries-XXXXXX";
    if (mkdtemp(directory) == nullptr) fail("mkdtemp");
    const std::string letter = std::string(directory) + "/t";
    if (mkdir(letter.c_str(), 0700) != 0) fail("mkdir");
    if (setenv("TERMINFO", directory, 1) != 0 || setenv("TERMINFO_DIRS", directory, 1) != 0) {
        fail("setenv");
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) fail("posix_openpt");
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios modes{};
    if (slave < 0 || tcgetattr(slave, &modes) != 0 || cfsetospeed(&modes, B38400) != 0 ||
        tcsetattr(slave, TCSANOW, &modes) != 0) {
        fail("the pseudo-terminal");
    }
    return Setting{letter + "/" + type, slave};
}

const Setting& setting() {
    static const Setting set = setUp();
    return set;
}

void draw(const tmorph::TerminalCapabilities& caps) {
    const tmorph::GlyphEncoder glyphs = tmorph::GlyphEncoder::utf8();
    // The entry's own colours, whatever the fuzzer's environment says.
    const tmorph::PictureColours::Depth depth =
        tmorph::PictureColours::depthFor(caps, tmorph::PictureColours::Environment{});
    tmorph::TerminalRenderer renderer(caps, glyphs, depth);
    renderer.setTerminalSize(25, 80);
    tmorph::TextScreen screen;
    screen.clear();
    screen.moveCursor(22, 1);
    screen.printText(std::string(100, 'Z'));
    screen.printLine("Reading ROM...");
    std::string out;
    renderer.present(screen, out);
    screen.moveCursor(3, 40);
    screen.printText("\xb0\xb1\xb2");
    renderer.present(screen, out);
    renderer.restore(screen, out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)setting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream file(setting().entryFile, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!file) fail("the entry's file");
    }
    std::string problem;
    const std::optional<tmorph::TerminalCapabilities> caps =
        tmorph::TerminalCapabilities::load(setting().line, problem, type);
    const bool damaged = tmorph::CompiledEntry::check(std::span(data, size)) ==
                         tmorph::CompiledEntry::Content::damaged;
    if (damaged && (caps || problem.find(" is damaged (") == std::string::npos)) std::abort();
    if (caps) draw(*caps);
    return 0;
}
