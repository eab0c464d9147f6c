#pragma once

#include <cstddef>
#include <string>

namespace tmorph::testkit {

// Where the parts of a compiled terminfo entry lie, read from its headers as
// term(5) lays them out, for tests that damage an entry at a chosen place.
// Every place is a byte offset into the entry.
struct CompiledEntryLayout {
    static constexpr std::size_t headerSize = 12;
    static constexpr std::size_t extendedHeaderSize = 10;

    // Throws std::runtime_error where the entry is too short for a header.
    static CompiledEntryLayout of(const std::string& entry);

    // The little-endian 16-bit number at a place, and one written there.
    static int number(const std::string& entry, std::size_t at);
    static void setNumber(std::string& entry, std::size_t at, int value);

    std::size_t names = headerSize;
    std::size_t flags = 0;
    std::size_t numbers = 0;
    std::size_t offsets = 0;
    std::size_t table = 0;
    std::size_t standardEnd = 0;  // after the standard string table
    int stringCount = 0;
    int tableSize = 0;
    // The extended section, where the entry has one (extended == 0: none).
    std::size_t extended = 0;
    std::size_t extendedOffsets = 0;  // its strings' offsets, then its names'
    std::size_t extendedTable = 0;
    int extendedStrings = 0;
    int extendedNames = 0;
    int extendedTableSize = 0;
};

}  // namespace tmorph::testkit
