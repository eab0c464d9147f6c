#pragma once

#include <string_view>

namespace tmorph {

class Pace;
struct Console;

// Everything that runs before the show and after it, and the one place where
// a run-time error is reported.
//
// start() takes over the signals first, then decides between screen mode
// (standard output is a terminal: TerminalTakeover) and stream mode
// (StreamOutput), refuses a terminal that cannot show the picture, and runs
// the show. end() and every other way out give all of it back; a run-time
// error is reported (ErrorReport) on the way.
class ProgramFrame {
public:
    using Show = void (*)(Console&);

    // The program's module name, ten characters; a report shows eight of
    // them from the third on.
    static constexpr std::string_view moduleName = "tmorph    ";

    [[noreturn]] static void start(Pace& pace, Show show);
    [[noreturn]] static void end();
};

}  // namespace tmorph
