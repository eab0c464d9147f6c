// The shipped program with a pace of 1,000 pictures a second instead of the
// PC screen's 70 refreshes, the way the pace was before it kept to the
// screen's refresh: what the benchmark measures the shipped program against,
// in the same sitting. Built with the benchmarks only.

#include "console/frame/Pace.h"
#include "console/frame/ProgramFrame.h"
#include "show/ConversionShow.h"

int main() {
    static tmorph::RealTimePace pace(1000);
    tmorph::ProgramFrame::start(pace, tmorph::ConversionShow::run);
}
