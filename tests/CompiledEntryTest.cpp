// Compiled terminfo entries checked before the terminal library reads them:
// what tic writes is sound, every cut and every damage the library would
// trust is found, and an entry held in TERMINFO itself is checked like a
// file.

#include "console/terminal/CompiledEntry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>

#include "console/terminal/TerminalCapabilities.h"
#include "console/terminal/TerminfoEntryFile.h"
#include "testkit/CaseName.h"
#include "testkit/CompiledEntryLayout.h"
#include "testkit/CompiledTerminfo.h"
#include "testkit/TemporaryDirectory.h"

namespace tmorph {
namespace {

using testkit::CompiledEntryLayout;
using testkit::CompiledTerminfo;
using Content = CompiledEntry::Content;

// xterm-256color, with the extended capabilities (AX, XT, ...) it carries.
constexpr const char* richType =
    "tmorph-rich|xterm with its extended capabilities, use=xterm-256color,\n";

// Views the string's bytes in place as unsigned char, so nothing is copied and the string has to
// outlive the call. Callers pass whole, cut or altered entries and compare the Content that comes
// back.
Content checked(const std::string& entry) {
    return CompiledEntry::check(
        std::span(reinterpret_cast<const unsigned char*>(entry.data()), entry.size()));
}

// Compiles the source and returns the bytes of the entry file for the given type, which has to be
// one of the names the source defines. An empty read throws: an empty entry counts as damaged, as
// the cut at 0 below shows, so a failed compile could otherwise pass for a finding.
std::string compiled(const std::string& source, const std::string& type) {
    const CompiledTerminfo database(source);
    std::string entry = testkit::TemporaryDirectory::read(database.entryFile(type));
    if (entry.empty()) throw std::runtime_error("tic wrote no entry for " + type);
    return entry;
}

// One terminfo source with the type to look up in it and the Content expected for the compiled
// entry. The type must match a name in the source, or compiled() finds no file to read.
struct SoundCase {
    const char* name;
    const char* source;
    const char* type;
    Content content;

    // GoogleTest prints a parameter through this operator; without it a failure would show the raw
    // bytes of the struct.
    friend std::ostream& operator<<(std::ostream& out, const SoundCase& c) { return out << c.name; }
};

class WhatTicWrites : public ::testing::TestWithParam<SoundCase> {};

TEST_P(WhatTicWrites, IsTakenForWhatItIs) {
    EXPECT_EQ(checked(compiled(GetParam().source, GetParam().type)), GetParam().content);
}

// The sources differ in what tic has to write for them. colors#16777216 is 2^24 and does not fit a
// signed 16-bit number, whose largest value is 32767, so that entry needs the wider number format.
// The flags hc and gn make an entry that is well formed and yet must be reported as hardcopy or
// generic instead of sound.
INSTANTIATE_TEST_SUITE_P(
    Entries, WhatTicWrites,
    ::testing::Values(
        SoundCase{"WithExtendedCapabilities", richType, "tmorph-rich", Content::sound},
        SoundCase{"WithoutExtendedCapabilities",
                  "tmorph-plain|no extended capability, cols#80, lines#24,"
                  " cup=\\E[%i%p1%d;%p2%dH, csr=\\E[%i%p1%d;%p2%dr,\n",
                  "tmorph-plain", Content::sound},
        SoundCase{"WithNumbersOf32Bits",
                  "tmorph-wide|16 million colours, colors#16777216,"
                  " use=xterm-256color,\n",
                  "tmorph-wide", Content::sound},
        SoundCase{"Hardcopy", "tmorph-paper|prints on paper, hc, cr=\\r, cols#80,\n",
                  "tmorph-paper", Content::hardcopy},
        SoundCase{"Generic", "tmorph-generic|no terminal in particular, gn, cr=\\r, cols#80,\n",
                  "tmorph-generic", Content::generic}),
    testkit::CaseName());

// Only where a part ends may an entry end: after its standard string table,
// or the pad byte after it; a cut anywhere else is damaged.
TEST(CompiledEntries, EveryCutElsewhereIsDamaged) {
    const std::string entry = compiled(richType, "tmorph-rich");
    const CompiledEntryLayout layout = CompiledEntryLayout::of(entry);
    // An extended offset of 0 stands for no extended part. Going on with it would make the loop
    // skip the cut at length 0 and leave no cut inside an extended part to try.
    ASSERT_NE(layout.extended, 0u) << "the entry has no extended part to cut";
    // Starts with the empty entry and stops one byte short of the whole one, which is sound and so
    // has no place here.
    for (std::size_t length = 0; length < entry.size(); ++length) {
        // The two lengths are the same when the string table has an even size. With an odd size
        // they are one apart: a table ending at 1501 is followed by a pad byte, and the extended
        // part starts at 1502.
        if (length == layout.standardEnd || length == layout.extended) continue;
        EXPECT_EQ(checked(entry.substr(0, length)), Content::damaged) << "cut at " << length;
    }
}

// The first string offset that points into the table, and the first of the
// extended names.
std::size_t firstUsedOffset(const std::string& entry, std::size_t offsets, int count) {
    // Walks the two-byte offsets and skips the negative ones, which mark absent or cancelled
    // strings. The result is the position of the offset within the entry, not its value, because
    // the damage cases overwrite the number there: with offsets at 400, the fourth one used first
    // gives 406.
    for (int i = 0; i < count; ++i) {
        const std::size_t at = offsets + 2 * static_cast<std::size_t>(i);
        if (CompiledEntryLayout::number(entry, at) >= 0) return at;
    }
    // Throwing keeps a case from passing on an entry in which it found nothing to damage.
    throw std::runtime_error("no string in the entry");
}

// The offsets of the extended names follow directly on those of the extended strings, two bytes
// each. With offsets at 2000 and 60 strings, the first name's offset is at 2120.
std::size_t firstExtendedName(const CompiledEntryLayout& layout) {
    return layout.extendedOffsets + 2 * static_cast<std::size_t>(layout.extendedStrings);
}

struct DamageCase {
    const char* name;
    // Changes the entry in place and may change its length. The layout it gets describes the entry
    // as it was before the damage.
    std::function<void(std::string&, const CompiledEntryLayout&)> damage;

    friend std::ostream& operator<<(std::ostream& out, const DamageCase& c) {
        return out << c.name;
    }
};

class Damage : public ::testing::TestWithParam<DamageCase> {};

// The layout is taken while the entry is still whole, since positions worked out from damaged
// counts could be wrong. Each case gets an entry compiled afresh, so no damage carries over to the
// next.
TEST_P(Damage, IsFoundBeforeTheLibraryReadsIt) {
    std::string entry = compiled(richType, "tmorph-rich");
    const CompiledEntryLayout layout = CompiledEntryLayout::of(entry);
    // Without an extended part, a case that writes at layout.extended would write at 0, over the
    // magic number, and pass for the wrong reason.
    ASSERT_NE(layout.extended, 0u);
    GetParam().damage(entry, layout);
    EXPECT_EQ(checked(entry), Content::damaged);
}

using Layout = CompiledEntryLayout;

INSTANTIATE_TEST_SUITE_P(Entries, Damage,
                         ::testing::Values(DamageCase{"WrongMagicNumber",
                                                      [](std::string& e, const Layout&) {
                                                          // The low byte of the magic number is 0x1a for
                                                          // 16-bit numbers and 0x1e for 32-bit ones, so 0x1b
                                                          // matches neither.
                                                          e[0] = 0x1b;
                                                      }},
                                           DamageCase{"NegativeSize",
                                                      [](std::string& e, const Layout&) {
                                                          Layout::setNumber(e, 6, -1);
                                                      }},
                                           DamageCase{"MoreFlagsThanTheLibraryKnows",
                                                      [](std::string& e, const Layout&) {
                                                          // The header is a row of two-byte numbers, with the
                                                          // count of flags at 4, of numbers at 6 and of
                                                          // strings at 8. The library knows 44 flags and 414
                                                          // strings, so 45 here and 415 below are each the
                                                          // first count too many.
                                                          Layout::setNumber(e, 4, 45);
                                                      }},
                                           DamageCase{"MoreStringsThanTheLibraryKnows",
                                                      [](std::string& e, const Layout&) {
                                                          Layout::setNumber(e, 8, 415);
                                                      }},
                                           DamageCase{"NamesEmpty",
                                                      [](std::string& e, const Layout& l) {
                                                          e[l.names] = '\0';
                                                      }},
                                           DamageCase{"NamesUnended",
                                                      [](std::string& e, const Layout& l) {
                                                          // The byte just before the flags is the last of the
                                                          // names, where their closing NUL belongs.
                                                          e[l.flags - 1] = 'x';
                                                      }},
                                           DamageCase{"FlagNeitherSetNorUnset",
                                                      [](std::string& e, const Layout& l) {
                                                          e[l.flags + 1] = 5;
                                                      }},
                                           DamageCase{"OffsetAtTheTableEnd",
                                                      [](std::string& e, const Layout& l) {
                                                          // Offsets count from the start of the table, so the
                                                          // last usable one is tableSize - 1 and tableSize
                                                          // itself is the first outside.
                                                          Layout::setNumber(
                                                              e,
                                                              firstUsedOffset(e, l.offsets,
                                                                              l.stringCount),
                                                              l.tableSize);
                                                      }},
                                           DamageCase{"OffsetBelowTheCancelled",
                                                      [](std::string& e, const Layout& l) {
                                                          // -1 marks an absent string and -2 a cancelled one;
                                                          // -3 is the first negative value without a meaning.
                                                          Layout::setNumber(
                                                              e,
                                                              firstUsedOffset(e, l.offsets,
                                                                              l.stringCount),
                                                              -3);
                                                      }},
                                           DamageCase{"LastStringUnended",
                                                      [](std::string& e, const Layout& l) {
                                                          e[l.standardEnd - 1] = 'x';
                                                      }},
                                           DamageCase{"LongerThanTheLibraryReads",
                                                      [](std::string& e, const Layout&) {
                                                          // The added bytes are NULs, and the length ends up
                                                          // one past the longest entry allowed.
                                                          e.resize(CompiledEntry::longest + 1);
                                                      }},
                                           DamageCase{
                                               "ByteLeftOver",
                                               [](std::string& e, const Layout&) { e += 'x'; }},
                                           DamageCase{"ExtendedCountNegative",
                                                      [](std::string& e, const Layout& l) {
                                                          Layout::setNumber(e, l.extended, -1);
                                                      }},
                                           DamageCase{
                                               "ExtendedTableLargerThanTheFile",
                                               [](std::string& e, const Layout& l) {
                                                   // The table size is the last of the five two-byte
                                                   // numbers that open the extended part, hence the 8.
                                                   // Two more than the true size claims bytes beyond
                                                   // the end of the entry.
                                                   Layout::setNumber(e, l.extended + 8,
                                                                     l.extendedTableSize + 2);
                                               }},
                                           DamageCase{"ExtendedStringOffsetPastItsTable",
                                                      [](std::string& e, const Layout& l) {
                                                          Layout::setNumber(
                                                              e,
                                                              firstUsedOffset(e, l.extendedOffsets,
                                                                              l.extendedStrings),
                                                              l.extendedTableSize);
                                                      }},
                                           // Inside the table as a string's offset would be, but
                                           // the names count from the end of the strings: the
                                           // library would read past its copy of the table.
                                           DamageCase{
                                               "ExtendedNamePastItsTable",
                                               [](std::string& e, const Layout& l) {
                                                   // Suppose the table has 900 bytes and the strings
                                                   // take the first 700. Offset 899 would still be
                                                   // inside for a string, but for a name it means 700 +
                                                   // 899 = 1599, far past the end.
                                                   Layout::setNumber(e, firstExtendedName(l),
                                                                     l.extendedTableSize - 1);
                                               }},
                                           DamageCase{"ExtendedNameAbsent",
                                                      [](std::string& e, const Layout& l) {
                                                          // A string may be absent, but a name may not: the
                                                          // capability it belongs to would have nothing to be
                                                          // called by.
                                                          Layout::setNumber(e, firstExtendedName(l),
                                                                            -1);
                                                      }},
                                           // The first name's offset at the NUL that ends it: an
                                           // empty name.
                                           DamageCase{
                                               "ExtendedNameEmpty",
                                               [](std::string& e, const Layout& l) {
                                                   const std::size_t first = firstExtendedName(l);
                                                   // The next name's offset, two bytes further on, is
                                                   // where the first name's NUL ends. For the names AX
                                                   // and XT the offsets are 0 and 3, and 3 - 1 = 2 is
                                                   // the NUL after AX.
                                                   Layout::setNumber(
                                                       e, first, Layout::number(e, first + 2) - 1);
                                               }}),
                         testkit::CaseName());

// The extended part starts on an even offset: after a string table of odd
// size comes a pad byte first.
TEST(CompiledEntries, ExtendedPartAfterAnOddStringTableIsFoundBehindItsPadByte) {
    std::optional<std::string> odd;
    // The second value of cr is one character longer, which is meant to turn an even table size
    // into an odd one. The assertion after the loop catches the case that neither came out odd.
    for (const char* cr : {"\\r", "\\r\\r"}) {
        std::string entry =
            compiled(std::string("tmorph-odd|odd table, cr=") + cr + ", use=xterm-256color,\n",
                     "tmorph-odd");
        if (CompiledEntryLayout::of(entry).tableSize % 2 != 0) odd = entry;
    }
    ASSERT_TRUE(odd) << "neither entry has a string table of odd size";
    ASSERT_NE(CompiledEntryLayout::of(*odd).extended, 0u);
    EXPECT_EQ(checked(*odd), Content::sound);
}

// TERMINFO (like any part of TERMINFO_DIRS) may hold an entry itself, which
// the library reads before it looks at anything else.
class HeldEntries : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so a value left behind would steer the lookups
    // of later tests. TearDown also runs after a failed assertion.
    void TearDown() override {
        (void)unsetenv("TERMINFO");       // a valid name: it cannot fail
        (void)unsetenv("TERMINFO_DIRS");  // a valid name: it cannot fail
    }

    static std::string hex(const std::string& bytes) {
        static constexpr char digits[] = "0123456789abcdef";
        std::string text = "hex:";
        for (const char c : bytes) {
            // The cast comes first because char may be signed: a byte from 0x80 up would otherwise
            // give a negative index. Byte 0x1a becomes 1a, high digit first.
            text += digits[static_cast<unsigned char>(c) >> 4];
            text += digits[static_cast<unsigned char>(c) & 0x0f];
        }
        return text;
    }

    // Packs three bytes into 24 bits and writes them as four digits of six bits. A short last
    // group is filled with zero bits: the single byte 0x1a gives the group 0x1a0000, whose first
    // digits are 6 and 32, so the text is Gg==.
    static std::string base64(const std::string& bytes) {
        static constexpr char digits[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        std::string text = "b64:";
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            unsigned group = 0;
            for (std::size_t j = 0; j < 3; ++j) {
                group = group * 256 +
                        (i + j < bytes.size() ? static_cast<unsigned char>(bytes[i + j]) : 0u);
            }
            // One byte left needs two digits, two need three and a full group four; the remaining
            // places take the = sign.
            const std::size_t digitsUsed = std::min<std::size_t>(bytes.size() - i, 3) + 1;
            for (std::size_t j = 0; j < 4; ++j) {
                text += j < digitsUsed ? digits[(group >> (18 - 6 * j)) & 63] : '=';
            }
        }
        return text;
    }

    // An empty result means that no entry was found, which differs from every Content, so the
    // comparisons in the tests fail then too. The error number from read() is dropped.
    static std::optional<TerminfoEntryFile::Content> contentFoundFor(const std::string& type) {
        const std::optional<TerminfoEntryFile> entry = TerminfoEntryFile::find(type);
        if (!entry) return std::nullopt;
        int error = 0;
        return entry->read(error);
    }
};

TEST_F(HeldEntries, AreCheckedAsFilesAre) {
    const std::string entry = compiled(richType, "tmorph-rich");
    std::string cut = entry.substr(0, entry.size() / 2);
    for (const auto& encode : {hex, base64}) {
        (void)setenv("TERMINFO", encode(entry).c_str(), 1);  // a valid name
        EXPECT_EQ(contentFoundFor("tmorph-rich"), TerminfoEntryFile::Content::sound);
        // Read before the library knows whose it is.
        (void)setenv("TERMINFO", encode(cut).c_str(), 1);  // a valid name
        EXPECT_EQ(contentFoundFor("xterm-256color"), TerminfoEntryFile::Content::damaged);
    }
    (void)setenv("TERMINFO", "hex:4", 1);  // a valid name
    // A single hex digit is half a byte, so the text cannot be decoded.
    EXPECT_EQ(contentFoundFor("xterm-256color"), TerminfoEntryFile::Content::damaged);
    (void)setenv("TERMINFO", "b64:A=A=", 1);  // a valid name
    // Here a digit follows a = sign, though padding may stand only at the end.
    EXPECT_EQ(contentFoundFor("xterm-256color"), TerminfoEntryFile::Content::damaged);
}

TEST_F(HeldEntries, OfAnotherTypeLeaveTheSearchToGoOn) {
    // The held entry is sound but names another type, and it comes first in TERMINFO_DIRS. The
    // path compared at the end shows that the lookup went past it to the directory behind.
    const std::string held = hex(compiled(richType, "tmorph-rich"));
    const CompiledTerminfo database("tmorph-other|another type, use=xterm-256color,\n");
    // a valid name: only memory could fail it
    (void)setenv("TERMINFO_DIRS", (held + ":" + database.directory()).c_str(), 1);
    const std::optional<TerminfoEntryFile> found = TerminfoEntryFile::find("tmorph-other");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path(), database.entryFile("tmorph-other"));
}

TEST(CompiledEntries, NamesAreTheNamesBeforeTheDescription) {
    const std::string entry =
        compiled("tmorph-one|tmorph-two|the description, cr=\\r, cols#80,\n", "tmorph-one");
    const auto names = [&entry](const char* type) {
        return CompiledEntry::names(
            std::span(reinterpret_cast<const unsigned char*>(entry.data()), entry.size()), type);
    };
    EXPECT_TRUE(names("tmorph-one"));
    EXPECT_TRUE(names("tmorph-two"));
    // A name has to match in full: the beginning of one is not enough, and neither are two names
    // with the bar between them.
    EXPECT_FALSE(names("tmorph"));
    EXPECT_FALSE(names("tmorph-one|tmorph-two"));
}

}  // namespace
}  // namespace tmorph
