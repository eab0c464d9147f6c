// Micro-benchmarks of the screen model and the terminal renderer on the
// show's hot paths: a one-character write, a scroll of the text window, and
// pictures of the memory ticker, each rendered for xterm-256color.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "console/screen/TextScreen.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/PictureColours.h"
#include "console/terminal/TerminalCapabilities.h"
#include "console/terminal/TerminalRenderer.h"

namespace tmorph {
namespace {

constexpr int tickerRow = 22;
constexpr int tickerWidth = 32;
constexpr int tickerRowLength = 40;
constexpr std::size_t memorySize = 4096;

// A renderer for xterm-256color on an 80 by 25 terminal that has already
// drawn the screen's first picture.
class RenderedScreen {
public:
    RenderedScreen()
        : caps_(loadCapabilities()),
          renderer_(caps_, glyphs_, PictureColours::depthFor(caps_, {})) {
        renderer_.setTerminalSize(TextScreen::height, TextScreen::width);
        screen.clear();
        present();
    }

    // Renders the changes and returns how many bytes that took.
    std::size_t present() {
        output_.clear();
        renderer_.present(screen, output_);
        benchmark::DoNotOptimize(output_.data());
        return output_.size();
    }

    TextScreen screen;

private:
    static TerminalCapabilities loadCapabilities() {
        std::string problem;
        const auto caps = TerminalCapabilities::load(STDOUT_FILENO, problem, "xterm-256color");
        if (!caps) std::abort();
        return *caps;
    }

    TerminalCapabilities caps_;
    GlyphEncoder glyphs_ = GlyphEncoder::utf8();
    TerminalRenderer renderer_;
    std::string output_;
};

// Memory as the ticker sees it: mostly bytes it shows (40 to 212), some it
// skips, from a fixed generator so that every run reads the same.
const std::array<std::uint8_t, memorySize>& memoryImage() {
    static const std::array<std::uint8_t, memorySize> image = [] {
        std::array<std::uint8_t, memorySize> bytes{};
        std::uint32_t state = 12345;
        for (std::uint8_t& byte : bytes) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>(state >> 16);
        }
        return bytes;
    }();
    return image;
}

bool tickerShows(std::uint8_t byte) { return byte >= 40 && byte <= 212; }

void BM_PrintOneCharacter(benchmark::State& state) {
    TextScreen screen;
    screen.clear();
    const std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    int column = 0;
    for (auto _ : state) {
        if (column == tickerRowLength) {
            screen.moveCursor(tickerRow, 1);
            column = 0;
        }
        screen.printText(letters.substr(static_cast<std::size_t>(column), 1));
        ++column;
    }
    benchmark::DoNotOptimize(screen.cell(tickerRow, 1));
}
BENCHMARK(BM_PrintOneCharacter);

void BM_ScrollTextWindowRendered(benchmark::State& state) {
    RenderedScreen rendered;
    const std::array<std::string_view, 3> lines = {"Testing conventional RAM/EMS/XMS...", "",
                                                   "Reading DOS version..."};
    rendered.screen.moveCursor(TextScreen::windowBottom, 1);
    std::size_t line = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        rendered.screen.printLine(lines[line]);
        line = (line + 1) % lines.size();
        bytes += rendered.present();
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScrollTextWindowRendered);

// The window slides by the argument's bytes per picture, up through memory
// (1, like the RAM sweep) or down (-1, like the ROM sweep); by 2 or 3 where
// pictures come less often than the sweep's iterations.
void BM_TickerIterationRendered(benchmark::State& state) {
    RenderedScreen rendered;
    const auto& memory = memoryImage();
    const int step = static_cast<int>(state.range(0));
    const int lastStart = static_cast<int>(memory.size()) - tickerWidth;
    int start = step > 0 ? 0 : lastStart;
    std::size_t bytes = 0;
    for (auto _ : state) {
        rendered.screen.moveCursor(tickerRow, 1);
        for (int i = 0; i < tickerWidth; ++i) {
            const std::uint8_t byte =
                memory[static_cast<std::size_t>(start) + static_cast<std::size_t>(i)];
            if (!tickerShows(byte)) continue;
            const char code = static_cast<char>(byte);
            rendered.screen.printText(std::string_view(&code, 1));
        }
        bytes += rendered.present();
        start += step;
        if (start < 0 || start > lastStart) start = step > 0 ? 0 : lastStart;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TickerIterationRendered)->Arg(1)->Arg(-1)->Arg(2)->Arg(3)->Arg(-3);

}  // namespace
}  // namespace tmorph
