/*
 * Expands terminal capabilities into strings that can be compared by length or sent as they stand.
 * Each accessor picks a slot and hands its get() a lambda, which runs on the first request only
 * and appends the expansion to the slot's empty string. Callers count rows, columns and repeats
 * from 1, and no accessor checks the range. The references returned point into the cache's own
 * slots, which are never rebuilt, so they hold across later calls.
 */
#include "console/terminal/CapabilityCache.h"

namespace tmorph {

namespace {

// One character's insert or delete: the single form, or else the counted one.
void putOneOf(const TerminalCapabilities& caps, std::string& out, const char* single,
              const char* counted) {
    if (single != nullptr) {
        caps.put(out, single);
    } else {
        caps.putWith(out, counted, 1);
    }
}

}  // namespace

const std::string& CapabilityCache::cursorAddress(int row, int column) const {
    // Taken by reference so that the row made below stays in the table for later calls.
    std::unique_ptr<RowOfAddresses>& addresses =
        cursorAddresses_[static_cast<std::size_t>(row - 1)];
    if (!addresses) addresses = std::make_unique<RowOfAddresses>();
    // The capability counts from 0: row 25, column 80 uses slot [24][79] and sends 24 and 79. The
    // pending column 81 has no slot and must not be asked for.
    return (*addresses)[static_cast<std::size_t>(column - 1)].get(
        [&](std::string& s) { caps_.putWith(s, caps_.cursorAddress, row - 1, column - 1); });
}

const std::string& CapabilityCache::columnAddress(int column) const {
    return columnAddresses_[static_cast<std::size_t>(column - 1)].get(
        [&](std::string& s) { caps_.putWith(s, caps_.columnAddress, column - 1); });
}

const std::string& CapabilityCache::carriageReturn() const {
    return carriageReturn_.get([&](std::string& s) { caps_.put(s, caps_.carriageReturn); });
}

const std::string& CapabilityCache::cursorLeft() const {
    return cursorLeft_.get([&](std::string& s) { caps_.put(s, caps_.cursorLeft); });
}

const std::string& CapabilityCache::cursorDown() const {
    return cursorDown_.get([&](std::string& s) { caps_.put(s, caps_.cursorDown); });
}

const std::string& CapabilityCache::cursorUp() const {
    return cursorUp_.get([&](std::string& s) { caps_.put(s, caps_.cursorUp); });
}

const std::string& CapabilityCache::cursorDownBy(int count) const {
    // Only the slot index drops by one; the count itself is sent unchanged, so 3 rows use slot 2
    // and send 3.
    return cursorDownBy_[static_cast<std::size_t>(count - 1)].get(
        [&](std::string& s) { caps_.putWith(s, caps_.cursorDownBy, count); });
}

const std::string& CapabilityCache::cursorUpBy(int count) const {
    return cursorUpBy_[static_cast<std::size_t>(count - 1)].get(
        [&](std::string& s) { caps_.putWith(s, caps_.cursorUpBy, count); });
}

const std::string& CapabilityCache::scrollReverse() const {
    return scrollReverse_.get([&](std::string& s) { caps_.put(s, caps_.scrollReverse); });
}

const std::string& CapabilityCache::clearToLineEnd() const {
    return clearToLineEnd_.get([&](std::string& s) { caps_.put(s, caps_.clearToLineEnd); });
}

const std::string& CapabilityCache::eraseCharacters(int count) const {
    return eraseCharacters_[static_cast<std::size_t>(count - 1)].get(
        [&](std::string& s) { caps_.putWith(s, caps_.eraseCharacters, count); });
}

const std::string& CapabilityCache::deleteCharacter() const {
    return deleteCharacter_.get(
        [&](std::string& s) { putOneOf(caps_, s, caps_.deleteCharacter, caps_.deleteCharacters); });
}

const std::string& CapabilityCache::deleteCharacters(int count) const {
    return deleteCharacters_[static_cast<std::size_t>(count - 1)].get([&](std::string& s) {
        // A count of 1 shares deleteCharacter()'s choice of form. Without a counted form, a count
        // of 3 becomes three copies of that string, each with its own padding. The nested call
        // fills a different slot, so it does not disturb this one.
        if (count == 1 || caps_.deleteCharacters == nullptr) {
            for (int i = 0; i < count; ++i) s += deleteCharacter();
        } else {
            caps_.putWith(s, caps_.deleteCharacters, count);
        }
    });
}

const std::string& CapabilityCache::insertCharacter() const {
    return insertCharacter_.get(
        [&](std::string& s) { putOneOf(caps_, s, caps_.insertCharacter, caps_.insertCharacters); });
}

const std::string& CapabilityCache::enterInsertMode() const {
    return enterInsertMode_.get([&](std::string& s) { caps_.put(s, caps_.enterInsertMode); });
}

const std::string& CapabilityCache::exitInsertMode() const {
    return exitInsertMode_.get([&](std::string& s) { caps_.put(s, caps_.exitInsertMode); });
}

}  // namespace tmorph
