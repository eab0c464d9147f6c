/*
 * Shows the block of 1024 random characters on a model screen and checks its codes, its placement,
 * its scrolling, its cost and the state it leaves behind. A listener attached to the pace records
 * cursor, scrolls, counter and generator state after each character, and the finished screen is
 * read back through the mapping from position to final cell. Expected codes are worked out
 * separately in whole numbers from the generator's states. Further tests send the block to a
 * stream and try the code formula on every possible state.
 */
#include "show/NoiseBlock.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "console/frame/Pace.h"
#include "console/machine/DataSegment.h"
#include "console/machine/RandomGenerator.h"
#include "console/screen/TextScreen.h"
#include "show/ConstantPool.h"
#include "show/ShowCounters.h"
#include "show/ShowPace.h"
#include "show/Stage.h"
#include "testkit/CapturingSink.h"
#include "testkit/ModelRowText.h"
#include "testkit/ModelRunTime.h"
#include "testkit/ModelStage.h"

namespace tmorph {
namespace {

constexpr int blockLength = 1024;
// The generator's states lie below this number, so dividing by it gives a fraction from 0 up to,
// but not including, 1.
constexpr double twoTo24 = 16777216.0;

constexpr std::array<int, 40> firstCodes = {
    135, 118, 122, 93,  95,  142, 66,  141, 146, 135, 69,  106, 151, 144,
    102, 161, 152, 70,  159, 101, 117, 141, 70,  124, 111, 94,  127, 129,
    91,  92,  147, 147, 123, 163, 156, 87,  134, 163, 89,  118,
};

using testkit::modelRowText;

// The cell where the n-th character of the block stands once the block is done:
// rows 15 to 24 hold 800, then three scrolls lift everything by three rows.
int finalRow(int position) { return 12 + (position - 1) / TextScreen::width; }
// Positions count from 1, hence the shift before the remainder: 80 gives column 80, 81 gives
// column 1, and 1024 gives column 64.
int finalColumn(int position) { return (position - 1) % TextScreen::width + 1; }

// What the renderer would see at each pace point of the block.
struct PacePointRecord {
    int cursorRow;
    int cursorColumn;
    // The character just written, or -1 when the cursor stands in column 1 and has nothing to its
    // left.
    int codeBeforeCursor;
    int scrolls;
    Single outerIndex;
    // The generator's state after the draw for this character, so it can be turned directly into
    // the character's code.
    std::uint32_t state;
};

class RecordingListener : public PaceListener {
public:
    RecordingListener(const TextScreen& screen, const ShowCounters& counters,
                      const RandomGenerator& random)
        : screen_(screen), counters_(counters), random_(random) {}

    void atPacePoint() override {
        const int row = screen_.cursorRow();
        const int column = screen_.cursorColumn();
        // After the 80th character of a row the cursor stands in column 81 of the same row, so
        // this still finds the character in column 80.
        const int before = column > 1 ? screen_.cell(row, column - 1).code : -1;
        points.push_back({row, column, before, screen_.pendingScrolls(),
                          counters_.outerIndex.load(), random_.state()});
    }
    bool pictureWaiting() override { return false; }
    void bringTerminalUpToDate() override {}

    std::vector<PacePointRecord> points;

private:
    const TextScreen& screen_;
    const ShowCounters& counters_;
    const RandomGenerator& random_;
};

// The block on a freshly cleared screen, with the run-time built as the
// frame builds it.
class NoiseBlockTest : public testing::Test {
protected:
    // Attached before any test body runs, so that the first character is recorded too.
    NoiseBlockTest() { pace.attach(listener); }

    void show() {
        screen.clear();
        screen.forgetChanges();
        NoiseBlock::show(stage);
    }

    // The codes of the whole block, in order, as the finished screen shows them.
    std::vector<int> blockCodes() const {
        // Valid only once the block is complete: before the third scroll the characters stand
        // lower than the mapping says.
        std::vector<int> codes;
        for (int position = 1; position <= blockLength; ++position) {
            codes.push_back(screen.cell(finalRow(position), finalColumn(position)).code);
        }
        return codes;
    }

    // Initialised in this order: the references need the run-time, the model needs the pace, and
    // the listener needs the screen, the counters and the generator.
    testkit::ModelRunTime runTime;
    TextScreen& screen = runTime.screen();
    RandomGenerator& random = runTime.random();
    UnpacedPace pace;
    testkit::ModelStage model{runTime, pace};
    ShowCounters& counters = model.counters;
    Stage& stage = model.stage;
    RecordingListener listener{screen, counters, random};
};

TEST_F(NoiseBlockTest, HeadingAndEmptyLineEndOnRowsTenAndEleven) {
    show();
    // The heading is written on row 13 and the empty line on row 14; the three scrolls lift them
    // to 10 and 11.
    EXPECT_EQ(modelRowText(screen, 10), "Reading BIOS/CMOS..." + std::string(60, ' '));
    EXPECT_EQ(modelRowText(screen, 11), std::string(80, ' '));
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 65);
    EXPECT_EQ(screen.pendingScrolls(), 3);
}

TEST_F(NoiseBlockTest, TheHeadingStartsOnRowThirteenWhereverTheCursorWas) {
    screen.clear();
    // The fixture's own show() is not used here, as the position must be set between clearing the
    // screen and showing the block.
    screen.moveCursor(22, 41);
    NoiseBlock::show(stage);
    ASSERT_FALSE(listener.points.empty());
    // Before any scroll the first character follows the heading and the empty line.
    EXPECT_EQ(listener.points.front().cursorRow, 15);
    EXPECT_EQ(listener.points.front().cursorColumn, 2);
    EXPECT_EQ(listener.points.front().scrolls, 0);
}

TEST_F(NoiseBlockTest, FinalRowsHoldTheWholeBlockInOrder) {
    show();
    for (int row = 12; row <= 23; ++row) {
        for (int column = 1; column <= TextScreen::width; ++column) {
            // The codes start at 65, so a blank in these rows would mean a cell that the block did
            // not fill.
            ASSERT_NE(screen.cell(row, column).code, 32) << row << "," << column;
        }
    }
    // Twelve full rows take 960 characters, and the remaining 64 end in column 64 of row 24.
    EXPECT_EQ(modelRowText(screen, 24).substr(64), std::string(16, ' '));

    // A new generator begins with the same state as the run-time's, so it repeats the block's
    // draws one for one.
    RandomGenerator reference;
    const std::vector<int> codes = blockCodes();
    for (int position = 1; position <= blockLength; ++position) {
        // The draw must come before the state is read, which the comma operator guarantees. The
        // first state, 11837123, gives 1183712300 / 16777216 = 70.55, cut to 70, and so code 135.
        const std::uint32_t state = (reference.draw(1.0f), reference.state());
        const int expected = 65 + static_cast<int>(std::uint64_t{100} * state / 16777216);
        ASSERT_EQ(codes[position - 1], expected) << "position " << position;
        ASSERT_EQ(screen.cell(finalRow(position), finalColumn(position)).attribute, 0x07);
    }
}

TEST_F(NoiseBlockTest, FirstFortyCodes) {
    show();
    const std::vector<int> codes = blockCodes();
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 40),
              std::vector<int>(firstCodes.begin(), firstCodes.end()));
}

struct Checkpoint {
    int position;
    int code;
    std::uint32_t state;
};

// Mostly the two sides of a row end, such as 80 and 81 or 960 and 961, where a character put in
// the wrong cell would show.
constexpr Checkpoint checkpoints[] = {
    {1, 135, 11837123},  {2, 118, 8949370},    {3, 122, 9722709},   {80, 74, 1643728},
    {81, 121, 9412691},  {512, 163, 16519680}, {513, 124, 9922755}, {800, 163, 16462880},
    {801, 94, 4883043},  {960, 68, 647616},    {961, 101, 6093187}, {1023, 163, 16575041},
    {1024, 91, 4400128},
};

TEST_F(NoiseBlockTest, CheckpointsStandInTheirCellsAndFollowTheirStates) {
    show();
    // The checks below index the records by position, so a missing character has to stop the test
    // here.
    ASSERT_EQ(listener.points.size(), static_cast<std::size_t>(blockLength));
    for (const Checkpoint& c : checkpoints) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(screen.cell(finalRow(c.position), finalColumn(c.position)).code, c.code);
        EXPECT_EQ(listener.points[c.position - 1].state, c.state);
        EXPECT_EQ(listener.points[c.position - 1].codeBeforeCursor, c.code);
    }
}

TEST_F(NoiseBlockTest, CodeCensus) {
    show();
    const std::vector<int> codes = blockCodes();
    std::set<int> distinct;
    int houses = 0;
    int upperHalf = 0;
    long sum = 0;
    for (int code : codes) {
        distinct.insert(code);
        houses += code == 127;
        upperHalf += code >= 128;
        sum += code;
    }
    // One hundred different codes between 65 and 164 mean that each code in that range occurs at
    // least once.
    EXPECT_EQ(distinct.size(), 100u);
    EXPECT_EQ(*distinct.begin(), 65);
    EXPECT_EQ(*distinct.rbegin(), 164);
    EXPECT_EQ(houses, 10);
    EXPECT_EQ(upperHalf, 349);
    EXPECT_EQ(sum, 116608);
}

TEST_F(NoiseBlockTest, LeavesTheGeneratorAndTheCounterBehind) {
    show();
    // This is the state recorded for character 1024, so nothing is drawn after the last character.
    EXPECT_EQ(random.state(), 4400128u);
    // The loop counts past its limit of 1024 before it stops, and that value stays in the counter.
    EXPECT_EQ(counters.outerIndex.load(), 1025.0f);
}

// The ticker leaves its own value in outerIndex; the block starts from 1 anyway.
TEST_F(NoiseBlockTest, StoresItsStartValueBeforeTheFirstTest) {
    // 5000 is already beyond the limit of 1024: a loop that tested the old value first would write
    // nothing.
    counters.outerIndex.store(5000.0f);
    show();
    EXPECT_EQ(listener.points.size(), static_cast<std::size_t>(blockLength));
    EXPECT_EQ(counters.outerIndex.load(), 1025.0f);
}

// Where the cursor stands, and how often the window has scrolled, right after
// each character: the scrolls come only when characters 801, 881 and 961 need
// a new row below row 24.
struct PlacementCase {
    int position;
    int row;
    int column;
    int scrolls;
};

TEST_F(NoiseBlockTest, EachCharacterIsPlacedAndScrollsAsItIsWritten) {
    show();
    ASSERT_EQ(listener.points.size(), static_cast<std::size_t>(blockLength));
    // A full row leaves the cursor in column 81, and the new row is taken only with the next
    // character. That is why 800 still shows no scroll and 801 shows the first.
    const PlacementCase cases[] = {
        {1, 15, 2, 0},    {79, 15, 80, 0},  {80, 15, 81, 0}, {81, 16, 2, 0},
        {799, 24, 80, 0}, {800, 24, 81, 0}, {801, 24, 2, 1}, {880, 24, 81, 1},
        {881, 24, 2, 2},  {960, 24, 81, 2}, {961, 24, 2, 3}, {1024, 24, 65, 3},
    };
    for (const PlacementCase& c : cases) {
        const PacePointRecord& point = listener.points[c.position - 1];
        EXPECT_EQ(point.cursorRow, c.row) << c.position;
        EXPECT_EQ(point.cursorColumn, c.column) << c.position;
        EXPECT_EQ(point.scrolls, c.scrolls) << c.position;
    }
    for (int position = 1; position <= blockLength; ++position) {
        // The division counts whole rows after 800: 880 gives 79 / 80 + 1 = 1, and 881 gives 80 /
        // 80 + 1 = 2.
        const int expectedScrolls = position <= 800 ? 0 : (position - 801) / 80 + 1;
        ASSERT_EQ(listener.points[position - 1].scrolls, expectedScrolls) << position;
    }
}

// Each character is a pace point of its own, reached after the character is on
// the screen and while outerIndex still counts it; each costs one noise
// character's time.
TEST_F(NoiseBlockTest, EveryCharacterIsAPacePoint) {
    show();
    ASSERT_EQ(listener.points.size(), static_cast<std::size_t>(blockLength));
    for (int position = 1; position <= blockLength; ++position) {
        ASSERT_EQ(listener.points[position - 1].outerIndex, static_cast<Single>(position));
    }
    // The total holds nothing but the characters, so the heading and the empty line cost no time.
    EXPECT_EQ(pace.spent(), blockLength * showPace::noiseCharacter);
}

TEST_F(NoiseBlockTest, TheRowBelowTheWindowStaysAsItWas) {
    screen.clear();
    screen.moveCursor(25, 1);
    screen.printText("row 25");
    // The scrolls move rows 1 to 24 only, so text on row 25 must neither move nor be overwritten.
    NoiseBlock::show(stage);
    EXPECT_EQ(modelRowText(screen, 25), "row 25" + std::string(74, ' '));
}

// The rows above the heading scroll up with the block: the first three are lost.
TEST_F(NoiseBlockTest, ScrollsTheRowsAboveByThree) {
    screen.clear();
    for (int row = 1; row <= 12; ++row) {
        screen.moveCursor(row, 1);
        screen.printText(std::string(1, static_cast<char>('A' + row - 1)));
    }
    NoiseBlock::show(stage);
    for (int row = 1; row <= 9; ++row) {
        // Row 1 ends up with D, which stood on row 4, and row 9 with L from row 12. Row 10 is left
        // out because the heading arrives there.
        EXPECT_EQ(screen.cell(row, 1).code, 'A' + row + 2) << row;
    }
}

// Redirected, the block runs on in lines of 80 characters.
TEST(NoiseBlockStream, WritesLinesOfEighty) {
    testkit::CapturingSink sink;
    testkit::ModelRunTime runTime(sink);
    UnpacedPace pace;
    testkit::ModelStage model(runTime, pace);
    TextScreen& screen = runTime.screen();

    screen.clear();
    NoiseBlock::show(model.stage);

    const std::string prefix = "Reading BIOS/CMOS...\r\n\r\n";
    // Must hold before the prefix is cut off, as cutting would throw on a text shorter than the
    // prefix.
    ASSERT_EQ(sink.text.substr(0, prefix.size()), prefix);
    const std::string block = sink.text.substr(prefix.size());
    ASSERT_EQ(block.size(), static_cast<std::size_t>(blockLength + 12 * 2));
    for (int line = 0; line < 12; ++line) {
        EXPECT_EQ(block.substr(static_cast<std::size_t>(line) * 82 + 80, 2), "\r\n") << line;
    }
    // Where char is signed, a code above 127 would read as negative without the cast.
    EXPECT_EQ(static_cast<unsigned char>(block[0]), 135);
    EXPECT_EQ(screen.streamColumn(), 65);
    // In stream mode the text goes to the sink alone and the model screen stays blank.
    for (int row = 1; row <= TextScreen::height; ++row) {
        EXPECT_EQ(modelRowText(screen, row), std::string(80, ' ')) << row;
    }
}

struct CodeCase {
    std::uint32_t state;
    int code;
};

// The product just below a whole number must not be read as that number.
TEST(NoiseBlockCode, ProductIsKeptExact) {
    DataSegment segment;
    const ConstantPool pool(segment);
    // State 2181038 gives 218103800, only 8 short of 13 times 16777216: the code is 65 + 12 = 77,
    // but a product rounded to single precision would become 13 and give 78. States 167772 and
    // 167773 lie on either side of the first step.
    const CodeCase cases[] = {
        {0, 65},       {16777215, 164}, {2181038, 77}, {3187671, 83},
        {4362076, 90}, {11837123, 135}, {167772, 65},  {167773, 66},
    };
    for (const CodeCase& c : cases) {
        // A state fits in the 24 significant bits of a Single, and dividing by a power of two
        // changes only the exponent, so the conversion loses nothing.
        const Single drawn = static_cast<Single>(c.state / twoTo24);
        EXPECT_EQ(NoiseBlock::characterCode(pool, drawn), c.code) << c.state;
    }
}

TEST(NoiseBlockCode, EveryStateGivesTheWholeNumberCode) {
    DataSegment segment;
    const ConstantPool pool(segment);
    for (std::uint32_t state = 0; state < (1u << 24); ++state) {
        const Single drawn = static_cast<Single>(state) / RandomGenerator::divisor;
        // The same quotient as 100 * state / 16777216 with both sides divided by four, worked out
        // without floating point so that it cannot share a rounding error with the tested code.
        const int expected = 65 + static_cast<int>((std::uint64_t{25} * state) >> 22);
        // Stops at the first wrong state, as a faulty formula could otherwise report millions of
        // them.
        ASSERT_EQ(NoiseBlock::characterCode(pool, drawn), expected) << state;
    }
}

}  // namespace
}  // namespace tmorph
