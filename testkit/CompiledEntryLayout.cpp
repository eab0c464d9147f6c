/*
 * Turns the section sizes in a compiled terminfo entry's headers into byte offsets. Each section
 * starts where the one before it ends, so the offsets are summed in file order from the fixed
 * header size, and an error in one size shifts all that follow. The sizes come through the
 * bounds-checked 16-bit read that tests also use to inspect an entry.
 */
#include "testkit/CompiledEntryLayout.h"

#include <cstdint>
#include <span>
#include <stdexcept>

#include "console/machine/LittleEndian.h"

namespace tmorph::testkit {

namespace {

// The leading 0 makes this octal, 542 in decimal; an entry with this magic stores its numbers in
// four bytes instead of two.
constexpr int wideNumbersMagic = 01036;

// Rounds an odd offset up, 13 to 14, and leaves 14 as it is.
std::size_t even(std::size_t offset) { return offset + offset % 2; }

}  // namespace

int CompiledEntryLayout::number(const std::string& entry, std::size_t at) {
    if (at + 2 > entry.size()) throw std::runtime_error("no number at " + std::to_string(at));
    // The cast restores the sign: stored bytes FF FF come back as -1, not 65535.
    return static_cast<std::int16_t>(
        LittleEndian::read<std::uint16_t>(std::span(entry).subspan(at, 2)));
}

void CompiledEntryLayout::setNumber(std::string& entry, std::size_t at, int value) {
    if (at + 2 > entry.size()) throw std::runtime_error("no number at " + std::to_string(at));
    LittleEndian::write(static_cast<std::uint16_t>(value), std::span(entry).subspan(at, 2));
}

CompiledEntryLayout CompiledEntryLayout::of(const std::string& entry) {
    if (entry.size() < headerSize) throw std::runtime_error("no compiled entry's header");
    const std::size_t numberSize = number(entry, 0) == wideNumbersMagic ? 4 : 2;
    const auto size = [&entry](int field) {
        return static_cast<std::size_t>(number(entry, 2 * static_cast<std::size_t>(field)));
    };
    CompiledEntryLayout layout;
    layout.flags = layout.names + size(1);
    layout.numbers = even(layout.flags + size(2));
    layout.offsets = layout.numbers + numberSize * size(3);
    layout.stringCount = number(entry, 8);
    layout.table = layout.offsets + 2 * size(4);
    layout.tableSize = number(entry, 10);
    layout.standardEnd = layout.table + size(5);
    const std::size_t extended = even(layout.standardEnd);
    // Without room for a second header, extended stays 0, which marks the section as absent.
    if (extended + extendedHeaderSize > entry.size()) return layout;
    layout.extended = extended;
    const auto extendedSize = [&](int field) {
        return static_cast<std::size_t>(
            number(entry, extended + 2 * static_cast<std::size_t>(field)));
    };
    layout.extendedStrings = number(entry, extended + 4);
    // Flags, numbers and strings each have a name, so 1 flag, 2 numbers and 3 strings make 6
    // names.
    layout.extendedNames =
        number(entry, extended) + number(entry, extended + 2) + layout.extendedStrings;
    layout.extendedTableSize = number(entry, extended + 8);
    const std::size_t flags = extended + extendedHeaderSize;
    const std::size_t numbers = even(flags + extendedSize(0));
    layout.extendedOffsets = numbers + numberSize * extendedSize(1);
    layout.extendedTable =
        layout.extendedOffsets +
        2 * static_cast<std::size_t>(layout.extendedStrings + layout.extendedNames);
    return layout;
}

}  // namespace tmorph::testkit
