/*
 * Runs the ticker against a model of the screen and the data segment and checks which memory bytes
 * become characters on its row, what reading them costs and what is left behind. A bench wires
 * run-time, pace and stage together. A test then runs a sweep and reads back the model screen, the
 * counters, the time spent or, in stream mode, the captured text. The pace doubles as the
 * listener, so successive iterations can be compared as pictures of the row. An iteration
 * overwrites the row without clearing it, so the outcome depends on what ran before, and tests
 * start from a fresh bench.
 */
#include "show/MemoryTicker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "console/frame/Pace.h"
#include "console/machine/DataSegment.h"
#include "console/screen/StreamSink.h"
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

using testkit::modelRowText;

constexpr int row = MemoryTicker::tickerRow;

// Counts what the ticker spends and takes a picture of row 22 at every pace
// point, which the ticker reaches once per outer iteration.
class RecordingPace : public UnpacedPace, public PaceListener {
public:
    // The object is its own listener, so the pictures and the time spent come from the same run.
    // It keeps only a reference, so the screen must outlive it.
    explicit RecordingPace(const TextScreen& screen) : screen_(screen) { attach(*this); }

    void atPacePoint() override {
        std::string picture;
        // Forty columns are enough: the widest sweep here reads 40 bytes per iteration and shows
        // at most one character for each.
        for (int column = 1; column <= 40; ++column) {
            picture += static_cast<char>(screen_.cell(row, column).code);
        }
        rowAtPacePoints.push_back(picture);
        shownAtPacePoints.push_back(screen_.cursorColumn() - 1);
    }
    bool pictureWaiting() override { return false; }
    void bringTerminalUpToDate() override {}

    std::vector<std::string> rowAtPacePoints;
    std::vector<int> shownAtPacePoints;

private:
    const TextScreen& screen_;
};

// The run-time and the show's state as the script hands them to the ticker,
// on the screen model (or in stream mode, given a sink).
struct TickerBench {
    TickerBench() { screen.clear(); }
    explicit TickerBench(StreamSink& sink) : runTime(sink) { screen.clear(); }

    // With the pool's numbers the sweep runs from 65510 down to 64000 with ten bytes per window,
    // so the last window covers offsets 64001 to 64010.
    void romSweep() {
        MemoryTicker::sweep(stage, pool.number(ShowNumber::romStart),
                            pool.number(ShowNumber::romLimit), pool.number(ShowNumber::minusOne),
                            pool.number(ShowNumber::romWidth));
    }
    // This one runs upward from 0 to 1024 with 40 bytes per window, so the last window covers
    // offsets 1025 to 1064.
    void ramSweep() {
        MemoryTicker::sweep(stage, pool.number(ShowNumber::zero),
                            pool.number(ShowNumber::thousandTwentyFour),
                            pool.number(ShowNumber::one), pool.number(ShowNumber::forty));
    }
    // The limit itself gets an iteration, so an equal start and limit give exactly one.
    void ramIteration(Single outerIndex) {
        MemoryTicker::sweep(stage, outerIndex, outerIndex, 1, 40);
    }

    // The order of these members matters: they are initialised from top to bottom, and the later
    // ones are built from the earlier. The pace needs the screen, and the model needs both the
    // run-time and the pace.
    testkit::ModelRunTime runTime;
    TextScreen& screen = runTime.screen();
    DataSegment& segment = runTime.segment();
    RecordingPace pace{screen};
    testkit::ModelStage model{runTime, pace};
    ShowCounters& counters = model.counters;
    const ConstantPool& pool = model.pool;
    Stage& stage = model.stage;
};

// The characters the last ROM iteration leaves: "Printer not ready" of the
// old memory lies across offsets 64001 to 64010.
const std::string lastRomIteration = "notready";

TEST(MemoryTickerTest, RamIterationsShowTheSegmentsTextsAndLiveCounters) {
    struct Case {
        Single outerIndex;
        std::string shown;
    };
    // The window starts one byte after outerIndex. For 16 it covers offsets 17 to 56; 16.0 is
    // 41800000h, stored low byte first, so its 80h at offset 56 is the last byte read and its 41h
    // at 57 falls just outside.
    const Case cases[] = {
        {15, ""},      // offsets 16 to 55: zeros and outerIndex's two low bytes
        {16, "\x80"},  // the third byte of outerIndex's own 16.0
        // outerIndex 50.0 (48h 42h), innerIndex 11.0's top byte (41h) as it
        // reads it, the first text's offset byte and the start of the text.
        {50, "HBATZARQUE"},
        {600, "RTINGFROMYOURCONFIGURATION(386)to4"},
        {1024,
         "owyoucan\x89"
         "2enjoy486-66speed,witho"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "outerIndex " << c.outerIndex);
        TickerBench bench;
        bench.ramIteration(c.outerIndex);
        const int length = static_cast<int>(c.shown.size());
        EXPECT_EQ(modelRowText(bench.screen, row, 1, length), c.shown);
        // Checking the rest of the row for blanks catches surplus characters. It works only
        // because the bench is new for each case, with no longer iteration before it.
        EXPECT_EQ(modelRowText(bench.screen, row, length + 1, 80), std::string(80 - length, ' '));
        EXPECT_EQ(bench.screen.cursorRow(), row);
        EXPECT_EQ(bench.screen.cursorColumn(), length + 1);
    }
}

TEST(MemoryTickerTest, ShowsExactlyTheCodesFortyToTwoHundredTwelve) {
    TickerBench bench;
    // The values lie on both sides of each bound. Five of the ten are shown, and a skipped byte
    // takes up no column, so the five stand side by side and the cursor ends in column 6.
    const std::vector<std::uint8_t> bytes = {39, 40, 212, 213, 0, 7, 65, 127, 128, 255};
    bench.segment.store(2001, bytes);
    MemoryTicker::sweep(bench.stage, 2000, 2000, 1, 10);
    EXPECT_EQ(modelRowText(bench.screen, row, 1, 6),
              "(\xD4"
              "A\x7F\x80 ");
    EXPECT_EQ(bench.screen.cursorColumn(), 6);
}

TEST(MemoryTickerTest, WindowsMoveByTheStepAndTheLimitGetsAnIteration) {
    struct Case {
        const char* name;
        std::uint16_t lettersAt;
        Single start, limit, step;
        std::vector<std::string> rows;
    };
    // In the first case the letters fill offsets 65509 to 65520. Start 65510 reads from 65511,
    // which holds C, and each step down brings in one earlier letter.
    const Case cases[] = {
        {"downward from the ROM sweep's start",
         65509,
         65510,
         65508,
         -1,
         {"CDEFGHIJKL", "BCDEFGHIJK", "ABCDEFGHIJ"}},
        {"upward", 3001, 3000, 3002, 1, {"ABCDEFGHIJ", "BCDEFGHIJK", "CDEFGHIJKL"}},
        {"limit behind an upward start", 3001, 3000, 2999, 1, {}},
        {"limit behind a downward start", 3001, 3000, 3001, -1, {}},
    };
    const std::string letters = "ABCDEFGHIJKL";
    const std::vector<std::uint8_t> letterBytes(letters.begin(), letters.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TickerBench bench;
        bench.segment.store(c.lettersAt, letterBytes);
        // A position the ticker would not choose itself, so that a sweep without iterations can be
        // seen to leave the cursor alone.
        bench.screen.moveCursor(5, 7);
        MemoryTicker::sweep(bench.stage, c.start, c.limit, c.step, 10);
        // Stops here on a wrong count, since the loop below indexes the pictures by the expected
        // rows.
        ASSERT_EQ(bench.pace.rowAtPacePoints.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(bench.pace.rowAtPacePoints[i].substr(0, 10), c.rows[i]) << "iteration " << i;
        }
        if (c.rows.empty()) {
            EXPECT_EQ(bench.screen.cursorRow(), 5) << "a sweep without iterations moved the cursor";
            EXPECT_EQ(bench.screen.cursorColumn(), 7);
        }
    }
}

TEST(MemoryTickerTest, ShorterIterationsLeaveTheRestOfEarlierOnes) {
    TickerBench bench;
    const std::vector<std::uint8_t> bytes = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                                             0,   0,   0,   0,   0,   0,   0,   0};
    bench.segment.store(3001, bytes);
    // The first iteration shows ABCDEFGH, the next BCDEFGH over it, which leaves the old H in
    // column 8. The fifth writes only EFGH, so four stale H's follow it and the cursor stands in
    // column 5.
    MemoryTicker::sweep(bench.stage, 3000, 3004, 1, 8);
    EXPECT_EQ(modelRowText(bench.screen, row, 1, 9), "EFGHHHHH ");
    EXPECT_EQ(bench.screen.cursorColumn(), 5);
}

TEST(MemoryTickerTest, EachByteReadCostsItsPaceAndEachIterationKeepsIt) {
    struct Case {
        const char* name;
        Single start, limit, step, width;
        std::size_t iterations;
        long long bytesRead;
    };
    // Both ends count: 65510 down to 64000 is 1511 iterations of 10 bytes, and 0 to 1024 is 1025
    // iterations of 40. Bytes that are not shown cost the same as those that are.
    const Case cases[] = {
        {"ROM", 65510, 64000, -1, 10, 1511, 15110},
        {"RAM", 0, 1024, 1, 40, 1025, 41000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TickerBench bench;
        MemoryTicker::sweep(bench.stage, c.start, c.limit, c.step, c.width);
        EXPECT_EQ(bench.pace.rowAtPacePoints.size(), c.iterations);
        EXPECT_EQ(bench.pace.spent(), c.bytesRead * showPace::tickerByteRead);
    }
}

TEST(MemoryTickerTest, RomSweepLeavesAFixedCountAndReadingRamStartsBehindIt) {
    TickerBench bench;
    bench.screen.moveCursor(11, 1);  // where "Reading ROM..." leaves the cursor
    bench.romSweep();
    const int k = static_cast<int>(lastRomIteration.size());
    EXPECT_EQ(modelRowText(bench.screen, row, 1, k), lastRomIteration);
    EXPECT_EQ(bench.screen.cursorRow(), row);
    EXPECT_EQ(bench.screen.cursorColumn(), k + 1);

    // Only the row is given, so the column stays at 9, behind the eight characters of the last
    // iteration. The line therefore starts there, not at the left edge.
    bench.screen.moveCursor(11);
    bench.screen.printLine(bench.pool.text(ShowText::readingRam));
    EXPECT_EQ(modelRowText(bench.screen, 11, 1, k), std::string(k, ' '));
    EXPECT_EQ(modelRowText(bench.screen, 11, k + 1, k + 15), "Reading RAM... ");
    EXPECT_EQ(bench.screen.cursorRow(), 12);
    EXPECT_EQ(bench.screen.cursorColumn(), 1);
}

TEST(MemoryTickerTest, RomSweepFlickers) {
    TickerBench bench;
    bench.romSweep();
    const std::vector<std::string>& rows = bench.pace.rowAtPacePoints;
    int changes = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i] != rows[i - 1]) ++changes;
    }
    // The 1511 pictures give 1510 comparisons, and more than 755 of them must differ.
    EXPECT_GT(changes, static_cast<int>(rows.size()) / 2);
}

// The one-character strings are not kept in the string space: they could
// reach the ROM sweep's window only after 14,745 of them, and the sweep
// shows fewer.
TEST(MemoryTickerTest, RomSweepShowsTooFewCharactersToMeetTheStringSpacesUsedPart) {
    // The stream keeps every character written, while the screen would show only the last ones.
    // The sweep reads 15110 bytes, so the limit below does not follow from their number alone.
    testkit::CapturingSink sink;
    TickerBench bench(sink);
    bench.romSweep();
    std::size_t characters = 0;
    for (char c : sink.text) {
        // The ticker shows no code below 40, so this leaves out only the line ends.
        if (c != '\r' && c != '\n') ++characters;
    }
    EXPECT_GT(characters, 0u);
    EXPECT_LT(characters, 14745u);
}

TEST(MemoryTickerTest, RamSweepEndsWithItsLastWindowOverLongerOnes) {
    TickerBench bench;
    bench.romSweep();
    bench.ramSweep();
    // The last window writes 32 characters, up to "witho", and leaves the cursor in column 33. The
    // "s6=." behind them remains from earlier, longer iterations.
    EXPECT_EQ(modelRowText(bench.screen, row, 1, 36),
              "owyoucan\x89"
              "2enjoy486-66speed,withos6=.");
    EXPECT_EQ(bench.screen.cursorRow(), row);
    EXPECT_EQ(bench.screen.cursorColumn(), 33);
}

TEST(MemoryTickerTest, BlankRowBlanksTheTickersColumnsOnly) {
    TickerBench bench;
    bench.screen.moveCursor(row, 41);
    bench.screen.printText(std::string(40, 'X'));
    bench.romSweep();
    bench.ramSweep();
    MemoryTicker::blankRow(bench.stage);
    EXPECT_EQ(modelRowText(bench.screen, row, 1, 40), std::string(40, ' '));
    EXPECT_EQ(modelRowText(bench.screen, row, 41, 80), std::string(40, 'X'));
    EXPECT_EQ(bench.screen.cursorRow(), row);
    EXPECT_EQ(bench.screen.cursorColumn(), 41);
    // The blanks are counted in the shared outerIndex, which ends one past the fortieth.
    EXPECT_EQ(bench.counters.outerIndex.load(), 41.0f);
}

// Forty writes of one blank, not one of forty: in the stream the row end
// comes after the 21st blank, not before the first.
TEST(MemoryTickerTest, BlankRowWritesItsBlanksOneByOne) {
    testkit::CapturingSink sink;
    TickerBench bench(sink);
    // With 59 columns taken, 21 blanks fill the line to 80 and 19 go to the next. A single text of
    // forty would not fit behind the dashes.
    bench.screen.printText(std::string(59, '-'));
    MemoryTicker::blankRow(bench.stage);
    EXPECT_EQ(sink.text,
              std::string(59, '-') + std::string(21, ' ') + "\r\n" + std::string(19, ' '));
}

}  // namespace
}  // namespace tmorph
