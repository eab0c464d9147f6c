// Runs the show in-process without pauses and, at every point where the
// program would flush to the terminal, brings two pseudo-terminals up to
// date with the model: one through tmorph's TerminalRenderer, one through
// ncurses at its best settings, both for the same terminal type. Does so for
// xterm-256color, screen, linux and vt100 in turn and prints the bytes and
// CPU time each side needed, per part of the show and type, and the bytes of
// all types side by side. Each side's bytes also go into a terminal emulator,
// checked against the model after every flush that changed something (the
// colours only where the type has colours); unless both sides show the
// model's picture throughout, the comparison does not count and the program
// fails.
//
// The flush points are the pace's: at the PC screen's 70 refreshes a second,
// and beside them at 1,000 a second, the pace as it was before it kept to
// the screen's refresh. For each the fewest bytes any renderer could send for
// the same pictures (EncodingFloor) is given beside tmorph's.
//
// Usage: tmorph-ncurses-comparison [--own-pair] [--census] [--dump DIRECTORY]
//                                  [--type TYPE]... [--refresh-rate HZ]...
//   --own-pair gives ncurses' cells a colour pair of their own instead of
//   pair 0 (see NcursesPainter), the way most programs set colours up;
//   --census adds where the bytes went, by kind of sequence;
//   --dump writes each type's byte streams to DIRECTORY/<type>-tmorph.out
//   and DIRECTORY/<type>-ncurses.out;
//   --type compares on the given types only;
//   --refresh-rate paces the flushes at the given rates only (70 and 1000
//   by default).
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/CapturedTerminal.h"
#include "bench/EncodingFloor.h"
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
#include "console/terminal/PictureColours.h"
#include "console/terminal/TerminalCapabilities.h"
#include "console/terminal/TerminalRenderer.h"
#include "show/ConversionShow.h"
#include "testkit/EmulatedScreen.h"
#include "testkit/ModelPicture.h"
#include "testkit/WholeNumber.h"

namespace tmorph {
namespace {

constexpr int terminalRows = TextScreen::height;
constexpr int terminalColumns = TextScreen::width;
struct TerminalType {
    std::string name;
    // The most bytes tmorph should send, as a share of ncurses'.
    double bytesGoal;
};
const std::vector<TerminalType> standardTypes = {
    {"xterm-256color", 0.48}, {"screen", 0.60}, {"linux", 0.48}, {"vt100", 0.90}};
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
    (void)clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);  // the thread's own clock is always there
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
    testkit::EmulatedScreen emulator{terminalRows, terminalColumns};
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
               std::array<SideTerminal, sideCount>& sides, bool colours, EncodingFloor& floor)
        : screen_(screen),
          renderer_(renderer),
          painter_(painter),
          sides_(sides),
          colours_(colours),
          floor_(floor) {}

    void atPacePoint() override {}
    bool pictureWaiting() override { return screen_.changed(); }
    void bringTerminalUpToDate() override { flush(); }

    void flush() {
        const Phase phase = tracker_.phaseOf(screen_);
        ++figures_[phase].flushes;
        ++flushes_;
        modelChanged_ = changed(screen_);
        // ncurses reads the record of changes first: present() clears it.
        painter_.select();
        measure(phase, ncursesSide, [&] { painter_.paint(screen_); });
        painter_.giveBack();
        floor_.add(screen_);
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

    // Without colours the terminal's own colours are the picture's.
    int checkedColourRows() const {
        if (!colours_) return 0;
        return screen_.finished() ? colouredRowsAtTheEnd : colouredRows;
    }

    void check(Side side, Phase phase) {
        if (firstMismatch_) return;
        const auto difference = testkit::ModelPicture::firstDifference(
            screen_, sides_[side].emulator, TextScreen::height, checkedColourRows(),
            PictureColours::Depth::basic);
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
    bool colours_;
    EncodingFloor& floor_;
    ShowPhaseTracker tracker_;
    Figures figures_{};
    std::string output_;
    long flushes_ = 0;
    bool modelChanged_ = true;
    std::optional<std::string> firstMismatch_;
};

double ratio(double part, double whole) { return whole > 0 ? part / whole : 0.0; }
double milliseconds(long long nanoseconds) { return static_cast<double>(nanoseconds) / 1e6; }

PhaseFigures totalOf(const Figures& figures) {
    PhaseFigures total;
    for (const PhaseFigures& row : figures) {
        total.flushes += row.flushes;
        for (int side = 0; side < sideCount; ++side) {
            total.bytes[side] += row.bytes[side];
            total.cpuNanoseconds[side] += row.cpuNanoseconds[side];
        }
    }
    return total;
}

double bytesRatio(const PhaseFigures& row) {
    return ratio(static_cast<double>(row.bytes[tmorphSide]),
                 static_cast<double>(row.bytes[ncursesSide]));
}

void printFigures(const Figures& figures, double bytesGoal) {
    std::printf("%-12s %8s %10s %10s %6s %12s %12s %6s\n", "phase", "flushes", "tmorph B",
                "ncurses B", "ratio", "tmorph ms", "ncurses ms", "ratio");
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
        printRow(ShowPhaseTracker::names[phase], figures[phase]);
    }
    const PhaseFigures total = totalOf(figures);
    printRow("total", total);

    const double wholeRatio = bytesRatio(total);
    const bool bytesMet = wholeRatio <= bytesGoal;
    const bool cpuMet = total.cpuNanoseconds[tmorphSide] <= total.cpuNanoseconds[ncursesSide];
    std::printf(
        "\ngoal: bytes at most %.2f of ncurses': %s (%.3f); "
        "CPU no more than ncurses': %s\n",
        bytesGoal, bytesMet ? "met" : "NOT met", wholeRatio, cpuMet ? "met" : "NOT met");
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

void dump(const std::string& directory, const std::string& type,
          const std::array<std::string, sideCount>& recordings) {
    for (int side = 0; side < sideCount; ++side) {
        const std::string path =
            directory + "/" + type + "-" + std::string(sideNames[side]) + ".out";
        std::ofstream(path, std::ios::binary) << recordings[side];
    }
}

struct Options {
    NcursesPainter::Colours colours = NcursesPainter::Colours::pairZero;
    bool census = false;
    std::optional<std::string> dumpDirectory;
    std::vector<TerminalType> types;
    std::vector<long> refreshRates;
};

struct Outcome {
    TerminalType type;
    long refreshRate = 0;
    Figures figures{};
    std::size_t floorBytes = 0;
    std::optional<std::string> mismatch;
};

Outcome compareOn(const TerminalType& type, long refreshRate, const Options& options) {
    std::array<SideTerminal, sideCount> sides;
    std::string problem;
    const int rendererSlave = sides[tmorphSide].terminal.slave();
    const auto caps = TerminalCapabilities::load(rendererSlave, problem, type.name.c_str());
    if (!caps) throw std::runtime_error(type.name + ": " + problem);
    const GlyphEncoder glyphs = GlyphEncoder::utf8();
    // ncurses draws its pair 0 in colours 7 on 0 and knows nothing of the
    // PC's own grey: tmorph draws in the same, so that both sides send the
    // same picture.
    const PictureColours::Depth colours =
        PictureColours::depthFor(*caps, {}) == PictureColours::Depth::none
            ? PictureColours::Depth::none
            : PictureColours::Depth::basic;
    TerminalRenderer renderer(*caps, glyphs, colours);
    renderer.setTerminalSize(terminalRows, terminalColumns);
    NcursesPainter painter(sides[ncursesSide].terminal.slave(), type.name, options.colours);
    painter.giveBack();
    // Whatever newterm sent before the first refresh is not counted.
    for (SideTerminal& side : sides) side.take();

    TextScreen screen;
    DataSegment segment;
    RandomGenerator random;
    UnpacedPace pace(refreshRate);
    EncodingFloor floor(glyphs);
    SideBySide sideBySide(screen, renderer, painter, sides, caps->colors > 0, floor);
    pace.attach(sideBySide);
    Console console{screen, pace, segment, random};
    ConversionShow::runSteps(console);
    // The ending, as the program frame has it.
    screen.finish();
    sideBySide.flush();
    sideBySide.end();

    std::array<std::string, sideCount> recordings;
    for (int side = 0; side < sideCount; ++side) recordings[side] = sides[side].terminal.finish();
    const std::string name = type.name + "-" + std::to_string(refreshRate) + "Hz";
    if (options.dumpDirectory) dump(*options.dumpDirectory, name, recordings);

    std::printf("=== %s, %ld pictures a second%s\n", type.name.c_str(), refreshRate,
                caps->colors > 0 ? "" : " (no colours)");
    printFigures(sideBySide.figures(), type.bytesGoal);
    if (options.census) printCensus(sideBySide.figures(), recordings);
    std::printf("\n");
    return {type, refreshRate, sideBySide.figures(), floor.bytes(), sideBySide.firstMismatch()};
}

// Bytes per phase of every type side by side: tmorph's, ncurses' and the
// ratio.
void printSideBySide(const std::vector<Outcome>& outcomes) {
    std::printf("bytes per phase, tmorph / ncurses (ratio)\n%-12s", "phase");
    for (const Outcome& outcome : outcomes) {
        const std::string name = outcome.type.name + " " + std::to_string(outcome.refreshRate);
        std::printf(" %24s", name.c_str());
    }
    std::printf("\n");
    auto printRow = [&](std::string_view name, auto rowOf) {
        std::printf("%-12.*s", static_cast<int>(name.size()), name.data());
        for (const Outcome& outcome : outcomes) {
            const PhaseFigures row = rowOf(outcome);
            std::printf(" %7zu / %7zu (%5.3f)", row.bytes[tmorphSide], row.bytes[ncursesSide],
                        bytesRatio(row));
        }
        std::printf("\n");
    };
    for (int phase = 0; phase < ShowPhaseTracker::phaseCount; ++phase) {
        printRow(ShowPhaseTracker::names[phase],
                 [phase](const Outcome& outcome) { return outcome.figures[phase]; });
    }
    printRow("total", [](const Outcome& outcome) { return totalOf(outcome.figures); });
    std::printf("%-12s", "goal");
    for (const Outcome& outcome : outcomes) {
        const bool met = bytesRatio(totalOf(outcome.figures)) <= outcome.type.bytesGoal;
        std::printf(" %16s %.2f %-3s", "at most", outcome.type.bytesGoal, met ? "met" : "NOT");
    }
    std::printf("\n");
}

// Each type's totals at each rate, with the floor, and how the first rate's
// figures compare with the others'.
void printRates(const std::vector<Outcome>& outcomes) {
    std::printf("\n%-15s %6s %8s %10s %10s %7s %10s %9s %8s\n", "type", "Hz", "flushes", "tmorph B",
                "ncurses B", "t/n", "floor B", "t/floor", "t/first");
    for (const Outcome& outcome : outcomes) {
        const PhaseFigures total = totalOf(outcome.figures);
        const Outcome* first = &outcome;
        for (const Outcome& other : outcomes) {
            if (other.type.name == outcome.type.name) {
                first = &other;
                break;
            }
        }
        const auto tmorphBytes = static_cast<double>(total.bytes[tmorphSide]);
        std::printf(
            "%-15s %6ld %8ld %10zu %10zu %7.3f %10zu %9.3f %8.3f\n", outcome.type.name.c_str(),
            outcome.refreshRate, total.flushes, total.bytes[tmorphSide], total.bytes[ncursesSide],
            bytesRatio(total), outcome.floorBytes,
            ratio(tmorphBytes, static_cast<double>(outcome.floorBytes)),
            ratio(tmorphBytes, static_cast<double>(totalOf(first->figures).bytes[tmorphSide])));
    }
}

int compare(const Options& options) {
    // ncursesw sends UTF-8 only in a UTF-8 locale.
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        (void)std::fprintf(stderr, "tmorph-ncurses-comparison: no C.UTF-8 locale\n");
        return exitFailed;
    }
    std::vector<Outcome> outcomes;
    for (const TerminalType& type : options.types) {
        for (const long rate : options.refreshRates) {
            outcomes.push_back(compareOn(type, rate, options));
        }
    }
    printSideBySide(outcomes);
    printRates(outcomes);
    int status = 0;
    for (const Outcome& outcome : outcomes) {
        if (!outcome.mismatch) continue;
        std::printf(
            "\n%s at %ld Hz: the comparison does not count: the picture differs from the model "
            "on %s\n",
            outcome.type.name.c_str(), outcome.refreshRate, outcome.mismatch->c_str());
        status = exitPictureDiffers;
    }
    if (status == 0) {
        std::printf(
            "\nboth terminals showed the model's picture after every flush, on every type\n");
    }
    return status;
}

const TerminalType* standardType(std::string_view name) {
    for (const TerminalType& type : standardTypes) {
        if (type.name == name) return &type;
    }
    return nullptr;
}

}  // namespace
}  // namespace tmorph

namespace {

int refuseArguments() {
    (void)std::fprintf(stderr,
                       "usage: tmorph-ncurses-comparison [--own-pair] [--census] "
                       "[--dump DIRECTORY] [--type TYPE]... [--refresh-rate HZ]...\n");
    return tmorph::exitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    tmorph::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--dump" && i + 1 < argc) {
            options.dumpDirectory = argv[++i];
        } else if (argument == "--own-pair") {
            options.colours = tmorph::NcursesPainter::Colours::ownPair;
        } else if (argument == "--census") {
            options.census = true;
        } else if (argument == "--type" && i + 1 < argc) {
            const std::string name = argv[++i];
            const tmorph::TerminalType* known = tmorph::standardType(name);
            options.types.push_back(known != nullptr ? *known : tmorph::TerminalType{name, 1.0});
        } else if (argument == "--refresh-rate" && i + 1 < argc) {
            const std::optional<long> rate = tmorph::testkit::wholeNumber<long>(argv[++i]);
            if (!rate || *rate <= 0) return refuseArguments();
            options.refreshRates.push_back(*rate);
        } else {
            return refuseArguments();
        }
    }
    if (options.types.empty()) options.types = tmorph::standardTypes;
    if (options.refreshRates.empty()) {
        options.refreshRates = {tmorph::Pace::screenRefreshRate, 1000};
    }
    try {
        return tmorph::compare(options);
    } catch (const tmorph::RunTimeError& error) {
        (void)std::fprintf(stderr, "tmorph-ncurses-comparison: the show raised run-time error %d\n",
                           error.number());
    } catch (const std::exception& error) {
        (void)std::fprintf(stderr, "tmorph-ncurses-comparison: %s\n", error.what());
    }
    return tmorph::exitFailed;
}
