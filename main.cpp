/*
 * Answers the command line with an exit status, or hands the show and a real-time pace to the
 * frame that runs it.
 */
#include <cstddef>
#include <span>

#include "console/frame/CommandLine.h"
#include "console/frame/Pace.h"
#include "console/frame/ProgramFrame.h"
#include "show/ConversionShow.h"

int main(int argc, char** argv) {
    // A program started with no argv[0] at all has no arguments either.
    const std::span<const char* const> arguments =
        argc > 0 ? std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1))
                 : std::span<const char* const>();
    const auto line = tmorph::CommandLine::of(arguments);
    if (line.request() != tmorph::CommandLine::Request::runShow) return line.respond();
    // Static storage, so the pace does not depend on main's stack frame.
    static tmorph::RealTimePace pace;
    tmorph::ProgramFrame::start(pace, tmorph::ConversionShow::run);
}
