// A capability string from a hostile entry, put as the renderer puts its
// strings: with no parameter, with one and with two, for drawing and for a
// restore, on a terminal of any padding rule. The first four bytes choose
// the rule and the numbers; the rest, to its first NUL, is the string.
//
// Nothing may crash, read what was not passed or hang; a string whose
// parameters do not fit appends nothing; every string's delays stay within
// their bound, as pad characters and as marks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/terminal/CapabilityParameters.h"
#include "console/terminal/DelayMark.h"
#include "console/terminal/PaddingDelay.h"
#include "console/terminal/TerminalCapabilities.h"

namespace {

using tmorph::TerminalCapabilities;

constexpr int speeds[] = {0, 300, 1200, 9600, 38400, 115200, 921600, 4'000'000};

// The rule: npc, xon, a pad character of its own, pb, and a line speed.
TerminalCapabilities terminalOf(std::uint8_t rule, const std::string& pad) {
    TerminalCapabilities caps;
    caps.noPadCharacter = (rule & 1) != 0;
    caps.xonXoff = (rule & 2) != 0;
    if ((rule & 4) != 0) caps.padCharacter = pad.c_str();
    caps.paddingBaudRate = (rule & 8) != 0 ? 9600 : 0;
    caps.outputSpeed = speeds[(rule >> 4) % std::size(speeds)];
    caps.setPaddingRule();
    return caps;
}

void require(bool holds) {
    if (!holds) std::abort();
}

// The delays marked in output put for a terminal without pad characters.
long markedTenths(std::string_view out) {
    long tenths = 0;
    for (std::size_t at = out.find(tmorph::DelayMark::lead); at != std::string_view::npos;
         at = out.find(tmorph::DelayMark::lead, at + tmorph::DelayMark::size)) {
        tenths += tmorph::DelayMark::tenthsAt(out.substr(at));
    }
    return tenths;
}

// What one string may grow to: its text, its delays, and what tiparm makes
// of a conversion no wider than the widest field.
void requireBounded(const TerminalCapabilities& caps, std::string_view text, std::string_view out,
                    int boundMilliseconds) {
    const std::size_t expanded = text.size() * (tmorph::CapabilityParameters::widestField + 12);
    require(out.size() <= expanded + TerminalCapabilities::longestPadding);
    if (caps.noPadCharacter) require(markedTenths(out) <= boundMilliseconds * 10L);
}

void readEveryMark(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (const std::optional<tmorph::PaddingDelay> delay =
                tmorph::PaddingDelay::at(text.substr(at))) {
            require(delay->length >= 4 && delay->length <= text.size() - at);
            require(delay->tenths >= 0 && delay->tenths <= tmorph::PaddingDelay::longestTenths);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::string pad(1, data[1] != 0 ? static_cast<char>(data[1]) : '\x7f');
    const TerminalCapabilities caps = terminalOf(data[0], pad);
    const int first = data[2];
    const int second = static_cast<int>(data[3]) - 128;  // negative too
    const std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::string text(rest.substr(0, rest.find('\0')));
    readEveryMark(text);

    const std::pair<TerminalCapabilities, int> uses[] = {
        {caps, TerminalCapabilities::drawingDelayBound},
        {caps.forRestore(), TerminalCapabilities::restoreDelayBound},
        {caps.builtAhead(), 0},
    };
    for (const auto& [use, bound] : uses) {
        std::string out;
        use.put(out, text.c_str());
        requireBounded(use, text, out, bound);
        for (const int given : {1, 2}) {
            std::string with;
            if (given == 1) {
                use.putWith(with, text.c_str(), first);
            } else {
                use.putWith(with, text.c_str(), first, second);
            }
            if (!tmorph::CapabilityParameters::fit(text, given)) require(with.empty());
            requireBounded(use, text, with, bound);
        }
    }
    return 0;
}
