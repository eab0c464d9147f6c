#include "console/machine/RandomGenerator.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "testkit/CaseName.h"

namespace tmorph {
namespace {

constexpr Single advanceArgument = 1.0f;
constexpr double twoTo24 = 16777216.0;

Single fromBits(std::uint32_t bits) { return std::bit_cast<Single>(bits); }

struct FirstDraw {
    std::uint32_t state;
    double roundedValue;  // to seven decimals
};

constexpr FirstDraw firstDraws[] = {
    {11837123, 0.7055475}, {8949370, 0.5334240},  {9722709, 0.5795186}, {4858052, 0.2895625},
    {5065847, 0.3019480},  {12997982, 0.7747401}, {235177, 0.0140176},  {12762824, 0.7607236},
    {13664875, 0.8144900}, {11895682, 0.7090379},
};

TEST(RandomGenerator, FirstDrawsFromAFreshStart) {
    RandomGenerator random;
    for (const FirstDraw& expected : firstDraws) {
        const Single value = random.draw(advanceArgument);
        EXPECT_EQ(random.state(), expected.state);
        EXPECT_EQ(static_cast<double>(value), expected.state / twoTo24) << expected.state;
        EXPECT_NEAR(value, expected.roundedValue, 0.5e-7) << expected.state;
    }
}

TEST(RandomGenerator, ThousandTwentyFourDrawsThenARepeat) {
    RandomGenerator random;
    for (int i = 0; i < 1024; ++i) random.draw(advanceArgument);
    EXPECT_EQ(random.state(), 4400128u);
    EXPECT_EQ(random.draw(0.0f), 0.26226806640625f);
    EXPECT_EQ(random.state(), 4400128u);
}

TEST(RandomGenerator, RepeatBeforeAnyDrawGivesTheInitialValue) {
    RandomGenerator random;
    EXPECT_EQ(random.draw(0.0f), 0.01953125f);
    EXPECT_EQ(random.draw(0.0f), 0.01953125f);
    EXPECT_EQ(random.state(), 327680u);
}

std::uint32_t stateAfter(int draws, RandomGenerator& random, int& drawn) {
    for (; drawn < draws; ++drawn) random.draw(advanceArgument);
    return random.state();
}

// The sequence is fixed: two generators, the second made while the first is
// in use and drawn in turn with it, pass the same states at the same draws.
TEST(RandomGenerator, EveryGeneratorDrawsTheOneFixedSequence) {
    struct Milestone {
        int draws;
        std::uint32_t state;
    };
    constexpr Milestone milestones[] = {
        {1, 11837123},  {2, 8949370},    {100, 6548004},
        {500, 8525620}, {1000, 7849384}, {4096, 8228864},
    };
    RandomGenerator first;
    int firstDrawn = 0;
    stateAfter(1, first, firstDrawn);
    RandomGenerator second;
    int secondDrawn = 0;
    for (const Milestone& milestone : milestones) {
        EXPECT_EQ(stateAfter(milestone.draws, second, secondDrawn), milestone.state)
            << "second generator, draw " << milestone.draws;
        EXPECT_EQ(stateAfter(milestone.draws, first, firstDrawn), milestone.state)
            << "first generator, draw " << milestone.draws;
    }
}

TEST(RandomGenerator, MinusOneReseedsWhateverTheStateWas) {
    RandomGenerator fresh;
    EXPECT_EQ(fresh.draw(-1.0f), static_cast<Single>(3758214 / twoTo24));
    EXPECT_EQ(fresh.state(), 3758214u);
    EXPECT_NEAR(3758214 / twoTo24, 0.22400701, 0.5e-8);

    RandomGenerator used;
    for (int i = 0; i < 1000; ++i) used.draw(advanceArgument);
    used.draw(-1.0f);
    EXPECT_EQ(used.state(), 3758214u);
}

// What a draw does follows from the argument's bit pattern alone. Each case
// draws once with 1.0 (state 11,837,123), then with its pattern. An advance
// gives the second state of the fixed sequence, 8,949,370; a repeat keeps
// 11,837,123; a reseed takes the low 24 bits plus the top byte, the carry
// out of bit 23 dropped (worked out by hand in the comments), and advances
// from there. The states after a reseed were worked out once with a
// throwaway script of the recurrence (s x 16,598,013 + 12,820,163) mod 2^24;
// minus one's agrees with the 3,758,214 above.
struct ArgumentCase {
    const char* name;
    std::uint32_t bits;
    std::uint32_t state;  // after the draw

    friend std::ostream& operator<<(std::ostream& out, const ArgumentCase& c) {
        return out << c.name;
    }
};

constexpr std::uint32_t advanced = 8949370;
constexpr std::uint32_t repeated = 11837123;

class RandomGeneratorArgument : public testing::TestWithParam<ArgumentCase> {};

TEST_P(RandomGeneratorArgument, ChoosesTheEffect) {
    const ArgumentCase& c = GetParam();
    RandomGenerator random;
    random.draw(advanceArgument);
    ASSERT_EQ(random.state(), repeated);

    const Single value = random.draw(fromBits(c.bits));

    EXPECT_EQ(random.state(), c.state);
    EXPECT_EQ(static_cast<double>(value), c.state / twoTo24);
}

INSTANTIATE_TEST_SUITE_P(BitPatterns, RandomGeneratorArgument,
                         testing::Values(ArgumentCase{"one", 0x3F800000, advanced},
                                         ArgumentCase{"half", 0x3F000000, advanced},
                                         ArgumentCase{"huge", 0x7F7FFFFF, advanced},
                                         ArgumentCase{"infinity", 0x7F800000, advanced},
                                         ArgumentCase{"positiveNan", 0x7FC00000, advanced},
                                         ArgumentCase{"smallestNormal", 0x00800000, advanced},
                                         ArgumentCase{"twoToMinus133", 0x00010000, advanced},
                                         ArgumentCase{"zero", 0x00000000, repeated},
                                         ArgumentCase{"smallestDenormal", 0x00000001, repeated},
                                         ArgumentCase{"largestRepeatingDenormal", 0x0000FFFF,
                                                      repeated},
                                         // seed 800000h + BFh = 8,388,799
                                         ArgumentCase{"minusOne", 0xBF800000, 3758214},
                                         // seed 0 + 80h = 128
                                         ArgumentCase{"minusZero", 0x80000000, 6659395},
                                         // seed FFFFFFh + 80h = 100007Fh, carry dropped: 127
                                         ArgumentCase{"carryDropped", 0x80FFFFFF, 6838598},
                                         // seed 7FFFFFh + FFh = 8000FEh = 8,388,862
                                         ArgumentCase{"mostNegative", 0xFF7FFFFF, 9245641},
                                         // seed C00000h + FFh = C000FFh = 12,583,167
                                         ArgumentCase{"negativeNan", 0xFFC00000, 13260742}),
                         testkit::CaseName{});

// Every 24-bit state occurs once per cycle of 2^24 draws; 0 gives 0.0 and the
// highest state the largest value below 1.0.
TEST(RandomGenerator, FullPeriodVisitsEveryStateOnce) {
    RandomGenerator random;
    const std::uint32_t start = random.state();
    std::uint32_t steps = 0;
    int zeroVisits = 0;
    int topVisits = 0;
    do {
        const Single value = random.draw(advanceArgument);
        ++steps;
        if (random.state() == 0) {
            ++zeroVisits;
            EXPECT_EQ(value, 0.0f);
        }
        if (random.state() == RandomGenerator::stateMask) {
            ++topVisits;
            EXPECT_EQ(value, std::nextafter(1.0f, 0.0f));
        }
        ASSERT_LT(value, 1.0f);
    } while (random.state() != start && steps <= (1u << 24));
    EXPECT_EQ(steps, 1u << 24);
    EXPECT_EQ(zeroVisits, 1);
    EXPECT_EQ(topVisits, 1);
}

}  // namespace
}  // namespace tmorph
