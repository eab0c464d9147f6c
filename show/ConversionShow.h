#pragma once

#include "console/machine/Single.h"

namespace tmorph {

struct Console;
struct Stage;

// The staged processor upgrade, from the banner to the verdict. Runs once
// and ends the program through ProgramFrame::end.
class ConversionShow {
public:
    static void run(Console& console);

    // Every step but the last, which ends the program: for running the show
    // inside another program, such as a measurement.
    static void runSteps(Console& console);

    // A pause of the given count: that many iterations of the counting loop,
    // nothing written.
    static void pause(Stage& stage, Single count);
};

}  // namespace tmorph
