/*
 * Checks the 64 KiB memory image that the show's variables live in: what a new segment holds, how
 * stored Singles appear as bytes, and where access ends. Values go in through ShowCounters,
 * variableAt() or store() and are read back with peekByte() and view(), so both sides have to
 * agree on offsets and byte order. Most tests build their own segment and can store freely. The
 * comparison with DataSegment::program() instead looks at shared state and holds only while
 * nothing in the same process has changed it.
 */
#include "console/machine/DataSegment.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "console/machine/RunTimeError.h"
#include "show/ShowCounters.h"
#include "testkit/RaisedError.h"

namespace tmorph {
namespace {

// 64 KiB each: kept off the stack.
std::unique_ptr<DataSegment> freshSegment() { return std::make_unique<DataSegment>(); }

TEST(DataSegmentTest, TheLoadedImageIsZeroUntilTheProgramStoresIt) {
    const auto segment = freshSegment();
    for (int offset = 0; offset < DataSegment::stringSpaceStart; ++offset) {
        EXPECT_EQ(segment->peekByte(static_cast<std::uint16_t>(offset)), 0) << "offset " << offset;
    }
}

TEST(DataSegmentTest, StringSpaceWordEndMarkerAndHeapTagAreInPlace) {
    struct Expected {
        std::uint16_t offset;
        std::uint8_t byte;
    };
    // Words lie low byte first, so the pair at 5022 reads as 0xEC59.
    const Expected cases[] = {
        {5022, 0x59}, {5023, 0xEC}, {65528, 0xFF}, {65529, 0xFF}, {65535, 0x04},
    };
    const auto segment = freshSegment();
    for (const Expected& expected : cases) {
        EXPECT_EQ(segment->peekByte(expected.offset), expected.byte)
            << "offset " << expected.offset;
    }
}

TEST(DataSegmentTest, CountersShowTheirSinglesLittleEndianMidLoop) {
    const auto segment = freshSegment();
    ShowCounters counters(*segment);
    counters.outerIndex.store(22.0f);
    counters.innerIndex.store(1.0f);

    // 22.0 is 0x41B00000 and 1.0 is 0x3F800000 as a Single. With the low byte first, outerIndex
    // fills 54 to 57 and innerIndex 58 to 61.
    const std::array<std::uint8_t, 8> expected = {0x00, 0x00, 0xB0, 0x41, 0x00, 0x00, 0x80, 0x3F};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(segment->peekByte(static_cast<std::uint16_t>(54 + i)), expected[i])
            << "offset " << 54 + i;
    }
    // 53 and 66 are the neighbours on either side of the counters, and 62 to 65 belong to
    // byteValue, which has not been stored yet. A store that was too wide or misplaced would show
    // here.
    for (int offset : {53, 62, 63, 64, 65, 66}) {
        EXPECT_EQ(segment->peekByte(static_cast<std::uint16_t>(offset)), 0) << "offset " << offset;
    }
}

TEST(DataSegmentTest, EveryStoreIsVisibleToTheNextRead) {
    const auto segment = freshSegment();
    ShowCounters counters(*segment);
    counters.byteValue.store(160.0f);  // 43 20 00 00
    // byteValue starts at 62, so 64 and 65 are its two high bytes; the low two are zero for both
    // values.
    EXPECT_EQ(segment->peekByte(64), 0x20);
    EXPECT_EQ(segment->peekByte(65), 0x43);
    counters.byteValue.store(counters.byteValue.load() + 1.0f);  // 161: 43 21 00 00
    EXPECT_EQ(segment->peekByte(64), 0x21);
    EXPECT_EQ(counters.byteValue.load(), 161.0f);
}

// Ties go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. A negative result has
// 65536 added, so -1.5 rounds to -2 and becomes 65534.
TEST(DataSegmentTest, RoundToOffsetTakesTheNearestEvenAndCountsNegativesFromTheTop) {
    struct Case {
        double value;
        std::uint16_t offset;
    };
    const Case cases[] = {
        {65520, 65520}, {65535.4, 65535}, {-1, 65535},      {-32768, 32768}, {0.5, 0},
        {1.5, 2},       {2.5, 2},         {64000.5, 64000}, {-0.5, 0},       {-32768.5, 32768},
        {1064, 1064},   {64001, 64001},   {0, 0},           {-1.5, 65534},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataSegment::roundToOffset(c.value), c.offset) << "value " << c.value;
    }
}

// The range is tested after rounding. 65535.4 is accepted above, but 65535.5 is a tie that goes to
// the even 65536 and overflows; likewise -32768.5 still fits and -32768.6 becomes -32769.
TEST(DataSegmentTest, RoundToOffsetRaisesOverflowOutsideTheSixteenBitRange) {
    const double cases[] = {
        65535.5,
        65536,
        -32769,
        -32768.6,
        4294967296.0,
        1e300,
        -1e300,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (double value : cases) {
        const std::optional<RunTimeError> error =
            testkit::errorRaisedBy([&] { DataSegment::roundToOffset(value); });
        if (!error) {
            ADD_FAILURE() << "no error for " << value;
            continue;
        }
        EXPECT_EQ(error->number(), RunTimeError::overflow) << "value " << value;
    }
}

// Above the string space's first word the segment holds the built-in image of
// old memory, the same on every run: texts of an earlier session with runs of
// binary filler between them.
TEST(DataSegmentTest, OldMemoryHoldsItsFixedImage) {
    struct Expected {
        std::uint16_t offset;
        std::uint8_t byte;
    };
    const Expected cases[] = {
        {5024, 'M'},   {5025, 'D'},   {5070, 'K'},   {64001, ' '},  {64002, 'n'},
        {64011, 0x00}, {64012, 0xC9}, {64013, 0xA4}, {64015, 0x2E}, {64016, 0x1C},
        {64018, 0xFF}, {65520, 'u'},  {65530, ':'},  {65532, 0x95}, {65533, 0x5C},
    };
    const auto segment = freshSegment();
    for (const Expected& expected : cases) {
        EXPECT_EQ(segment->peekByte(expected.offset), expected.byte)
            << "offset " << expected.offset;
    }
    EXPECT_EQ(segment->view(5070, 14), "Kestrel Ledger");
    EXPECT_EQ(segment->view(64411, 22), "Year end closing done.");
}

TEST(DataSegmentTest, StringSpaceAboveItsFirstWordHoldsOldMemory) {
    const auto segment = freshSegment();
    int shown = 0;
    int nonZero = 0;
    // Both ends are included, which makes 65520 - 64001 + 1 = 1520 bytes, the number the two
    // limits below are built on.
    for (int offset = 64001; offset <= 65520; ++offset) {
        const std::uint8_t byte = segment->peekByte(static_cast<std::uint16_t>(offset));
        if (byte != 0) ++nonZero;
        if (byte >= 40 && byte <= 212) ++shown;
    }
    // Text with binary between it: neither empty nor all printable.
    EXPECT_GT(shown, 1520 / 2);
    EXPECT_LT(nonZero, 1520);
}

// The running program's segment starts as every new one does, though it is
// laid down by the compiler instead of built.
TEST(DataSegmentTest, TheProgramsSegmentStartsAsANewOne) {
    const DataSegment fresh;
    EXPECT_EQ(DataSegment::program().view(0, DataSegment::size), fresh.view(0, DataSegment::size));
}

TEST(DataSegmentTest, StoreAndViewStayInsideTheSegment) {
    const auto segment = freshSegment();
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
    segment->store(65532, bytes);
    EXPECT_EQ(segment->peekByte(65535), 4);
    EXPECT_EQ(segment->view(65532, 4), std::string_view("\x01\x02\x03\x04", 4));
    // Four bytes from 65533 would need offset 65536. The refused store must not write its first
    // bytes either: 65533 still holds the 2 from the store before, where a partial write would
    // have left 1.
    EXPECT_THROW(segment->store(65533, bytes), std::out_of_range);
    EXPECT_THROW(segment->view(65535, 2), std::out_of_range);
    EXPECT_EQ(segment->peekByte(65533), 2);
}

// The last whole Single of the segment is at 65532; a variable that would
// reach past the end is refused like a store there, at each offset that
// would.
TEST(DataSegmentTest, VariablesStayInsideTheSegment) {
    const auto segment = freshSegment();
    SingleVariable last = segment->variableAt(65532);
    last.store(1.0F);
    // The length is given because the text begins with NUL bytes and would otherwise count as
    // empty.
    EXPECT_EQ(segment->view(65532, 4), std::string_view("\x00\x00\x80\x3f", 4));
    EXPECT_EQ(last.load(), 1.0F);
    for (const std::uint16_t offset : {65533, 65534, 65535}) {
        EXPECT_THROW(segment->variableAt(offset), std::out_of_range) << "offset " << offset;
    }
}

}  // namespace
}  // namespace tmorph
