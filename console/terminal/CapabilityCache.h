#pragma once

#include <array>
#include <memory>
#include <string>

#include "console/screen/TextScreen.h"
#include "console/terminal/TerminalCapabilities.h"

namespace tmorph {

// The renderer's most frequent capabilities, each expanded the first time it
// is asked for and kept: the cursor address of every cell of the 80 by 25
// picture, every column address, and the one-step moves and shifts.
// Weighing candidate moves then costs no terminfo calls, and nothing is
// expanded before it is needed. A string's padding is in it each time it is
// sent: pad characters, or the DelayMarks that the output channel waits out
// as it writes them. A string is empty where the terminal lacks the
// capability.
class CapabilityCache {
public:
    explicit CapabilityCache(const TerminalCapabilities& caps) : caps_(caps) {}

    const std::string& cursorAddress(int row, int column) const;
    const std::string& columnAddress(int column) const;
    const std::string& carriageReturn() const;
    const std::string& cursorLeft() const;
    const std::string& cursorDown() const;
    const std::string& cursorUp() const;
    const std::string& scrollReverse() const;
    // count rows (1 to 25) in one sequence
    const std::string& cursorDownBy(int count) const;
    const std::string& cursorUpBy(int count) const;
    const std::string& clearToLineEnd() const;
    // count (1 to 80) cells blanked from the cursor on, which stays
    const std::string& eraseCharacters(int count) const;
    const std::string& deleteCharacter() const;
    // count (1 to 80) characters: the counted form, or else the single one
    // repeated.
    const std::string& deleteCharacters(int count) const;
    const std::string& insertCharacter() const;
    const std::string& enterInsertMode() const;
    const std::string& exitInsertMode() const;

private:
    // One string, built by the first get().
    class Lazy {
    public:
        template <typename Build>
        const std::string& get(Build&& build) const {
            if (!built_) {
                build(value_);
                built_ = true;
            }
            return value_;
        }

    private:
        mutable std::string value_;
        mutable bool built_ = false;
    };

    using RowOfAddresses = std::array<Lazy, TextScreen::width>;

    const TerminalCapabilities& caps_;
    // Set up row by row, when one of its cells is first asked for: the
    // first picture needs few rows, and the whole table is 80 KiB to clear.
    mutable std::array<std::unique_ptr<RowOfAddresses>, TextScreen::height> cursorAddresses_;
    std::array<Lazy, TextScreen::width> columnAddresses_;
    Lazy carriageReturn_;
    Lazy cursorLeft_;
    Lazy cursorDown_;
    Lazy cursorUp_;
    Lazy scrollReverse_;
    std::array<Lazy, TextScreen::height> cursorDownBy_;
    std::array<Lazy, TextScreen::height> cursorUpBy_;
    Lazy clearToLineEnd_;
    std::array<Lazy, TextScreen::width> eraseCharacters_;
    Lazy deleteCharacter_;
    std::array<Lazy, TextScreen::width> deleteCharacters_;
    Lazy insertCharacter_;
    Lazy enterInsertMode_;
    Lazy exitInsertMode_;
};

}  // namespace tmorph
