#pragma once

#include <concepts>
#include <cstddef>
#include <span>
#include <stdexcept>

namespace tmorph {

// Numbers as the PC keeps them in memory, and as the compiled terminfo
// format keeps them on every machine: least significant byte first. The
// one place where the tree takes a number apart into bytes or puts one
// together from them; bytes may be any of the byte types (char included,
// whose sign never reaches the number).
class LittleEndian {
public:
    // The number in the first sizeof(Word) bytes. Throws std::out_of_range
    // where there are fewer.
    template <std::unsigned_integral Word, typename Byte, std::size_t extent>
    static constexpr Word read(std::span<Byte, extent> bytes) {
        requireRoomFor<Word>(bytes.size());
        Word value = 0;
        for (std::size_t i = sizeof(Word); i-- > 0;) {
            value =
                static_cast<Word>((value << bitsPerByte) | static_cast<unsigned char>(bytes[i]));
        }
        return value;
    }

    // The number into the first sizeof(Word) bytes. Throws std::out_of_range
    // where there are fewer.
    template <std::unsigned_integral Word, typename Byte, std::size_t extent>
    static constexpr void write(Word value, std::span<Byte, extent> bytes) {
        requireRoomFor<Word>(bytes.size());
        for (std::size_t i = 0; i < sizeof(Word); ++i) {
            bytes[i] = static_cast<Byte>((value >> (bitsPerByte * i)) & byteMask);
        }
    }

    // The number's bytes added at the end of out (a string, a vector of
    // bytes).
    template <std::unsigned_integral Word, typename Bytes>
    static void append(Bytes& out, Word value) {
        using Byte = typename Bytes::value_type;
        for (std::size_t i = 0; i < sizeof(Word); ++i) {
            out.push_back(static_cast<Byte>((value >> (bitsPerByte * i)) & byteMask));
        }
    }

private:
    static constexpr unsigned bitsPerByte = 8;
    static constexpr unsigned byteMask = 0xFF;

    template <typename Word>
    static constexpr void requireRoomFor(std::size_t size) {
        if (size < sizeof(Word)) throw std::out_of_range("fewer bytes than the number needs");
    }
};

}  // namespace tmorph
