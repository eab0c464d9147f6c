// The show with a pace that tests can step from pause to pause; see
// SteppedPace. With "--real-pause N" the show runs unpaced but for its Nth
// pause, a long wait on the real clock; see RealPausePace. Built for the
// tests and benchmarks only.

#include <cstdio>
#include <optional>
#include <string_view>

#include "console/frame/ProgramFrame.h"
#include "show/ConversionShow.h"
#include "testkit/WholeNumber.h"
#include "testkit/stepped/RealPausePace.h"
#include "testkit/stepped/SteppedPace.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--real-pause") {
        const std::optional<int> pause = tmorph::testkit::wholeNumber<int>(argv[2]);
        if (!pause || *pause < 1) {
            (void)std::fprintf(stderr, "tmorph-stepped: no such pause: %s\n", argv[2]);
            return 2;
        }
        static tmorph::RealPausePace pace(*pause);
        tmorph::ProgramFrame::start(pace, tmorph::ConversionShow::run);
    }
    static tmorph::SteppedPace pace;
    tmorph::ProgramFrame::start(pace, tmorph::ConversionShow::run);
}
