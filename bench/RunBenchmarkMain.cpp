// Runs the whole show on an 80 by 25 pseudo-terminal and reports what it
// costs. One run of the shipped program at its real pace, with a counter put
// in by LD_PRELOAD (PacedRunCounter): its wall time against the design, CPU
// time as a share of the wall time, peak resident memory, how often it slept
// and woke and how often it wrote, and how long each pause lasted against
// its count times 150 µs. Then the time to the first byte on the terminal
// beside `tput clear`'s, in interleaved pairs, and unpaced runs of the same
// show (tmorph-stepped, no stepping) for how much of it is the program's own
// work.
//
// Beside the shipped program the same paced run measures a yardstick, by
// default the program at 1,000 pictures a second (tmorph-kilohertz-pace), and
// sets the two side by side; then a real terminal emulator, xterm on a
// virtual X display (Xvfb), shows the show for each in turn, and its CPU
// time, the program's included, is set side by side the same way (skipped
// when xterm or Xvfb is not installed).
//
//   tmorph-run-benchmark [--program PATH] [--before PATH] [--no-before]
//                        [--emulator-runs N] [--unpaced-runs N]
//                        [--first-byte-pairs N] [--no-paced]
//
// --program measures another build of the shipped program in the same way,
// --before another yardstick (an earlier build, say).

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/XvfbDisplay.h"

#include "testkit/ProgramPaths.h"
#include "testkit/PseudoTerminal.h"
#include "testkit/TemporaryDirectory.h"
#include "testkit/WholeNumber.h"

namespace {

using tmorph::testkit::ProgramLaunch;
using tmorph::testkit::PseudoTerminal;
using Clock = std::chrono::steady_clock;

constexpr PseudoTerminal::Size standardSize{25, 80};
constexpr std::chrono::seconds pacedLimit{120};
constexpr std::chrono::seconds unpacedLimit{60};
constexpr std::chrono::seconds firstByteLimit{10};
constexpr const char* counterPath = TMORPH_PACED_RUN_COUNTER_PATH;
constexpr const char* tputPath = "/usr/bin/tput";
constexpr const char* xtermPath = "/usr/bin/xterm";

// The design: every pause iteration and ticker byte costs 150 µs, every noise
// character 300 µs.
constexpr double pauseIterationSeconds = 150e-6;
constexpr std::array<long, 11> pauseCounts = {4000, 8000, 4000, 4000, 9000, 9000,
                                              9000, 9000, 9000, 9000, 9000};
constexpr double designedShowSeconds =
    (15'110 + 41'000 + 83'000) * pauseIterationSeconds + 1'024 * 300e-6;
// The shortest pause lasts 0.6 s; nothing else keeps the terminal waiting
// for more than a few milliseconds.
constexpr double pauseGapSeconds = 0.3;

struct Measurement {
    std::string name;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    std::size_t terminalBytes = 0;
    long peakResidentKiB = 0;
    long voluntarySwitches = 0;
    std::string ending;
};

struct WriteNote {
    double seconds;
    long bytes;
};

struct Counts {
    long sleeps = 0;
    long writes = 0;
    std::vector<WriteNote> notes;
};

double secondsOf(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Measurement measure(const std::string& name, const ProgramLaunch& launch,
                    std::chrono::seconds limit) {
    const auto started = Clock::now();
    PseudoTerminal terminal(launch, standardSize);
    const auto status = terminal.waitForExit(limit);
    Measurement m;
    m.name = name;
    m.wallSeconds = secondsSince(started);
    const rusage& usage = terminal.resourceUsage();
    m.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    m.terminalBytes = terminal.outputBytes();
    m.peakResidentKiB = usage.ru_maxrss;  // Linux reports KiB
    m.voluntarySwitches = usage.ru_nvcsw;
    m.ending = status.describe();
    return m;
}

Counts readCounts(const std::string& path) {
    std::ifstream in(path);
    Counts counts;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string what;
        fields >> what;
        if (what == "sleeps") fields >> counts.sleeps;
        if (what == "writes") fields >> counts.writes;
        if (what == "write") {
            long long nanoseconds = 0;
            long bytes = 0;
            fields >> nanoseconds >> bytes;
            counts.notes.push_back({static_cast<double>(nanoseconds) / 1e9, bytes});
        }
    }
    return counts;
}

double percentOff(double measured, double designed) {
    return designed > 0 ? 100.0 * (measured - designed) / designed : 0;
}

// The pauses are the only long silences of the terminal: each lasts from the
// write that shows the pause's picture to the write after it.
void printPauses(const Counts& counts) {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < counts.notes.size(); ++i) {
        const double gap = counts.notes[i].seconds - counts.notes[i - 1].seconds;
        if (gap > pauseGapSeconds) gaps.push_back(gap);
    }
    if (gaps.size() != pauseCounts.size()) {
        std::printf("  pauses: %zu long silences found, %zu expected\n", gaps.size(),
                    pauseCounts.size());
        return;
    }
    std::printf("  %-6s %8s %12s %12s %9s\n", "pause", "count", "designed ms", "measured ms",
                "off");
    double worst = 0;
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        const double designed = static_cast<double>(pauseCounts[i]) * pauseIterationSeconds;
        const double off = percentOff(gaps[i], designed);
        worst = std::max(worst, std::abs(off));
        std::printf("  %-6zu %8ld %12.3f %12.3f %8.3f%%\n", i + 1, pauseCounts[i], designed * 1e3,
                    gaps[i] * 1e3, off);
    }
    std::printf("  worst pause: %.3f%% off its count times 150 us\n", worst);
}

void printPacedRun(const Measurement& m, const Counts& counts) {
    std::printf("paced run of the shipped program (80x25 pty, xterm-256color)\n");
    std::printf("  wall                 %9.3f s   designed %.3f s, %+.3f%%\n", m.wallSeconds,
                designedShowSeconds, percentOff(m.wallSeconds, designedShowSeconds));
    if (counts.notes.size() >= 2) {
        const double span = counts.notes.back().seconds - counts.notes.front().seconds;
        std::printf("  first to last write  %9.3f s\n", span);
    }
    const double share = m.wallSeconds > 0 ? 100.0 * m.cpuSeconds / m.wallSeconds : 0;
    std::printf("  CPU                  %9.3f s   %.3f%% of the wall time\n", m.cpuSeconds, share);
    std::printf("  peak RSS             %9ld KiB\n", m.peakResidentKiB);
    std::printf("  sleeps               %9ld       (ppoll, clock_nanosleep, nanosleep calls)\n",
                counts.sleeps);
    std::printf("  voluntary switches   %9ld       (every time it gave up the processor)\n",
                m.voluntarySwitches);
    std::printf("  writes               %9ld       %zu bytes to the terminal\n", counts.writes,
                m.terminalBytes);
    std::printf("  ending               %s\n", m.ending.c_str());
    printPauses(counts);
}

// From the start of the process to the first byte on the terminal; the
// program is killed right after.
double secondsToFirstByte(const ProgramLaunch& launch) {
    const auto started = Clock::now();
    PseudoTerminal terminal(launch, standardSize);
    if (!terminal.readOutput(std::chrono::duration_cast<PseudoTerminal::Timeout>(firstByteLimit))) {
        throw std::runtime_error("no output from " + launch.arguments.front());
    }
    return secondsSince(started);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1) return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}

void printFirstBytes(const std::string& program, int pairs) {
    std::vector<double> ours;
    std::vector<double> tputs;
    std::vector<double> ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        const double mine = secondsToFirstByte(ProgramLaunch::of(program));
        const double tput = secondsToFirstByte(ProgramLaunch::of(tputPath, {"clear"}));
        ours.push_back(mine);
        tputs.push_back(tput);
        ratios.push_back(mine / tput);
    }
    std::printf("\ntime to the first byte, %d interleaved pairs (medians)\n", pairs);
    std::printf("  tmorph %.3f ms, tput clear %.3f ms, ratio of each pair %.3f\n",
                median(ours) * 1e3, median(tputs) * 1e3, median(ratios));
}

void printTable(const std::vector<Measurement>& measurements) {
    std::printf("\n%-28s %9s %9s %9s %12s %10s %8s  %s\n", "run (80x25 pty)", "wall s", "CPU s",
                "CPU/wall", "tty bytes", "RSS KiB", "vol.sw", "ending");
    for (const Measurement& m : measurements) {
        const double share = m.wallSeconds > 0 ? 100.0 * m.cpuSeconds / m.wallSeconds : 0;
        std::printf("%-28s %9.3f %9.3f %8.2f%% %12zu %10ld %8ld  %s\n", m.name.c_str(),
                    m.wallSeconds, m.cpuSeconds, share, m.terminalBytes, m.peakResidentKiB,
                    m.voluntarySwitches, m.ending.c_str());
    }
}

struct Options {
    std::string program = tmorph::testkit::paths::shippedProgram;
    std::string before = TMORPH_KILOHERTZ_PACE_PATH;
    bool measureBefore = true;
    int emulatorRuns = 1;
    int unpacedRuns = 3;
    int firstBytePairs = 21;
    bool paced = true;
};

[[noreturn]] void refuseArguments(const char* program) {
    (void)std::fprintf(stderr,
                       "usage: %s [--program PATH] [--before PATH] [--no-before] "
                       "[--emulator-runs N] [--unpaced-runs N] [--first-byte-pairs N] "
                       "[--no-paced]\n",
                       program);
    std::exit(2);
}

// A count given on the command line: a whole number, 0 or more.
int countIn(const char* text, const char* program) {
    const std::optional<int> count = tmorph::testkit::wholeNumber<int>(text);
    if (!count || *count < 0) refuseArguments(program);
    return *count;
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--unpaced-runs" && i + 1 < argc) {
            options.unpacedRuns = countIn(argv[++i], argv[0]);
        } else if (argument == "--first-byte-pairs" && i + 1 < argc) {
            options.firstBytePairs = countIn(argv[++i], argv[0]);
        } else if (argument == "--program" && i + 1 < argc) {
            options.program = argv[++i];
        } else if (argument == "--before" && i + 1 < argc) {
            options.before = argv[++i];
        } else if (argument == "--no-before") {
            options.measureBefore = false;
        } else if (argument == "--emulator-runs" && i + 1 < argc) {
            options.emulatorRuns = countIn(argv[++i], argv[0]);
        } else if (argument == "--no-paced") {
            options.paced = false;
        } else {
            refuseArguments(argv[0]);
        }
    }
    return options;
}

struct PacedRun {
    Measurement measurement;
    Counts counts;
};

PacedRun runPaced(const std::string& program, const std::string& name) {
    const tmorph::testkit::TemporaryDirectory directory;
    const std::string countsFile = directory.file("counts").string();
    ProgramLaunch launch = ProgramLaunch::of(program);
    launch.extraEnvironment = {std::string("LD_PRELOAD=") + counterPath,
                               "TMORPH_BENCH_COUNTS=" + countsFile};
    PacedRun run{measure(name, launch, pacedLimit), {}};
    run.counts = readCounts(countsFile);
    std::printf("%s: %s\n", name.c_str(), program.c_str());
    printPacedRun(run.measurement, run.counts);
    std::printf("\n");
    return run;
}

double cpuShare(const Measurement& m) {
    return m.wallSeconds > 0 ? 100.0 * m.cpuSeconds / m.wallSeconds : 0;
}

double ratioOf(double after, double before) { return before > 0 ? after / before : 0; }

void printPacedSideBySide(const PacedRun& after, const PacedRun& before) {
    std::printf("paced runs side by side (after = %s, before = %s)\n",
                after.measurement.name.c_str(), before.measurement.name.c_str());
    std::printf("  %-22s %12s %12s %10s\n", "", "after", "before", "ratio");
    auto row = [](const char* what, double a, double b, const char* format) {
        std::printf("  %-22s ", what);
        std::printf(format, a);
        std::printf(" ");
        std::printf(format, b);
        std::printf(" %10.3f\n", ratioOf(a, b));
    };
    const Measurement& a = after.measurement;
    const Measurement& b = before.measurement;
    row("wall s", a.wallSeconds, b.wallSeconds, "%12.3f");
    row("CPU s", a.cpuSeconds, b.cpuSeconds, "%12.3f");
    row("CPU % of wall", cpuShare(a), cpuShare(b), "%12.3f");
    row("sleeps", static_cast<double>(after.counts.sleeps),
        static_cast<double>(before.counts.sleeps), "%12.0f");
    row("voluntary switches", static_cast<double>(a.voluntarySwitches),
        static_cast<double>(b.voluntarySwitches), "%12.0f");
    row("writes", static_cast<double>(after.counts.writes),
        static_cast<double>(before.counts.writes), "%12.0f");
    row("bytes (xterm-256color)", static_cast<double>(a.terminalBytes),
        static_cast<double>(b.terminalBytes), "%12.0f");
}

// xterm showing the program on the virtual display until the show ends;
// the CPU time of xterm and of the program it ran, which it waits for.
Measurement measureInXterm(const std::string& name, const std::string& program,
                           const tmorph::bench::XvfbDisplay& display) {
    const auto started = Clock::now();
    const pid_t xterm = fork();
    if (xterm < 0) throw std::runtime_error("fork failed");
    if (xterm == 0) {
        (void)setenv("DISPLAY", display.name().c_str(),
                     1);                     // a valid name: only memory could fail it
        (void)setenv("LANG", "C.UTF-8", 1);  // a valid name: only memory could fail it
        execl(xtermPath, xtermPath, "-geometry", "80x25", "-u8", "-e", program.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(xterm, &status, 0, &usage) < 0) {
        if (errno != EINTR) throw std::runtime_error("wait4 failed");
    }
    Measurement m;
    m.name = name;
    m.wallSeconds = secondsSince(started);
    m.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    m.peakResidentKiB = usage.ru_maxrss;
    m.voluntarySwitches = usage.ru_nvcsw;
    m.ending = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                 : "ended by a signal";
    return m;
}

// Runs after and before in turn, so that both see the same machine.
void runEmulator(const Options& options) {
    if (access(xtermPath, X_OK) != 0 || access(tmorph::bench::XvfbDisplay::serverPath, X_OK) != 0) {
        std::printf("\nterminal emulator: skipped (needs %s and %s)\n", xtermPath,
                    tmorph::bench::XvfbDisplay::serverPath);
        return;
    }
    const tmorph::bench::XvfbDisplay display;
    std::vector<Measurement> runs;
    double afterCpu = 0;
    double beforeCpu = 0;
    for (int run = 1; run <= options.emulatorRuns; ++run) {
        const Measurement after =
            measureInXterm("xterm + tmorph #" + std::to_string(run), options.program, display);
        afterCpu += after.cpuSeconds;
        runs.push_back(after);
        if (!options.measureBefore) continue;
        const Measurement before =
            measureInXterm("xterm + before #" + std::to_string(run), options.before, display);
        beforeCpu += before.cpuSeconds;
        runs.push_back(before);
    }
    std::printf("\nterminal emulator (xterm on Xvfb %s, its CPU with the program's)\n",
                display.name().c_str());
    printTable(runs);
    if (options.measureBefore) {
        std::printf("emulator CPU, after / before: %.3f s / %.3f s = %.3f\n", afterCpu, beforeCpu,
                    ratioOf(afterCpu, beforeCpu));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    std::vector<Measurement> measurements;
    try {
        if (options.paced) {
            const PacedRun after = runPaced(options.program, "tmorph (real pace)");
            measurements.push_back(after.measurement);
            if (options.measureBefore) {
                const PacedRun before = runPaced(options.before, "before (real pace)");
                measurements.push_back(before.measurement);
                printPacedSideBySide(after, before);
            }
        }
        if (options.emulatorRuns > 0) runEmulator(options);
        if (options.firstBytePairs > 0) printFirstBytes(options.program, options.firstBytePairs);
        for (int run = 1; run <= options.unpacedRuns; ++run) {
            measurements.push_back(
                measure("tmorph-stepped (unpaced) #" + std::to_string(run),
                        ProgramLaunch::of(tmorph::testkit::paths::steppedProgram), unpacedLimit));
        }
    } catch (const std::exception& failure) {
        (void)std::fprintf(stderr, "tmorph-run-benchmark: %s\n", failure.what());
        return 1;
    }
    printTable(measurements);
    return 0;
}
