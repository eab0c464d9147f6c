#include "console/terminal/PictureColours.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

namespace tmorph {

namespace {

constexpr int greyLevel = 0xAA;  // of each of red, green and blue
constexpr int basicLightGrey = 7;
constexpr int basicBlack = 0;
constexpr int fixedLightGrey = 248;
constexpr int fixedBlack = 16;
// The forms of direct colour that every terminal taking direct colours
// understands, semicolons between the numbers.
constexpr const char* commonDirectLightGrey = "\033[38;2;170;170;170m";
constexpr const char* commonDirectBlack = "\033[48;2;0;0;0m";
constexpr int mostBitsOfAPrimary = 8;

bool canSetAndReset(const TerminalCapabilities& caps) {
    return caps.colors >= 8 && caps.setForeground != nullptr && caps.setBackground != nullptr &&
           (caps.exitAttributes != nullptr || caps.originalPair != nullptr);
}

bool declaresDirectColours(const TerminalCapabilities& caps) {
    return caps.directColours || caps.directColourBits > 0 || caps.directColourLayout != nullptr;
}

bool equalIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    }
    return true;
}

bool saysDirectColours(const char* colorTerm) {
    if (colorTerm == nullptr) return false;
    return equalIgnoringCase(colorTerm, "truecolor") || equalIgnoringCase(colorTerm, "24bit");
}

// The bits of red, green and blue in one of the entry's direct colours, as
// ncurses reads RGB: the string lists them, the number gives each the same,
// the flag shares out what the number of colours needs, red first. None
// where a primary would have no bits or more than eight.
using Layout = std::array<int, 3>;

std::optional<Layout> checked(const Layout& layout) {
    for (const int bits : layout) {
        if (bits < 1 || bits > mostBitsOfAPrimary) return std::nullopt;
    }
    return layout;
}

std::optional<Layout> listedLayout(std::string_view text) {
    Layout layout{};
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (std::size_t primary = 0; primary < layout.size(); ++primary) {
        if (primary > 0) {
            if (at == end || *at != '/') return std::nullopt;
            ++at;
        }
        const auto [next, error] = std::from_chars(at, end, layout[primary]);
        if (error != std::errc()) return std::nullopt;
        at = next;
    }
    if (at != end) return std::nullopt;
    return checked(layout);
}

std::optional<Layout> directLayout(const TerminalCapabilities& caps) {
    if (caps.directColourLayout != nullptr) return listedLayout(caps.directColourLayout);
    if (caps.directColourBits > 0) {
        const int bits = caps.directColourBits;
        return checked({bits, bits, bits});
    }
    const int allBits =
        caps.colors > 1 ? static_cast<int>(std::bit_width(static_cast<unsigned>(caps.colors - 1)))
                        : 0;
    const int red = (allBits + 2) / 3;
    const int green = std::min(red, allBits - red);
    return checked({red, green, allBits - red - green});
}

// The entry's own value of light grey: each primary scaled to its bits,
// red highest.
int packedLightGrey(const Layout& layout) {
    int value = 0;
    for (const int bits : layout) {
        const int most = (1 << bits) - 1;
        value = (value << bits) | ((greyLevel * most + 127) / 255);
    }
    return value;
}

// The entry's own forms where it has them. Its setab cannot give black:
// in a direct-colour entry the values below its palette's size (8, 16 or
// 256) are palette entries, the theme's, and black is 0. So black takes
// setrgbb or else the common form, which a terminal that takes direct
// colours understands whatever form its entry uses.
void appendEntrysDirectColours(const TerminalCapabilities& caps, std::string& out) {
    const std::optional<Layout> layout = directLayout(caps);
    if (caps.setRgbForeground != nullptr) {
        caps.putWith(out, caps.setRgbForeground, greyLevel, greyLevel, greyLevel);
    } else if (layout) {
        caps.putWith(out, caps.setForeground, packedLightGrey(*layout));
    } else {
        out += commonDirectLightGrey;
    }
    if (caps.setRgbBackground != nullptr) {
        caps.putWith(out, caps.setRgbBackground, 0, 0, 0);
    } else {
        out += commonDirectBlack;
    }
}

}  // namespace

PictureColours::Environment PictureColours::Environment::ofProcess() {
    return Environment{std::getenv("NO_COLOR"), std::getenv("COLORTERM")};
}

PictureColours::Depth PictureColours::depthFor(const TerminalCapabilities& caps,
                                               const Environment& environment) {
    const bool noColourWanted = environment.noColor != nullptr && *environment.noColor != '\0';
    if (noColourWanted || !canSetAndReset(caps)) return Depth::none;
    if (declaresDirectColours(caps)) return Depth::direct;
    // A COLORTERM may come from an outer terminal, as it does inside GNU
    // screen, whose 8 colours do not take direct ones.
    const bool has256Colours = caps.colors >= 256;
    if (has256Colours && saysDirectColours(environment.colorTerm)) return Depth::direct;
    return has256Colours ? Depth::fixedPalette : Depth::basic;
}

PictureColours::PictureColours(const TerminalCapabilities& caps, Depth depth) : depth_(depth) {
    const char* const reset = caps.exitAttributes != nullptr ? caps.exitAttributes
                              : set()                        ? caps.originalPair
                                                             : nullptr;
    caps.put(reset_, reset);
    switch (depth_) {
        case Depth::none: return;
        case Depth::basic:
            caps.putWith(picture_, caps.setForeground, basicLightGrey);
            caps.putWith(picture_, caps.setBackground, basicBlack);
            break;
        case Depth::fixedPalette:
            caps.putWith(picture_, caps.setForeground, fixedLightGrey);
            caps.putWith(picture_, caps.setBackground, fixedBlack);
            break;
        case Depth::direct:
            if (declaresDirectColours(caps)) {
                appendEntrysDirectColours(caps, picture_);
            } else {
                picture_ += commonDirectLightGrey;
                picture_ += commonDirectBlack;
            }
            break;
    }
    std::string exit;
    std::string pair;
    caps.put(exit, caps.exitAttributes);
    caps.put(pair, caps.originalPair);
    const bool pairShorter = !pair.empty() && (exit.empty() || pair.size() < exit.size());
    terminalOwn_ = pairShorter ? pair : exit;
}

}  // namespace tmorph
