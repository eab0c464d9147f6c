#pragma once

#include <array>
#include <string>

#include "console/screen/TextScreen.h"
#include "console/terminal/TerminalCapabilities.h"

namespace tmorph {

// The renderer's most frequent capabilities, expanded once: every cursor
// address of the 80 by 25 picture, every column address, and the one-step
// moves and shifts. Weighing candidate moves then costs no terminfo calls.
// A string is empty where the terminal lacks the capability.
class CapabilityCache {
public:
    explicit CapabilityCache(const TerminalCapabilities& caps);

    const std::string& cursorAddress(int row, int column) const {
        return cursorAddresses_[(row - 1) * TextScreen::width + (column - 1)];
    }
    const std::string& columnAddress(int column) const { return columnAddresses_[column - 1]; }
    const std::string& carriageReturn() const { return carriageReturn_; }
    const std::string& cursorLeft() const { return cursorLeft_; }
    const std::string& cursorDown() const { return cursorDown_; }
    const std::string& deleteCharacter() const { return deleteCharacter_; }
    const std::string& insertCharacter() const { return insertCharacter_; }

private:
    std::array<std::string, TextScreen::height * TextScreen::width> cursorAddresses_;
    std::array<std::string, TextScreen::width> columnAddresses_;
    std::string carriageReturn_;
    std::string cursorLeft_;
    std::string cursorDown_;
    std::string deleteCharacter_;
    std::string insertCharacter_;
};

}  // namespace tmorph
