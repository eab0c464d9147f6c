// The show with a pace that tests can step from pause to pause; see
// SteppedPace. With "--real-pause N" the show runs unpaced but for its Nth
// pause, a long wait on the real clock; see RealPausePace. Built for the
// tests and benchmarks only.

#include <cstdlib>
#include <string_view>

#include "console/frame/ProgramFrame.h"
#include "show/ConversionShow.h"
#include "testkit/stepped/RealPausePace.h"
#include "testkit/stepped/SteppedPace.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--real-pause") {
        static tmorph::RealPausePace pace(std::atoi(argv[2]));
        tmorph::ProgramFrame::start(pace, tmorph::ConversionShow::run);
    }
    static tmorph::SteppedPace pace;
    tmorph::ProgramFrame::start(pace, tmorph::ConversionShow::run);
}
