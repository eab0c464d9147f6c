// A show that fails with a run-time error after one pause: moveCursor with a
// row below the screen, which the real show never does. Lets the tests see
// the error report, the key prompt and the exit status. Built for the tests
// only.

#include "console/frame/Console.h"
#include "console/frame/Pace.h"
#include "console/frame/ProgramFrame.h"
#include "console/screen/TextScreen.h"
#include "testkit/stepped/SteppedPace.h"

namespace {

constexpr int rowBelowTheScreen = 26;

void failingShow(tmorph::Console& console) {
    console.screen.clear();
    console.screen.printLine("Reading ROM...");
    console.screen.printText("Processor type :");
    console.pace.pauseStarts(1);
    console.screen.moveCursor(rowBelowTheScreen, 1);
    tmorph::ProgramFrame::end();
}

}  // namespace

int main() {
    static tmorph::SteppedPace pace;
    tmorph::ProgramFrame::start(pace, failingShow);
}
