/*
 * Checks the UTF-8 bytes that utf8Of gives for a single code point. Each table row becomes one
 * test, which compares the result with bytes written out by hand. A surrogate or a value past
 * 0x10FFFF must come out as EF BF BD, the encoding of the replacement character U+FFFD.
 */
#include "console/terminal/GlyphEncoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "testkit/CaseName.h"

namespace tmorph {
namespace {

struct CodePointCase {
    const char* name;
    char32_t codePoint;
    // A view made from a plain literal ends at the first zero byte, so the row for code point 0
    // must pass its length of 1.
    std::string_view bytes;

    // GoogleTest prints a parameter through this, so a failure shows the row's name.
    friend std::ostream& operator<<(std::ostream& out, const CodePointCase& c) {
        return out << c.name;
    }
};

class Utf8Of : public ::testing::TestWithParam<CodePointCase> {};

TEST_P(Utf8Of, GivesTheBytesOfEveryLength) {
    EXPECT_EQ(utf8Of(GetParam().codePoint), GetParam().bytes);
}

// Each length's first and last code point, and what UTF-8 cannot carry.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Utf8Of,
    ::testing::Values(CodePointCase{"Nul", 0x0, std::string_view("\0", 1)},
                      CodePointCase{"Last1Byte", 0x7F, "\x7f"},
                      CodePointCase{"First2Bytes", 0x80, "\xc2\x80"},
                      CodePointCase{"Last2Bytes", 0x7FF, "\xdf\xbf"},
                      CodePointCase{"First3Bytes", 0x800, "\xe0\xa0\x80"},
                      CodePointCase{"Peseta", 0x20A7, "\xe2\x82\xa7"},
                      CodePointCase{"Last3Bytes", 0xFFFF, "\xef\xbf\xbf"},
                      CodePointCase{"First4Bytes", 0x10000, "\xf0\x90\x80\x80"},
                      CodePointCase{"Smile", 0x1F600, "\xf0\x9f\x98\x80"},
                      CodePointCase{"LastCodePoint", 0x10FFFF, "\xf4\x8f\xbf\xbf"},
                      CodePointCase{"Surrogate", 0xD800, "\xef\xbf\xbd"},
                      CodePointCase{"PastUnicode", 0x110000, "\xef\xbf\xbd"}),
    testkit::CaseName());

}  // namespace
}  // namespace tmorph
