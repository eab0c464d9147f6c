/*
 * Checks three numeric steps: rounding a double down to a whole number, rounding one to a 16-bit
 * integer, and turning a code into a one-byte string. Tables of values drive one parameterised
 * test per step. The two steps that can refuse their input run inside a lambda, whose raised error
 * comes back as a plain number, so one comparison covers both outcomes. A separate test changes
 * the floating-point rounding mode around the integer step and restores it before checking.
 */
#include "console/machine/NumberSteps.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "console/machine/RunTimeError.h"
#include "testkit/RaisedError.h"

namespace tmorph {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The number of the run-time error the step raised, or nothing.
template <typename Step>
std::optional<std::uint16_t> errorRaisedBy(Step&& step) {
    // The qualification matters: unqualified, the name would find this template again and recurse.
    const std::optional<RunTimeError> error = testkit::errorRaisedBy(std::forward<Step>(step));
    if (!error) return std::nullopt;
    return error->number();
}

struct RoundDownCase {
    double value;
    double expected;

    // GoogleTest prints a failing parameter through this operator. Seventeen significant digits
    // tell any two doubles apart; at the default six, 12.999999523162842 would read as 13.
    friend std::ostream& operator<<(std::ostream& out, const RoundDownCase& c) {
        return out << std::setprecision(17) << c.value;
    }
};

class NumberStepsRoundDown : public testing::TestWithParam<RoundDownCase> {};

// The floor, not the truncation: a negative value with a fraction goes to the
// next lower whole number. And the argument's full precision counts: as a
// Single, 0.99999999 would already be 1.
TEST_P(NumberStepsRoundDown, TakesTheLargestWholeNumberNotAbove) {
    const RoundDownCase& c = GetParam();
    EXPECT_EQ(roundDown(c.value), c.expected) << "value " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Values, NumberStepsRoundDown,
    testing::Values(RoundDownCase{2.75, 2}, RoundDownCase{-2.75, -3}, RoundDownCase{-0.5, -1},
                    RoundDownCase{-1e-300, -1}, RoundDownCase{-2.0, -2}, RoundDownCase{-2.5, -3},
                    RoundDownCase{0.99999999, 0}, RoundDownCase{-0.99999999, -1},
                    RoundDownCase{12.999999523162842, 12}, RoundDownCase{0.0, 0},
                    RoundDownCase{-4503599627370495.5, -4503599627370496.0},
                    RoundDownCase{4503599627370495.5, 4503599627370495.0},
                    RoundDownCase{-1e300, -1e300}));

struct RoundToIntegerCase {
    double value;
    // Rows that expect an error put 0 here, and the test doesn't read it.
    std::int16_t expected;  // when no error
    std::uint16_t error;    // 0: none
};

class NumberStepsRoundToInteger : public testing::TestWithParam<RoundToIntegerCase> {};

TEST_P(NumberStepsRoundToInteger, RoundsTiesToEvenAndRefusesWhatDoesNotFit) {
    const RoundToIntegerCase& c = GetParam();
    std::int16_t result = 0;
    const auto error = errorRaisedBy([&] { result = roundToInteger(c.value); });
    if (c.error == 0) {
        EXPECT_EQ(error, std::nullopt);
        EXPECT_EQ(result, c.expected);
    } else {
        // An empty optional equals no number, so a step that returns normally where an error is
        // due fails here too.
        EXPECT_EQ(error, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, NumberStepsRoundToInteger,
    testing::Values(RoundToIntegerCase{2.5, 2, 0}, RoundToIntegerCase{3.5, 4, 0},
                    RoundToIntegerCase{-2.5, -2, 0}, RoundToIntegerCase{-3.5, -4, 0},
                    RoundToIntegerCase{0.5, 0, 0}, RoundToIntegerCase{1.5, 2, 0},
                    RoundToIntegerCase{-0.5, 0, 0}, RoundToIntegerCase{2.4999999, 2, 0},
                    RoundToIntegerCase{2.5000001, 3, 0}, RoundToIntegerCase{164.0, 164, 0},
                    RoundToIntegerCase{32767.4, 32767, 0},
                    RoundToIntegerCase{32767.5, 0, RunTimeError::overflow},
                    RoundToIntegerCase{32768.0, 0, RunTimeError::overflow},
                    RoundToIntegerCase{-32768.5, -32768, 0},
                    RoundToIntegerCase{-32768.6, 0, RunTimeError::overflow},
                    RoundToIntegerCase{-32769.5, 0, RunTimeError::overflow},
                    RoundToIntegerCase{1e10, 0, RunTimeError::overflow},
                    RoundToIntegerCase{infinity, 0, RunTimeError::overflow},
                    RoundToIntegerCase{-infinity, 0, RunTimeError::overflow},
                    RoundToIntegerCase{notANumber, 0, RunTimeError::overflow}));

// The process's rounding mode must not leak into the step.
TEST(NumberSteps, RoundToIntegerIgnoresTheRoundingMode) {
    const int saved = std::fegetround();
    // A step that followed the current mode would turn 2.5 into 3 here, and 2.6 into 2 under
    // FE_TOWARDZERO.
    std::fesetround(FE_UPWARD);
    const std::int16_t tie = roundToInteger(2.5);
    const std::int16_t below = roundToInteger(-2.4);
    std::fesetround(FE_TOWARDZERO);
    const std::int16_t above = roundToInteger(2.6);
    // Restored before the expectations, so that neither they nor later tests run in a changed
    // mode.
    std::fesetround(saved);
    EXPECT_EQ(tie, 2);
    EXPECT_EQ(below, -2);
    EXPECT_EQ(above, 3);
}

struct CharacterCase {
    std::int16_t code;
    std::uint16_t error;  // 0: none
};

class NumberStepsCharacterFromCode : public testing::TestWithParam<CharacterCase> {};

TEST_P(NumberStepsCharacterFromCode, GivesOneByteOrRefusesTheCode) {
    const CharacterCase& c = GetParam();
    std::string result;
    const auto error = errorRaisedBy([&] { result = characterFromCode(c.code); });
    if (c.error == 0) {
        EXPECT_EQ(error, std::nullopt);
        // Fatal, because the next line reads the first byte.
        ASSERT_EQ(result.size(), 1u);
        // Where char is signed, byte 255 would compare as -1 without the cast.
        EXPECT_EQ(static_cast<unsigned char>(result[0]), c.code);
    } else {
        EXPECT_EQ(error, c.error);
    }
}

// Code 0 must give a string holding one zero byte, not an empty one. 256 and -1 sit just outside
// the accepted range; merely narrowed to a byte they would pass as 0 and 255.
INSTANTIATE_TEST_SUITE_P(Codes, NumberStepsCharacterFromCode,
                         testing::Values(CharacterCase{0, 0}, CharacterCase{65, 0},
                                         CharacterCase{127, 0}, CharacterCase{128, 0},
                                         CharacterCase{255, 0},
                                         CharacterCase{256, RunTimeError::illegalFunctionCall},
                                         CharacterCase{-1, RunTimeError::illegalFunctionCall},
                                         CharacterCase{32767, RunTimeError::illegalFunctionCall},
                                         CharacterCase{-32768, RunTimeError::illegalFunctionCall}));

}  // namespace
}  // namespace tmorph
