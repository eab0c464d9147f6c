#include "console/terminal/PaddingDelay.h"

#include <algorithm>

namespace tmorph {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<PaddingDelay> PaddingDelay::at(std::string_view text) {
    if (!text.starts_with("$<")) return std::nullopt;
    std::size_t at = 2;
    // The NUL given past the end fits no test below, so every loop stops there.
    const auto next = [&] { return at < text.size() ? text[at] : '\0'; };
    PaddingDelay delay;
    long milliseconds = 0;
    bool anyDigit = false;
    for (; isDigit(next()); ++at) {
        // Clamping at each digit keeps the next multiplication from overflowing.
        milliseconds = std::min<long>(milliseconds * 10 + (next() - '0'), longestTenths / 10);
        anyDigit = true;
    }
    delay.tenths = static_cast<int>(milliseconds * 10);
    if (next() == '.') {
        ++at;
        // Tenths only, as tputs counts; finer digits are read and dropped.
        if (isDigit(next())) delay.tenths += next() - '0';
        // Starts at the tenths digit itself, so "$<.5>" has a number and "$<.>" none.
        for (; isDigit(next()); ++at) anyDigit = true;
    }
    if (!anyDigit) return std::nullopt;
    for (; next() == '*' || next() == '/'; ++at) {
        if (next() == '/') delay.mandatory = true;
    }
    if (next() != '>') return std::nullopt;
    // A tenths digit can lift a clamped number past the limit.
    delay.tenths = std::min(delay.tenths, longestTenths);
    delay.length = at + 1;
    return delay;
}

}  // namespace tmorph
