#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tmorph {

// A terminal description in terminfo's compiled form, checked whole before
// the terminal library reads it: the entry comes from outside (TERMINFO,
// ~/.terminfo, TERMINFO_DIRS), and the library trusts the sizes it finds.
//
// The form: a header of six little-endian 16-bit numbers (the magic number,
// then the sizes of the names, the flags, the numbers, the string offsets
// and the string table), the names, one byte per flag, a pad byte to an even
// offset, the numbers (16 or, with the second magic number, 32 bits), the
// offsets, the table; then, where present, the extended section on an even
// offset: a header of five numbers (its flags, numbers and strings, the
// items in its table, the table's size), its flags, a pad byte, its numbers,
// the offsets of its strings and of its names, and its table, strings first.
// Sound is only what adds up: every size within the library's limits and
// the file's end, every offset inside its table and ended by a NUL there,
// nothing left over.
class CompiledEntry {
public:
    enum class Content { damaged, generic, hardcopy, sound };

    // The library reads no more of an entry than this.
    static constexpr std::size_t longest = 32768;

    static Content check(std::span<const unsigned char> bytes);

    // Whether the names of a sound entry (before its description, the
    // names are separated by "|") include the type.
    static bool names(std::span<const unsigned char> bytes, std::string_view type);
};

}  // namespace tmorph
