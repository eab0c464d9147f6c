#include "console/terminal/CapabilityCache.h"

namespace tmorph {

namespace {

using Caps = TerminalCapabilities;

// One character's insert or delete: the single form, or else the counted one.
std::string oneOf(const char* single, const char* counted) {
    std::string out;
    if (single != nullptr) {
        Caps::put(out, single);
    } else {
        Caps::putWith(out, counted, 1);
    }
    return out;
}

}  // namespace

CapabilityCache::CapabilityCache(const TerminalCapabilities& caps) {
    for (int row = 1; row <= TextScreen::height; ++row) {
        for (int column = 1; column <= TextScreen::width; ++column) {
            Caps::putWith(cursorAddresses_[(row - 1) * TextScreen::width + (column - 1)],
                          caps.cursorAddress, row - 1, column - 1);
        }
    }
    for (int column = 1; column <= TextScreen::width; ++column) {
        Caps::putWith(columnAddresses_[column - 1], caps.columnAddress, column - 1);
    }
    Caps::put(carriageReturn_, caps.carriageReturn);
    Caps::put(cursorLeft_, caps.cursorLeft);
    Caps::put(cursorDown_, caps.cursorDown);
    deleteCharacter_ = oneOf(caps.deleteCharacter, caps.deleteCharacters);
    insertCharacter_ = oneOf(caps.insertCharacter, caps.insertCharacters);
}

}  // namespace tmorph
