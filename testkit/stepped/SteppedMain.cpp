// The show with a pace that tests can step from pause to pause; see
// SteppedPace. Built for the tests and benchmarks only.

#include "console/frame/ProgramFrame.h"
#include "show/ConversionShow.h"
#include "testkit/stepped/SteppedPace.h"

int main() {
    static tmorph::SteppedPace pace;
    tmorph::ProgramFrame::start(pace, tmorph::ConversionShow::run);
}
