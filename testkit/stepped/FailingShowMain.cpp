// A show that fails with a run-time error after one pause: moveCursor with a
// row below the screen, which the real show never does (error 5). Given a
// number, it fails with that run-time error instead, so that every report's
// words can be seen. Lets the tests see the error report, the key prompt and
// the exit status. Built for the tests only.

#include <cstdint>
#include <cstdlib>

#include "console/frame/Console.h"
#include "console/frame/Pace.h"
#include "console/frame/ProgramFrame.h"
#include "console/machine/RaiseError.h"
#include "console/screen/TextScreen.h"
#include "testkit/stepped/SteppedPace.h"

namespace {

constexpr int rowBelowTheScreen = 26;
// The run-time error to fail with; 0: the show's own error 5.
std::uint16_t errorNumber = 0;

void failingShow(tmorph::Console& console) {
    console.screen.clear();
    console.screen.printLine("Reading ROM...");
    console.screen.printText("Processor type :");
    console.pace.pauseStarts(1);
    if (errorNumber != 0) tmorph::raiseError(errorNumber);
    console.screen.moveCursor(rowBelowTheScreen, 1);
    tmorph::ProgramFrame::end();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) errorNumber = static_cast<std::uint16_t>(std::atoi(argv[1]));
    static tmorph::SteppedPace pace;
    tmorph::ProgramFrame::start(pace, failingShow);
}
