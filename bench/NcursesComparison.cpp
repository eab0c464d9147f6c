// Runs the show in-process without pauses and, at every point where the
// program would flush to the terminal, brings two pseudo-terminals up to
// date with the model: one through tmorph's TerminalRenderer, one through
// ncurses at its best settings. Prints the bytes and CPU time each needed,
// per part of the show, and where the bytes went. Each side's bytes also go
// into a terminal emulator, checked against the model after every flush that
// changed something; unless both sides show the model's picture throughout,
// the comparison does not count and the program fails.
//
// Usage: tmorph-ncurses-comparison [--own-pair] [--dump DIRECTORY]
//   --own-pair gives ncurses' cells a colour pair of their own instead of
//   pair 0 (see NcursesPainter), the way most programs set colours up;
//   --dump writes both byte streams to DIRECTORY/tmorph.out and
//   DIRECTORY/ncurses.out.
#include <array>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "bench/CapturedTerminal.h"
#include "bench/NcursesPainter.h"
#include "bench/SequenceCensus.h"
#include "bench/ShowPhaseTracker.h"
#include "console/frame/Console.h"
#include "console/frame/Pace.h"
#include "console/machine/DataSegment.h"
#include "console/machine/RandomGenerator.h"
#include "console/machine/RunTimeError.h"
#include "console/screen/TextScreen.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/TerminalCapabilities.h"
#include "console/terminal/TerminalRenderer.h"
#include "show/ConversionShow.h"
#include "testkit/EmulatedScreen.h"
#include "testkit/ModelPicture.h"

namespace tmorph {
namespace {

constexpr int terminalRows = TextScreen::height;
constexpr int terminalColumns = TextScreen::width;
constexpr const char* rendererTerminalType = "xterm-256color";
constexpr double bytesGoal = 0.6;
// endwin blanks the last row in the terminal's default colours; tmorph's end
// leaves the row above it so too.
constexpr int colouredRows = TextScreen::windowBottom;
constexpr int colouredRowsAtTheEnd = TextScreen::windowBottom - 1;
constexpr int exitPictureDiffers = 1;
constexpr int exitFailed = 2;

using Phase = ShowPhaseTracker::Phase;

enum Side { tmorphSide, ncursesSide, sideCount };
constexpr std::array<std::string_view, sideCount> sideNames = {"tmorph", "ncurses"};

long long threadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

struct PhaseFigures {
    long flushes = 0;
    std::array<std::size_t, sideCount> bytes{};
    std::array<long long, sideCount> cpuNanoseconds{};
    // Where the phase's bytes lie in each side's recording.
    std::array<std::size_t, sideCount> first{};
    std::array<std::size_t, sideCount> end{};
    std::array<bool, sideCount> seen{};
};
using Figures = std::array<PhaseFigures, ShowPhaseTracker::phaseCount>;

// One side: its pseudo-terminal, an emulator fed with everything the side
// sent, and how far its recording has got.
struct SideTerminal {
    CapturedTerminal terminal{terminalRows, terminalColumns};
    harness::EmulatedScreen emulator{terminalRows, terminalColumns};
    std::size_t recorded = 0;

    std::string take() {
        std::string bytes = terminal.mark();
        emulator.feed(bytes);
        recorded += bytes.size();
        return bytes;
    }
};

// Flushes to both terminals wherever the show's pace would flush.
class SideBySide final : public PaceListener {
public:
    SideBySide(TextScreen& screen, TerminalRenderer& renderer, NcursesPainter& painter,
               std::array<SideTerminal, sideCount>& sides)
        : screen_(screen), renderer_(renderer), painter_(painter), sides_(sides) {}

    void atPacePoint() override {}
    void beforeWaiting() override { flush(); }

    void flush() {
        const Phase phase = tracker_.phaseOf(screen_);
        ++figures_[phase].flushes;
        ++flushes_;
        modelChanged_ = changed(screen_);
        // ncurses reads the record of changes first: present() clears it.
        painter_.select();
        measure(phase, ncursesSide, [&] { painter_.paint(screen_); });
        painter_.giveBack();
        measure(phase, tmorphSide, [&] {
            renderer_.present(screen_, output_);
            sides_[tmorphSide].terminal.write(output_);
        });
        output_.clear();
    }

    // What each side sends to give the terminal back, counted with the last
    // phase.
    void end() {
        painter_.select();
        measure(ShowPhaseTracker::messages, ncursesSide, [&] { painter_.end(); });
        painter_.giveBack();
        measure(ShowPhaseTracker::messages, tmorphSide, [&] {
            renderer_.restore(screen_, output_);
            sides_[tmorphSide].terminal.write(output_);
        });
        output_.clear();
    }

    const Figures& figures() const { return figures_; }
    // The first time a side's terminal did not show the model's picture.
    const std::optional<std::string>& firstMismatch() const { return firstMismatch_; }

private:
    static bool changed(const TextScreen& screen) {
        if (screen.pendingScrolls() > 0) return true;
        for (int row = 1; row <= TextScreen::height; ++row) {
            if (screen.rowDirty(row)) return true;
        }
        return false;
    }

    void check(Side side, Phase phase) {
        if (firstMismatch_) return;
        const auto difference = harness::ModelPicture::firstDifference(
            screen_, sides_[side].emulator, TextScreen::height,
            screen_.finished() ? colouredRowsAtTheEnd : colouredRows);
        if (!difference) return;
        firstMismatch_ = std::string(sideNames[side]) + ", flush " + std::to_string(flushes_) +
                         " (" + std::string(ShowPhaseTracker::names[phase]) + "): " + *difference;
    }

    template <typename Work>
    void measure(Phase phase, Side side, Work work) {
        const long long before = threadCpuNanoseconds();
        work();
        const long long after = threadCpuNanoseconds();
        SideTerminal& terminal = sides_[side];
        PhaseFigures& figures = figures_[phase];
        if (!figures.seen[side]) {
            figures.seen[side] = true;
            figures.first[side] = terminal.recorded;
        }
        const std::size_t bytes = terminal.take().size();
        figures.end[side] = terminal.recorded;
        figures.bytes[side] += bytes;
        figures.cpuNanoseconds[side] += after - before;
        if (bytes > 0 || modelChanged_) check(side, phase);
    }

    TextScreen& screen_;
    TerminalRenderer& renderer_;
    NcursesPainter& painter_;
    std::array<SideTerminal, sideCount>& sides_;
    ShowPhaseTracker tracker_;
    Figures figures_{};
    std::string output_;
    long flushes_ = 0;
    bool modelChanged_ = true;
    std::optional<std::string> firstMismatch_;
};

double ratio(double part, double whole) { return whole > 0 ? part / whole : 0.0; }
double milliseconds(long long nanoseconds) { return static_cast<double>(nanoseconds) / 1e6; }

void printFigures(const Figures& figures) {
    std::printf("%-12s %8s %10s %10s %6s %12s %12s %6s\n", "phase", "flushes", "tmorph B",
                "ncurses B", "ratio", "tmorph ms", "ncurses ms", "ratio");
    PhaseFigures total;
    auto printRow = [](std::string_view name, const PhaseFigures& row) {
        std::printf("%-12.*s %8ld %10zu %10zu %6.3f %12.3f %12.3f %6.3f\n",
                    static_cast<int>(name.size()), name.data(), row.flushes, row.bytes[tmorphSide],
                    row.bytes[ncursesSide],
                    ratio(static_cast<double>(row.bytes[tmorphSide]),
                          static_cast<double>(row.bytes[ncursesSide])),
                    milliseconds(row.cpuNanoseconds[tmorphSide]),
                    milliseconds(row.cpuNanoseconds[ncursesSide]),
                    ratio(static_cast<double>(row.cpuNanoseconds[tmorphSide]),
                          static_cast<double>(row.cpuNanoseconds[ncursesSide])));
    };
    for (int phase = 0; phase < ShowPhaseTracker::phaseCount; ++phase) {
        const PhaseFigures& row = figures[phase];
        printRow(ShowPhaseTracker::names[phase], row);
        total.flushes += row.flushes;
        for (int side = 0; side < sideCount; ++side) {
            total.bytes[side] += row.bytes[side];
            total.cpuNanoseconds[side] += row.cpuNanoseconds[side];
        }
    }
    printRow("total", total);

    const double bytesRatio = ratio(static_cast<double>(total.bytes[tmorphSide]),
                                    static_cast<double>(total.bytes[ncursesSide]));
    const bool bytesMet = bytesRatio <= bytesGoal;
    const bool cpuMet = total.cpuNanoseconds[tmorphSide] <= total.cpuNanoseconds[ncursesSide];
    std::printf(
        "\ngoal: bytes at most %.2f of ncurses': %s (%.3f); "
        "CPU no more than ncurses': %s\n",
        bytesGoal, bytesMet ? "met" : "NOT met", bytesRatio, cpuMet ? "met" : "NOT met");
}

void printCensus(const Figures& figures, const std::array<std::string, sideCount>& recordings) {
    std::printf("\nbytes by kind (in brackets: sequences, or characters for text)\n");
    std::printf("%-12s %-8s", "phase", "side");
    for (std::string_view name : SequenceCensus::names) {
        std::printf(" %14.*s", static_cast<int>(name.size()), name.data());
    }
    std::printf("\n");
    for (int phase = 0; phase < ShowPhaseTracker::phaseCount; ++phase) {
        for (int side = 0; side < sideCount; ++side) {
            const PhaseFigures& row = figures[phase];
            SequenceCensus census;
            census.count(std::string_view(recordings[side])
                             .substr(row.first[side], row.end[side] - row.first[side]));
            const std::string_view phaseName = ShowPhaseTracker::names[phase];
            std::printf("%-12.*s %-8.*s", static_cast<int>(phaseName.size()), phaseName.data(),
                        static_cast<int>(sideNames[side].size()), sideNames[side].data());
            for (int kind = 0; kind < SequenceCensus::kindCount; ++kind) {
                const auto which = static_cast<SequenceCensus::Kind>(kind);
                std::printf(" %6zu(%6zu)", census.bytes(which), census.items(which));
            }
            std::printf("\n");
        }
    }
}

void dump(const std::string& directory, const std::array<std::string, sideCount>& recordings) {
    for (int side = 0; side < sideCount; ++side) {
        const std::string path = directory + "/" + std::string(sideNames[side]) + ".out";
        std::ofstream(path, std::ios::binary) << recordings[side];
    }
}

struct Options {
    NcursesPainter::Colours colours = NcursesPainter::Colours::pairZero;
    std::optional<std::string> dumpDirectory;
};

int compare(const Options& options) {
    // ncursesw sends UTF-8 only in a UTF-8 locale.
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        std::fprintf(stderr, "tmorph-ncurses-comparison: no C.UTF-8 locale\n");
        return exitFailed;
    }
    std::array<SideTerminal, sideCount> sides;
    std::string problem;
    const int rendererSlave = sides[tmorphSide].terminal.slave();
    const auto caps = TerminalCapabilities::load(rendererSlave, problem, rendererTerminalType);
    if (!caps) {
        std::fprintf(stderr, "tmorph-ncurses-comparison: %s\n", problem.c_str());
        return exitFailed;
    }
    const GlyphEncoder glyphs = GlyphEncoder::utf8();
    TerminalRenderer renderer(*caps, glyphs);
    renderer.setTerminalSize(terminalRows, terminalColumns);
    NcursesPainter painter(sides[ncursesSide].terminal.slave(), options.colours);
    painter.giveBack();
    // Whatever newterm sent before the first refresh is not counted.
    for (SideTerminal& side : sides) side.take();

    TextScreen screen;
    DataSegment segment;
    RandomGenerator random;
    UnpacedPace pace;
    SideBySide sideBySide(screen, renderer, painter, sides);
    pace.attach(sideBySide);
    Console console{screen, pace, segment, random};
    ConversionShow::runSteps(console);
    // The ending, as the program frame has it.
    screen.finish();
    sideBySide.flush();
    sideBySide.end();

    std::array<std::string, sideCount> recordings;
    for (int side = 0; side < sideCount; ++side) recordings[side] = sides[side].terminal.finish();
    if (options.dumpDirectory) dump(*options.dumpDirectory, recordings);

    printFigures(sideBySide.figures());
    printCensus(sideBySide.figures(), recordings);
    if (const auto& mismatch = sideBySide.firstMismatch()) {
        std::printf("\nthe comparison does not count: the picture differs from the model on %s\n",
                    mismatch->c_str());
        return exitPictureDiffers;
    }
    std::printf("\nboth terminals showed the model's picture after every flush\n");
    return 0;
}

}  // namespace
}  // namespace tmorph

int main(int argc, char** argv) {
    tmorph::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--dump" && i + 1 < argc) {
            options.dumpDirectory = argv[++i];
        } else if (argument == "--own-pair") {
            options.colours = tmorph::NcursesPainter::Colours::ownPair;
        } else {
            std::fprintf(stderr,
                         "usage: tmorph-ncurses-comparison [--own-pair] [--dump DIRECTORY]\n");
            return tmorph::exitFailed;
        }
    }
    try {
        return tmorph::compare(options);
    } catch (const tmorph::RunTimeError& error) {
        std::fprintf(stderr, "tmorph-ncurses-comparison: the show raised run-time error %d\n",
                     error.number());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tmorph-ncurses-comparison: %s\n", error.what());
    }
    return tmorph::exitFailed;
}
