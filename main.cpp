#include "console/frame/Pace.h"
#include "console/frame/ProgramFrame.h"
#include "show/ConversionShow.h"

int main() {
    static tmorph::RealTimePace pace;
    tmorph::ProgramFrame::start(pace, tmorph::ConversionShow::run);
}
