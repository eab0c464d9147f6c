// A show that fails with a run-time error after one pause: moveCursor with a
// row below the screen, which the real show never does (error 5). Given a
// number, it fails with that run-time error instead, so that every report's
// words can be seen; given "past-the-segment", it asks for a variable that
// would reach past the data segment's end, a fault of the program rather
// than a run-time error. Lets the tests see the error report, the key
// prompt, the ending by a fault and the exit status. Built for the tests
// only.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "console/frame/Console.h"
#include "console/frame/Pace.h"
#include "console/frame/ProgramFrame.h"
#include "console/machine/DataSegment.h"
#include "console/machine/RaiseError.h"
#include "console/screen/TextScreen.h"
#include "testkit/WholeNumber.h"
#include "testkit/stepped/SteppedPace.h"

namespace {

constexpr int rowBelowTheScreen = 26;
constexpr std::uint16_t offsetPastTheSegment = 65534;

// How the show fails: a run-time error's number, 0 for the show's own error
// 5, or nothing for a variable past the segment.
struct Failure {
    std::optional<std::uint16_t> errorNumber;
};

void failAs(const Failure& failure, tmorph::Console& console) {
    if (!failure.errorNumber) {
        console.segment.variableAt(offsetPastTheSegment).store(1.0F);
    } else if (*failure.errorNumber != 0) {
        tmorph::raiseError(*failure.errorNumber);
    }
    console.screen.moveCursor(rowBelowTheScreen, 1);
}

// The show is a plain function of its console, as the program's own is:
// what it fails with, chosen on the command line, waits for it here.
Failure chosenFailure{0};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): see above

void failingShow(tmorph::Console& console) {
    console.screen.clear();
    console.screen.printLine("Reading ROM...");
    console.screen.printText("Processor type :");
    console.pace.pauseStarts(1);
    failAs(chosenFailure, console);
    tmorph::ProgramFrame::end();
}

std::optional<Failure> failureNamed(std::string_view argument) {
    if (argument == "past-the-segment") return Failure{std::nullopt};
    if (const auto number = tmorph::testkit::wholeNumber<std::uint16_t>(argument)) {
        return Failure{number};
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) {
        const std::optional<Failure> chosen = failureNamed(argv[1]);
        if (!chosen) {
            (void)std::fprintf(stderr, "tmorph-failing-show: no such failure: %s\n", argv[1]);
            return 2;
        }
        chosenFailure = *chosen;
    }
    static tmorph::SteppedPace pace;
    tmorph::ProgramFrame::start(pace, failingShow);
}
