// The show with a pace that tests can step from pause to pause; see
// SteppedPace. Built for the tests and benchmarks only.

#include "console/ProgramFrame.h"
#include "show/ConversionShow.h"
#include "tests/stepped/SteppedPace.h"

int main() {
    static tmorph::SteppedPace pace;
    tmorph::ProgramFrame::start(pace, tmorph::ConversionShow::run);
}
