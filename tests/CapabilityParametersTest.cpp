// Which capability strings may be expanded with the numbers the program
// gives them: every %-code as tiparm reads it, and each kind of string that
// would make it read what was never passed or write megabytes.

#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "console/terminal/CapabilityParameters.h"
#include "testkit/CaseName.h"

namespace tmorph {
namespace {

struct ParameterCase {
    const char* name;
    std::string capability;
    // How many numbers go with the string, counted from %p1: with 2 given, %p2 is the last push
    // that fits and %p3 is refused.
    int given;
    // The expected verdict on the pair: the same string may fit with two numbers and not with one.
    bool fits;

    friend std::ostream& operator<<(std::ostream& out, const ParameterCase& c) {
        return out << c.name;
    }
};

class Parameters : public ::testing::TestWithParam<ParameterCase> {};

// Compares the verdict alone and never calls tiparm itself, so a string that would read too far or
// write too much can stand in the list as plain data.
TEST_P(Parameters, FitOnlyWhereEveryOneIsAGivenNumber) {
    const ParameterCase& c = GetParam();
    EXPECT_EQ(CapabilityParameters::fit(c.capability, c.given), c.fits)
        << c.capability << " with " << c.given;
}

// Several cases come in pairs around a limit: a field width of 99 fits and 100 does not. Where no
// %p appears, the conversions themselves are counted, so two %d fit two given numbers and a third
// does not. In "%{10x%p3%d" the x ends the constant; a scan that looked for the closing brace
// instead would miss %p3, which lies beyond the two given. "%9p3" likewise still counts as a push
// of the third parameter. Strings cut off inside a code fit with 0 given, as they ask for no
// parameter.
INSTANTIATE_TEST_SUITE_P(
    Strings, Parameters,
    ::testing::Values(
        ParameterCase{"NoParameters", "\x1b[?25l", 0, true},
        ParameterCase{"PercentSign", "100%%", 0, true},
        ParameterCase{"CursorAddress", "\x1b[%i%p1%d;%p2%dH", 2, true},
        ParameterCase{"ColourWithConditions",
                      "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 1, true},
        ParameterCase{"ConstantsAndVariables", "%p1%PA%gA%{10}%*%'0'%+%c%ga%d", 1, true},
        ParameterCase{"FieldOfThree", "\x1b[%p1%03d;%p2%:-3dH", 2, true},
        ParameterCase{"FieldOfNinetyNine", "%p1%99d", 1, true},
        ParameterCase{"FieldOfAHundred", "%p1%100d", 1, false},
        ParameterCase{"FieldOfTenThousand", "\x1b[%p1%9999d;%p2%dH", 2, false},
        ParameterCase{"PrecisionOfThousands", "%p1%.5000d", 1, false},
        ParameterCase{"StringParameter", "\x1b[%p1%s;%p2%dH", 2, false},
        ParameterCase{"FormattedString", "%p1%:-10s", 1, false},
        ParameterCase{"StringLength", "\x1b[%p1%l%dG", 1, false},
        ParameterCase{"StringWithoutPush", "\x1b[%s", 1, false},
        ParameterCase{"ParameterBeyondTheGiven", "\x1b[%p1%d;%p3%dH", 2, false},
        ParameterCase{"SecondOfOne", "\x1b[%p2%dG", 1, false},
        ParameterCase{"ParameterZero", "%p0%d", 1, false},
        ParameterCase{"ParameterNine", "%p9%d", 2, false},
        ParameterCase{"PushWithoutIndex", "%p", 1, false},
        ParameterCase{"ParameterInAStringWithoutParameters", "\x1b[?%p1%dl", 0, false},
        ParameterCase{"ConversionsWithoutPushes", "\x1b[%i%d;%dH", 2, true},
        ParameterCase{"MoreConversionsThanGiven", "\x1b[%d;%d;%dH", 2, false},
        ParameterCase{"ConversionInAStringWithoutParameters", "\x1b[%dm", 0, false},
        ParameterCase{"FormatBeforeAPush", "%9p3%d", 2, false},
        ParameterCase{"FormatBeforeALength", "%p1%1l%d", 1, false},
        ParameterCase{"MinusWithoutColonIsSubtraction", "%p1%{1}%-%d", 1, true},
        ParameterCase{"TwoPointsInAFormat", "%p1%1.2.3d", 1, false},
        ParameterCase{"ConstantEndedByAnyByte", "%{10x%p3%d", 2, false},
        ParameterCase{"PercentAtTheEnd", "\x1b[%", 0, true},
        ParameterCase{"UnendedConstant", "%{12", 0, true},
        ParameterCase{"UnendedCharacter", "%'", 0, true}),
    testkit::CaseName());

}  // namespace
}  // namespace tmorph
