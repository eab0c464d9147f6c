#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace tmorph {

class TextScreen;

// A terminal emulator fed with a recorded byte stream, to check which
// picture the stream really leaves.
class EmulatedTerminal {
public:
    EmulatedTerminal(int rows, int columns);

    void feed(std::string_view bytes);

    // The first cell whose character differs from the model's, or on rows
    // 1 to colouredRows is not light grey on black, described; nothing when
    // every cell of the model's 80 by 25 agrees.
    std::optional<std::string> firstDifference(const TextScreen& screen, int colouredRows) const;

private:
    struct Shown {
        char32_t character;
        bool lightGreyOnBlack;
    };
    Shown shownAt(int row, int column) const;

    std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
    VTermScreen* screen_ = nullptr;
};

}  // namespace tmorph
