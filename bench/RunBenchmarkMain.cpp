// Runs the whole show on an 80 by 25 pseudo-terminal and reports what it
// costs: wall time, CPU time and its share of the wall time, bytes written to
// the terminal and peak resident memory. The shipped program runs at its real
// pace; the unpaced runs of the same show (tmorph-stepped, no stepping) show
// how much of that is the program's own work.
//
//   tmorph-run-benchmark [--unpaced-runs N] [--no-paced]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/ProgramPaths.h"
#include "testkit/PseudoTerminal.h"

namespace {

using tmorph::harness::ProgramLaunch;
using tmorph::harness::PseudoTerminal;

constexpr PseudoTerminal::Size standardSize{25, 80};
constexpr std::chrono::seconds pacedLimit{120};
constexpr std::chrono::seconds unpacedLimit{60};

struct Measurement {
    std::string name;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    std::size_t terminalBytes = 0;
    long peakResidentKiB = 0;
    std::string ending;
};

double secondsOf(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

Measurement measure(const std::string& name, const char* program, std::chrono::seconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    PseudoTerminal terminal(ProgramLaunch::of(program), standardSize);
    const auto status = terminal.waitForExit(limit);
    const auto ended = Clock::now();

    const rusage& usage = terminal.resourceUsage();
    Measurement m;
    m.name = name;
    m.wallSeconds = std::chrono::duration<double>(ended - started).count();
    m.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    m.terminalBytes = terminal.outputBytes();
    m.peakResidentKiB = usage.ru_maxrss;  // Linux reports KiB
    m.ending = status.describe();
    return m;
}

void printTable(const std::vector<Measurement>& measurements) {
    std::printf("%-28s %9s %9s %9s %12s %10s  %s\n", "run (80x25 pty)", "wall s", "CPU s",
                "CPU/wall", "tty bytes", "RSS KiB", "ending");
    for (const Measurement& m : measurements) {
        const double share = m.wallSeconds > 0 ? 100.0 * m.cpuSeconds / m.wallSeconds : 0;
        std::printf("%-28s %9.3f %9.3f %8.1f%% %12zu %10ld  %s\n", m.name.c_str(), m.wallSeconds,
                    m.cpuSeconds, share, m.terminalBytes, m.peakResidentKiB, m.ending.c_str());
    }
}

struct Options {
    int unpacedRuns = 3;
    bool paced = true;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--unpaced-runs" && i + 1 < argc) {
            options.unpacedRuns = std::atoi(argv[++i]);
        } else if (argument == "--no-paced") {
            options.paced = false;
        } else {
            std::fprintf(stderr, "usage: %s [--unpaced-runs N] [--no-paced]\n", argv[0]);
            std::exit(2);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    std::vector<Measurement> measurements;
    try {
        if (options.paced) {
            measurements.push_back(
                measure("tmorph (real pace)", tmorph::harness::paths::shippedProgram, pacedLimit));
        }
        for (int run = 1; run <= options.unpacedRuns; ++run) {
            measurements.push_back(measure("tmorph-stepped (unpaced) #" + std::to_string(run),
                                           tmorph::harness::paths::steppedProgram, unpacedLimit));
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "tmorph-run-benchmark: %s\n", failure.what());
        return 1;
    }
    printTable(measurements);
    return 0;
}
