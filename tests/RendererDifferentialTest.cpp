// Random sequences of screen operations, rendered for a terminal and fed to
// libvterm: after every flush the emulator must show exactly the model's
// cells, in the show's colours for the type, with the cursor hidden, and on
// a larger terminal every cell outside the 80 by 25 picture blank in the
// terminal's own colours. Where the entry has no back-colour erase, the
// emulator erases in the default colours as such a terminal does (or as the
// case says). The seed also decides whether the line discipline turns line
// feeds into CR LF, and whether the renderer is told.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen/TextScreen.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/PictureColours.h"
#include "console/terminal/TerminalCapabilities.h"
#include "console/terminal/TerminalRenderer.h"
#include "testkit/AwkwardTerminalTypes.h"
#include "testkit/ColourTerminalTypes.h"
#include "testkit/CompiledTerminfo.h"
#include "testkit/EmulatedScreen.h"
#include "testkit/ModelPicture.h"
#include "testkit/ScreenPicture.h"

namespace tmorph {
namespace {

using testkit::EmulatedScreen;
using testkit::ModelPicture;

struct Operation {
    // fillRow prints up to the end of the cursor's row; nudge moves the
    // cursor by row and column from where it is.
    enum Kind { print, line, move, moveRow, clear, fillRow, nudge, flush } kind;
    int row = 0;
    int column = 0;
    std::string text;
};

std::string describe(const Operation& op) {
    std::ostringstream out;
    switch (op.kind) {
        case Operation::print: out << "printText(" << op.text.size() << " chars)"; break;
        case Operation::line: out << "printLine(" << op.text.size() << " chars)"; break;
        case Operation::move: out << "moveCursor(" << op.row << ", " << op.column << ")"; break;
        case Operation::moveRow: out << "moveCursor(" << op.row << ")"; break;
        case Operation::clear: out << "clear()"; break;
        case Operation::fillRow: out << "fill the row"; break;
        case Operation::nudge: out << "nudge(" << op.row << ", " << op.column << ")"; break;
        case Operation::flush: out << "flush"; break;
    }
    return out.str();
}

// Operations weighted towards what breaks renderers: bursts of scrolling,
// the last two columns of rows 24 and 25, row-only moves onto a pending
// cursor, rows written up to the last column and continued on the next,
// short moves up and down, and runs of one-character writes like the
// ticker's.
class OperationSource {
public:
    explicit OperationSource(unsigned seed) : random_(seed) {}

    void append(std::vector<Operation>& ops) {
        const int choice = between(0, 99);
        if (choice < 30) {
            ops.push_back({Operation::print, 0, 0, text(textLength())});
        } else if (choice < 40) {
            ops.push_back({Operation::line, 0, 0, text(between(0, 30))});
        } else if (choice < 45) {
            for (int i = between(1, 30); i > 0; --i) ops.push_back({Operation::line, 0, 0, ""});
        } else if (choice < 62) {
            ops.push_back({Operation::move, row(), column(), ""});
        } else if (choice < 68) {
            ops.push_back({Operation::moveRow, row(), 0, ""});
        } else if (choice < 69) {
            ops.push_back({Operation::clear, 0, 0, ""});
        } else if (choice < 74) {
            appendTickerRun(ops);
        } else if (choice < 78) {
            appendRowsToTheEnd(ops);
        } else if (choice < 84) {
            ops.push_back({Operation::nudge, between(-2, 2), between(-6, 6), ""});
            ops.push_back({Operation::print, 0, 0, text(between(1, 4))});
        } else {
            ops.push_back({Operation::flush, 0, 0, ""});
        }
    }

private:
    // Rows written to their last column, each continued on the next row,
    // with a flush now and then as the noise block has them.
    void appendRowsToTheEnd(std::vector<Operation>& ops) {
        ops.push_back({Operation::move, row(), column(), ""});
        for (int i = between(1, 4); i > 0; --i) {
            ops.push_back({Operation::fillRow, 0, 0, ""});
            if (between(0, 1) == 0) ops.push_back({Operation::flush, 0, 0, ""});
            if (between(0, 2) == 0) ops.push_back({Operation::nudge, 0, between(0, 5), ""});
            ops.push_back({Operation::print, 0, 0, text(between(1, 8))});
            ops.push_back({Operation::flush, 0, 0, ""});
        }
    }

    // Iterations like the memory ticker's: a window sliding one byte along a
    // text, packed to the left of one row, each iteration flushed.
    void appendTickerRun(std::vector<Operation>& ops) {
        const std::string memory = text(120);
        const int width = between(0, 1) == 0 ? 10 : 40;
        const int step = between(0, 1) == 0 ? 1 : -1;
        const int tickerRow = row();
        int start = between(0, static_cast<int>(memory.size()) - width);
        for (int iteration = between(3, 25); iteration > 0; --iteration) {
            ops.push_back({Operation::move, tickerRow, 1, ""});
            for (int i = 0; i < width; ++i) {
                const char byte =
                    memory[static_cast<std::size_t>(start) + static_cast<std::size_t>(i)];
                if (static_cast<unsigned char>(byte) % 7 != 0) {
                    ops.push_back({Operation::print, 0, 0, std::string(1, byte)});
                }
            }
            ops.push_back({Operation::flush, 0, 0, ""});
            start = std::clamp(start + step, 0, static_cast<int>(memory.size()) - width);
        }
    }

    int between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }

    int textLength() {
        const int kind = between(0, 9);
        if (kind < 6) return 1;
        if (kind < 9) return between(2, 20);
        return between(60, 100);
    }

    std::string text(int length) {
        std::string out;
        for (int i = 0; i < length; ++i) out += static_cast<char>(between(32, 255));
        return out;
    }

    int row() {
        static constexpr int favourites[] = {22, 23, 24, 24, 25, 25, 1};
        if (between(0, 1) == 0) return favourites[between(0, 6)];
        return between(1, TextScreen::height);
    }

    int column() {
        static constexpr int favourites[] = {1, 79, 80, 80, 78};
        if (between(0, 1) == 0) return favourites[between(0, 4)];
        return between(1, TextScreen::width);
    }

    std::mt19937 random_;
};

void apply(TextScreen& screen, const Operation& op) {
    switch (op.kind) {
        case Operation::print: screen.printText(op.text); break;
        case Operation::line: screen.printLine(op.text); break;
        case Operation::move: screen.moveCursor(op.row, op.column); break;
        case Operation::moveRow: screen.moveCursor(op.row); break;
        case Operation::clear: screen.clear(); break;
        case Operation::fillRow: {
            const int left = TextScreen::width - std::min(screen.cursorColumn(), TextScreen::width);
            screen.printText(std::string(static_cast<std::size_t>(left) + 1, 'z'));
            break;
        }
        case Operation::nudge:
            screen.moveCursor(std::clamp(screen.cursorRow() + op.row, 1, TextScreen::height),
                              std::clamp(screen.cursorColumn() + op.column, 1, TextScreen::width));
            break;
        case Operation::flush: break;
    }
}

// How the line discipline and the renderer see line feeds in one run.
struct Newlines {
    bool translated;  // ONLCR: each line feed reaches the terminal as CR LF
    bool told;        // the renderer knows which

    static Newlines forSeed(unsigned seed) { return {seed % 2 == 0, seed % 4 < 2}; }
};

std::ostream& operator<<(std::ostream& out, const Newlines& newlines) {
    return out << (newlines.translated ? "line feeds sent as CR LF" : "line feeds sent as they are")
               << (newlines.told ? ", renderer told" : ", renderer not told");
}

std::string asSent(const std::string& bytes, const Newlines& newlines) {
    if (!newlines.translated) return bytes;
    std::string sent;
    for (const char c : bytes) {
        if (c == '\n') sent += '\r';
        sent += c;
    }
    return sent;
}

struct TerminalKind {
    const char* type;
    int rows;
    int columns = TextScreen::width;
    // Read for a pseudo-terminal, whose speed makes padding due where the
    // entry has no flow control.
    bool onPseudoTerminal = false;
    // How the terminal blanks cells, where not as its entry says.
    std::optional<EmulatedScreen::Erase> erase = std::nullopt;
    const char* colorTerm = nullptr;  // COLORTERM
};

std::ostream& operator<<(std::ostream& out, const TerminalKind& kind) {
    return out << kind.type << " " << kind.columns << "x" << kind.rows;
}

// The first cell outside the 80 by 25 picture that is not a blank in the
// terminal's own colours, described.
std::optional<std::string> firstCellTouchedOutside(const EmulatedScreen& emulator) {
    for (int row = 1; row <= emulator.rows(); ++row) {
        const int first = row <= TextScreen::height ? TextScreen::width + 1 : 1;
        for (int column = first; column <= emulator.columns(); ++column) {
            const testkit::ScreenPicture::Cell cell{emulator.character(row, column),
                                                    emulator.foreground(row, column),
                                                    emulator.background(row, column)};
            if (cell == testkit::ScreenPicture::Cell{}) continue;
            return "cell (" + std::to_string(row) + "," + std::to_string(column) +
                   ") outside the picture shows character " +
                   std::to_string(static_cast<std::uint32_t>(cell.character)) + " in " +
                   cell.foreground.describe() + " on " + cell.background.describe();
        }
    }
    return std::nullopt;
}

// The type's capabilities as read for the slave side of a new
// pseudo-terminal.
std::optional<TerminalCapabilities> loadOnPseudoTerminal(const char* type, std::string& problem) {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        problem = "no pseudo-terminal";
        return std::nullopt;
    }
    auto caps = TerminalCapabilities::load(slave, problem, type);
    (void)close(slave);   // done with it
    (void)close(master);  // done with it
    return caps;
}

class RendererAgainstEmulator : public testing::TestWithParam<TerminalKind> {
protected:
    // The awkward types are looked up first, the system's database after.
    static void SetUpTestSuite() {
        awkwardTypes_ = new testkit::CompiledTerminfo(std::string(testkit::awkwardTerminalTypes) +
                                                      std::string(testkit::colourTerminalTypes));
    }
    static void TearDownTestSuite() { delete awkwardTypes_; }

    void SetUp() override {
        (void)setenv("TERMINFO", awkwardTypes_->directory().c_str(),
                     1);  // a valid name: only memory could fail it
        std::string problem;
        caps_ = GetParam().onPseudoTerminal
                    ? loadOnPseudoTerminal(GetParam().type, problem)
                    : TerminalCapabilities::load(1, problem, GetParam().type);
        (void)unsetenv("TERMINFO");  // a valid name: it cannot fail
        ASSERT_TRUE(caps_) << problem;
        depth_ = PictureColours::depthFor(*caps_, {nullptr, GetParam().colorTerm});
    }

    // What the renderer can undo, it does: the cursor hidden only where it
    // can be shown again.
    bool cursorHidden() const {
        return caps_->cursorInvisible != nullptr &&
               (caps_->cursorNormal != nullptr || caps_->cursorVeryVisible != nullptr);
    }

    // Runs the operations from a cleared screen; the description of the first
    // flush after which the emulator and the model differ, if any.
    std::optional<std::string> firstFailure(const std::vector<Operation>& ops,
                                            const Newlines& newlines) const {
        const int rows = GetParam().rows;
        const GlyphEncoder glyphs = GlyphEncoder::utf8();
        TerminalRenderer renderer(*caps_, glyphs, depth_);
        renderer.setTerminalSize(rows, GetParam().columns);
        if (newlines.told) renderer.setNewlinesTranslated(newlines.translated);
        const EmulatedScreen::Erase asTheEntrySays = caps_->backColorErase
                                                         ? EmulatedScreen::Erase::inCurrentColours
                                                         : EmulatedScreen::Erase::inDefaultColours;
        EmulatedScreen emulator(rows, GetParam().columns,
                                GetParam().erase.value_or(asTheEntrySays));
        TextScreen screen;
        screen.clear();
        auto flushAndCompare = [&](std::size_t index) -> std::optional<std::string> {
            std::string out;
            renderer.present(screen, out);
            emulator.feed(asSent(out, newlines));
            const int drawnRows = std::min(rows, TextScreen::height);
            auto problem =
                ModelPicture::firstDifference(screen, emulator, drawnRows, drawnRows, depth_);
            if (!problem) problem = firstCellTouchedOutside(emulator);
            if (!problem && cursorHidden() && emulator.cursorVisible()) {
                problem = "the cursor is visible";
            }
            if (problem) return "after operation " + std::to_string(index) + ": " + *problem;
            return std::nullopt;
        };
        for (std::size_t i = 0; i < ops.size(); ++i) {
            apply(screen, ops[i]);
            if (ops[i].kind != Operation::flush) continue;
            if (auto problem = flushAndCompare(i)) return problem;
        }
        return flushAndCompare(ops.size());
    }

    // The shortest list found by leaving out ever smaller chunks that still fails.
    std::vector<Operation> shrink(std::vector<Operation> ops, const Newlines& newlines) const {
        for (std::size_t chunk = ops.size() / 2; chunk >= 1; chunk /= 2) {
            for (std::size_t start = 0; start < ops.size();) {
                std::vector<Operation> candidate = ops;
                const std::size_t end = std::min(ops.size(), start + chunk);
                candidate.erase(candidate.begin() + static_cast<std::ptrdiff_t>(start),
                                candidate.begin() + static_cast<std::ptrdiff_t>(end));
                if (firstFailure(candidate, newlines)) {
                    ops = std::move(candidate);
                } else {
                    start += chunk;
                }
            }
        }
        return ops;
    }

    std::optional<TerminalCapabilities> caps_;
    PictureColours::Depth depth_ = PictureColours::Depth::none;
    // GoogleTest shares a suite's set-up only through static members.
    // NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): see above
    static testkit::CompiledTerminfo* awkwardTypes_;
};

testkit::CompiledTerminfo* RendererAgainstEmulator::awkwardTypes_ = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

constexpr unsigned firstSeed = 20261222;
constexpr int seedsPerTerminal = 40;
constexpr int operationsPerSeed = 2500;

TEST_P(RendererAgainstEmulator, EveryFlushShowsTheModel) {
    for (unsigned seed = firstSeed; seed < firstSeed + seedsPerTerminal; ++seed) {
        OperationSource source(seed);
        std::vector<Operation> ops;
        while (ops.size() < operationsPerSeed) source.append(ops);
        const Newlines newlines = Newlines::forSeed(seed);
        const auto failure = firstFailure(ops, newlines);
        if (!failure) continue;
        const std::vector<Operation> shortest = shrink(ops, newlines);
        std::string listing;
        for (const Operation& op : shortest) listing += "  " + describe(op) + "\n";
        FAIL() << "seed " << seed << " (" << newlines << "): " << *failure
               << "\nshortest failing list (" << shortest.size()
               << " operations): " << firstFailure(shortest, newlines).value_or("?") << "\n"
               << listing;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RendererAgainstEmulator,
    testing::Values(TerminalKind{"xterm-256color", 25}, TerminalKind{"xterm-256color", 24},
                    TerminalKind{"xterm-256color", 40, 100}, TerminalKind{"screen", 25},
                    TerminalKind{"tmux-256color", 24}, TerminalKind{"linux", 25},
                    TerminalKind{"vt100", 24}, TerminalKind{"tmorph-no-cnorm", 25},
                    TerminalKind{"tmorph-no-sgr0", 25}, TerminalKind{"tmorph-am-no-xenl", 25},
                    // Padding due at the pseudo-terminal's speed.
                    TerminalKind{"tmorph-vt100-no-xon", 24, TextScreen::width, true},
                    // No entry: the built-in description.
                    TerminalKind{"tmorph-unknown-type", 25}, TerminalKind{"vt220", 25},
                    TerminalKind{"xterm-mono", 25},
                    // Larger than the picture: its edges, and the cells outside it.
                    TerminalKind{"xterm-256color", 50, 132}, TerminalKind{"xterm-256color", 50},
                    TerminalKind{"screen", 50, 132}, TerminalKind{"linux", 30, 100},
                    TerminalKind{"vt100", 40, 132}, TerminalKind{"tmorph-op-only", 30, 100},
                    TerminalKind{"tmorph-no-bce", 50, 132, false,
                                 EmulatedScreen::Erase::scrollingInDefaultColours},
                    TerminalKind{"xterm-256color", 50, 132, false,
                                 EmulatedScreen::Erase::scrollingInDefaultColours},
                    TerminalKind{"tmorph-direct", 50, 132},
                    TerminalKind{"xterm-256color", 40, 100, false, std::nullopt, "truecolor"}),
    [](const testing::TestParamInfo<TerminalKind>& testInfo) {
        std::string name = testInfo.param.type;
        for (char& c : name) {
            if (c == '-') c = '_';
        }
        name += "_" + std::to_string(testInfo.param.columns) + "x" +
                std::to_string(testInfo.param.rows);
        if (testInfo.param.erase == EmulatedScreen::Erase::scrollingInDefaultColours) {
            name += "_scrolling_in_default_colours";
        }
        if (testInfo.param.colorTerm != nullptr)
            name += "_" + std::string(testInfo.param.colorTerm);
        return name;
    });

}  // namespace
}  // namespace tmorph
