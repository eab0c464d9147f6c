// Text from the environment as a message shows it: control characters and
// bytes beyond ASCII escaped, long texts cut.

#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "console/terminal/PrintableText.h"
#include "testkit/CaseName.h"

namespace tmorph {
namespace {

// One row of the table: `text` and `longest` go in, `shown` must come out exactly.
struct PrintableCase {
    const char* name;
    // A std::string, not a char pointer, so that a NUL inside survives: NulInside passes its
    // length, 3, and expects "a\x00b".
    std::string text;
    // Counts characters before escaping, the dots left out: with 5, "abcd", ESC and "[0m" become
    // "abcd\e...", while a text of exactly 5 gets no dots.
    std::size_t longest;
    std::string shown;

    // GoogleTest prints a failing case through this; the name alone keeps raw control characters
    // out of the report.
    friend std::ostream& operator<<(std::ostream& out, const PrintableCase& c) {
        return out << c.name;
    }
};

class Printable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, ShowsTheTextEscapedAndCut) {
    const PrintableCase& c = GetParam();
    EXPECT_EQ(PrintableText::of(c.text, c.longest), c.shown);
}

// The literal with \x9b is split because a hex escape would swallow the 2 after it. A backslash
// passes unescaped, so a shown "\e" may be ESC or two plain characters.
INSTANTIATE_TEST_SUITE_P(
    Texts, Printable,
    ::testing::Values(PrintableCase{"PlainAsItIs", "xterm-256color", 64, "xterm-256color"},
                      PrintableCase{"ColourAndBell", "\x1b[31mred\a", 64, "\\e[31mred\\a"},
                      PrintableCase{"LineEndsAndTab", "a\r\nb\t", 64, "a\\r\\nb\\t"},
                      PrintableCase{"DeleteAndEightBitControl",
                                    "\x7f\x9b"
                                    "2J",
                                    64, "\\x7f\\x9b2J"},
                      PrintableCase{"NulInside", std::string("a\0b", 3), 64, "a\\x00b"},
                      PrintableCase{"BackslashStays", "a\\eb", 64, "a\\eb"},
                      PrintableCase{"CutAtTheLimit", "abcdefgh", 5, "abcde..."},
                      PrintableCase{"CutBeforeEscaping", "abcd\x1b[0m", 5, "abcd\\e..."},
                      PrintableCase{"JustAtTheLimit", "abcde", 5, "abcde"}),
    testkit::CaseName{});

}  // namespace
}  // namespace tmorph
