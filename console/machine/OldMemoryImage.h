#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tmorph {

namespace oldMemory {

// A literal's bytes, embedded NULs included.
template <std::size_t length>
constexpr std::string_view text(const char (&literal)[length]) {
    return {literal, length - 1};
}

// An earlier program's data: environment, directory entries, messages,
// screen templates and typed commands. Line ends and NULs are kept as a
// program would have left them.
inline constexpr std::array<std::string_view, 14> fragments = {
    // The program's copy of the environment, with its own path behind it.
    text("PATH=C:\\DOS;C:\\TOOLS;C:\\BATCH;"
         "C:\\KESTREL\0PROMPT=$P$G\0TEMP=C:\\TEMP\0DIRCMD=/O:GN\0\0"
         "\x01\0C:\\KESTREL\\LEDGER.EXE\0"),
    text("Kestrel Ledger  Version 2.03\r\n"
         "Copyright (c) 1989-91 Halvard Byteworks Ltd.\r\n"),
    // A directory listing that went through a buffer.
    text(" Volume in drive C is WORKHORSE\r\n Directory of  C:\\KESTREL\r\n\r\n"),
    text("LEDGER   EXE     61344 11-04-90  10:02a\r\n"
         "LEDGER   OVL     28016 11-04-90  10:02a\r\n"),
    text("ACCOUNTS DAT     18432 05-27-91   4:37p\r\n"
         "README   TXT      2210 11-04-90  10:00a\r\n"),
    text("        4 file(s)     109991 bytes\r\n"
         "                   2490368 bytes free\r\n"),
    // Two raw directory entries: name, attribute, time, date, cluster, size.
    text("LEDGER  EXE\x20\0\0\0\0\0\0\0\0\0\0\x41\x51\x64\x16\x02\0\xA0\xEF\0\0"
         "ACCOUNTSDAT\x20\0\0\0\0\0\0\0\0\0\0\xA5\x94\xBB\x16\x11\0\0\x48\0\0"),
    // The bookkeeping program's messages.
    text("Not enough memory\0Cannot open overlay LEDGER.OVL\0"
         "Insert program disk in drive A:\0Printer not ready\0"),
    // A menu frame in box-drawing characters.
    text("\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB"
         "\xBA 1  Post entries \xBA\xBA 2  Print ledger \xBA"
         "\xBA 3  Year end     \xBA"
         "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC"),
    text("Account no.:\0Balance b/f:\0Total debits:\0Total credits:\0"),
    // Typed commands, as a command line editor keeps them.
    text("cd \\kestrel\0dir /w\0ledger /q\0copy accounts.dat a:\0"),
    text("ACCOUNTS.DAT\0ACCOUNTS.BAK\0LEDGER.CFG\0"),
    text("$1,204.50 DR\0$  310.00 CR\0$  894.50 DR\0"),
    text("Year end closing done.  Backup the data disk now!\r\n"),
};

}  // namespace oldMemory

// What the memory under the data segment held before the program was loaded:
// the leftovers of an earlier session on a made-up DOS machine, where someone
// ran a bookkeeping program. The image is fixed and built in, so every run
// shows the same old memory; it is never taken from the host, since whatever
// lies in it ends up flashing on the screen.
//
// The image is a cycle: a run of binary-looking filler, then the next of the
// fragments above, then filler again, around the fragments as often as the
// memory needs.
class OldMemoryImage {
public:
    // Fills the memory with the image, the first byte being offset 0 of the
    // segment.
    static constexpr void fill(std::span<std::uint8_t> memory) {
        Filler filler;
        std::size_t next = 0;
        std::size_t fragment = 0;
        while (next < memory.size()) {
            next = copyFiller(memory, next, filler);
            next = copyText(memory, next, oldMemory::fragments[fragment]);
            fragment = (fragment + 1) % oldMemory::fragments.size();
        }
    }

private:
    // A fixed 32-bit xorshift sequence shaping the bytes between fragments:
    // mostly zeros, some FFh, now and then any byte, as freed buffers and
    // stack frames look.
    class Filler {
    public:
        constexpr std::uint32_t next() {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 17;
            state_ ^= state_ << 5;
            return state_;
        }

        constexpr std::size_t runLength() { return 6 + next() % 27; }

        constexpr std::uint8_t byte() {
            const std::uint32_t bits = next();
            switch (bits % 8) {
                case 0:
                case 1:
                case 2: return 0x00;
                case 3: return 0xFF;
                default: return static_cast<std::uint8_t>(bits >> 8);
            }
        }

    private:
        std::uint32_t state_ = 0x1991'060Au;
    };

    // Raw pointers, not the span's checked access: the compiler builds the
    // image, and every checked access counts against its step limit.
    static constexpr std::size_t copyFiller(std::span<std::uint8_t> memory, std::size_t at,
                                            Filler& filler) {
        const std::size_t end = std::min(memory.size(), at + filler.runLength());
        std::uint8_t* const bytes = memory.data();
        for (; at < end; ++at) bytes[at] = filler.byte();
        return at;
    }

    static constexpr std::size_t copyText(std::span<std::uint8_t> memory, std::size_t at,
                                          std::string_view text) {
        const std::size_t count = std::min(text.size(), memory.size() - at);
        std::uint8_t* const bytes = memory.data() + at;
        const char* const characters = text.data();
        for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(characters[i]);
        return at + count;
    }
};

}  // namespace tmorph
