// Outside text where the program echoes it: arguments (the input split at
// its NULs) as the command line reads and refuses them, the same text as
// PrintableText shows it, and as TERM, whose refusal names it.
//
// Whatever the text, what is echoed is printable ASCII on one line; the
// refusal of an argument is that line and its end, and a refused type's
// reason, made printable as the frame makes it, stays within its length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/frame/CommandLine.h"
#include "console/terminal/PrintableText.h"
#include "console/terminal/TerminalCapabilities.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

bool printable(std::string_view text) {
    for (const char c : text) {
        if (c < ' ' || c > '~') return false;
    }
    return true;
}

std::vector<std::string> argumentsOf(std::string_view text) {
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        arguments.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

void refuseArguments(std::string_view text) {
    const std::vector<std::string> arguments = argumentsOf(text);
    std::vector<const char*> pointers;
    pointers.reserve(arguments.size());
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    const tmorph::CommandLine line = tmorph::CommandLine::of(std::span(pointers));
    if (line.request() != tmorph::CommandLine::Request::refuse) return;
    const std::string refusal = line.refusal();
    require(!refusal.empty() && refusal.back() == '\n');
    require(printable(std::string_view(refusal).substr(0, refusal.size() - 1)));
}

// Everything escaped takes at most four bytes, and a cut adds "...".
void showPrintable(std::string_view text, std::size_t longest) {
    const std::string shown = tmorph::PrintableText::of(text, longest);
    require(printable(shown));
    require(shown.size() <= 4 * longest + 3);
}

// TERM from outside: looked up as the program looks it up, where no
// database of the test's own is set.
void refuseType(std::string_view text, int line) {
    const std::string type(text.substr(0, text.find('\0')));
    std::string problem;
    const std::optional<tmorph::TerminalCapabilities> caps =
        tmorph::TerminalCapabilities::load(line, problem, type.c_str());
    if (caps) return;
    require(!problem.empty());
    showPrintable(problem, 160);
}

int nullDevice() {
    static const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)unsetenv("TERMINFO");       // a valid name: it cannot fail
    (void)unsetenv("TERMINFO_DIRS");  // a valid name: it cannot fail
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    refuseArguments(text);
    showPrintable(text, size > 0 ? data[0] : 64);
    refuseType(text, nullDevice());
    return 0;
}
