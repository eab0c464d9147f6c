// The delay marks of capability strings as an entry may write them: the
// forms tputs knows, numbers too long to hold, and text that only looks
// like a mark, which goes out as it is.

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

#include "console/terminal/PaddingDelay.h"
#include "testkit/CaseName.h"

namespace tmorph {
namespace {

// One string and the reading expected of it. In a row where mark is false the remaining three
// fields are filled with 0, false and 0, and the test returns before it looks at them.
struct MarkCase {
    const char* name;
    std::string text;
    // Where the text begins with no mark: the rest is ignored.
    bool mark;
    // The delay in tenths of a millisecond: "$<2.5>" gives 25. Digits after the first decimal are
    // cut off, not rounded, so "$<2.57>" gives 25 as well.
    int tenths;
    // True once a '/' stands among the suffixes, in whatever order or number; a '*' alone leaves
    // it false.
    bool mandatory;
    // Characters from the '$' through the closing '>', so "$<5>rest" has length 4 and the text
    // after the mark is not counted.
    std::size_t length;

    // Lets GoogleTest name the case in its messages instead of dumping the struct's bytes.
    friend std::ostream& operator<<(std::ostream& out, const MarkCase& c) { return out << c.name; }
};

class Marks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(Marks, AreReadToTheirEndOrNotAtAll) {
    const MarkCase& c = GetParam();
    const std::optional<PaddingDelay> delay = PaddingDelay::at(c.text);
    // Has to be an ASSERT: if a mark was expected and none came back, the test ends here, before
    // the empty optional is dereferenced below.
    ASSERT_EQ(delay.has_value(), c.mark);
    if (!c.mark) return;
    EXPECT_EQ(delay->tenths, c.tenths);
    EXPECT_EQ(delay->mandatory, c.mandatory);
    EXPECT_EQ(delay->length, c.length);
}

// Taken from PaddingDelay itself, so the two clamped rows follow a change of the limit.
// JustBelowTheClamp spells out its 9'999'990, so a limit lower than that fails there.
constexpr int longest = PaddingDelay::longestTenths;

// The rows that are marks come first, then those that are not. LeadingZeros shows that clamping
// goes by value and not by digit count: 22 digits still read as 7 ms, 70 tenths.
INSTANTIATE_TEST_SUITE_P(
    Forms, Marks,
    ::testing::Values(MarkCase{"Milliseconds", "$<5>rest", true, 50, false, 4},
                      MarkCase{"Tenths", "$<2.5>", true, 25, false, 6},
                      MarkCase{"TenthsAloneAfterThePoint", "$<.5>", true, 5, false, 5},
                      MarkCase{"FinerDigitsDropped", "$<2.57>", true, 25, false, 7},
                      MarkCase{"PointWithoutTenths", "$<3.>", true, 30, false, 5},
                      MarkCase{"PerLine", "$<5*>", true, 50, false, 5},
                      MarkCase{"Mandatory", "$<5/>", true, 50, true, 5},
                      MarkCase{"PerLineAndMandatory", "$<5*/>", true, 50, true, 6},
                      MarkCase{"MandatoryAndPerLine", "$<1/*>", true, 10, true, 6},
                      MarkCase{"MandatoryTwice", "$<2//>", true, 20, true, 6},
                      MarkCase{"SuffixesMany", "$<2*/*/**//>", true, 20, true, 12},
                      MarkCase{"Zero", "$<0>", true, 0, false, 4},
                      MarkCase{"TenDigitsClamped", "$<9999999999>", true, longest, false, 13},
                      MarkCase{"ElevenDigitsAndTenthsClamped", "$<99999999999.5/>", true, longest,
                               true, 17},
                      MarkCase{"JustBelowTheClamp", "$<999999>", true, 9'999'990, false, 9},
                      MarkCase{"LeadingZeros", "$<0000000000000000000007>", true, 70, false, 25},
                      MarkCase{"NoDigits", "$<>", false, 0, false, 0},
                      MarkCase{"PointAlone", "$<.>", false, 0, false, 0},
                      MarkCase{"SuffixAlone", "$<*>", false, 0, false, 0},
                      MarkCase{"Unended", "$<5", false, 0, false, 0},
                      MarkCase{"UnendedSuffix", "$<5/", false, 0, false, 0},
                      MarkCase{"LetterInside", "$<5x>", false, 0, false, 0},
                      MarkCase{"TwoPoints", "$<5.5.5>", false, 0, false, 0},
                      MarkCase{"SuffixBeforeDigits", "$</5>", false, 0, false, 0},
                      MarkCase{"Blank", "$< 5>", false, 0, false, 0},
                      MarkCase{"DollarAlone", "$5>", false, 0, false, 0},
                      MarkCase{"EndsAfterTheDollar", "$", false, 0, false, 0},
                      MarkCase{"EndsAfterTheBracket", "$<", false, 0, false, 0}),
    testkit::CaseName());

}  // namespace
}  // namespace tmorph
