/*
 * Checks, byte by byte, what a ConstantPool lays down in a new DataSegment: text headers, texts,
 * fill bytes and numbers, between offsets 80 and 1145. The tables give offsets and bytes as plain
 * numbers, so a shifted entry shows up even where the pool agrees with itself. Most tests look at
 * the raw segment first and then ask the pool for the same entry, which ties the stored layout to
 * what the pool's readers get. One test overwrites a header to show that the pool reads the
 * segment at the time of the call.
 */
#include "show/ConstantPool.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "console/machine/DataSegment.h"

namespace tmorph {
namespace {

// Each test gets its own segment and pool, so a test may overwrite the segment without affecting
// the next. The segment must stay declared before the pool: members are initialised in that order,
// and the pool is built from the dereferenced pointer.
class ConstantPoolTest : public ::testing::Test {
protected:
    std::unique_ptr<DataSegment> segment = std::make_unique<DataSegment>();
    ConstantPool pool{*segment};
};

TEST_F(ConstantPoolTest, BytesAtTheEdgesOfTheFirstAndLastTexts) {
    struct Expected {
        std::uint16_t offset;
        std::uint8_t byte;
    };
    // Offsets 79 and 1146 lie just outside the pool and must still be zero. The first header, at
    // 80, reads length 19 and text offset 84, so its text fills 84 to 102 and 103 is a fill byte.
    // The header at 168 belongs to the empty text: its length is 0, and its offset, 172, is
    // already where the next header starts.
    const Expected cases[] = {
        {80, 19},   {81, 0},     {82, 84},     {83, 0},  {84, 'Z'},
        {102, ' '}, {103, 0x50}, {168, 0},     {169, 0}, {170, 172},
        {171, 0},   {1064, 'o'}, {1145, 0x55}, {79, 0},  {1146, 0},
    };
    for (const Expected& expected : cases) {
        EXPECT_EQ(segment->peekByte(expected.offset), expected.byte)
            << "offset " << expected.offset;
    }
}

TEST_F(ConstantPoolTest, EveryTextHeaderSitsInPlaceAndPointsAtItsOwnText) {
    struct Entry {
        ShowText text;
        std::uint16_t header;
        // The length's two bytes, then those of the text's offset, the
        // header's own + 4; both little-endian, worked out by hand from the
        // lengths of the texts.
        std::array<std::uint8_t, 4> headerBytes;
    };
    // For example, the header at 280 has its text at 284, which is 256 + 28 and so stored as 28,
    // 1. Its 22 characters end at 305, and the next header follows at 306.
    const Entry entries[] = {
        {ShowText::maker, 80, {19, 0, 84, 0}},
        {ShowText::sharewareNotice, 104, {25, 0, 108, 0}},
        {ShowText::title, 134, {30, 0, 138, 0}},
        {ShowText::empty, 168, {0, 0, 172, 0}},
        {ShowText::moreInformation, 172, {41, 0, 176, 0}},
        {ShowText::patience, 218, {57, 0, 222, 0}},
        {ShowText::screenIsNormal, 280, {22, 0, 28, 1}},
        {ShowText::readingRom, 306, {14, 0, 54, 1}},
        {ShowText::readingRam, 360, {14, 0, 108, 1}},
        {ShowText::blank, 382, {1, 0, 130, 1}},
        {ShowText::readingBiosCmos, 388, {20, 0, 136, 1}},
        {ShowText::analyzing, 424, {38, 0, 172, 1}},
        {ShowText::testingRam, 470, {35, 0, 218, 1}},
        {ShowText::readingDos, 510, {22, 0, 2, 2}},
        {ShowText::coprocessorTest, 536, {20, 0, 28, 2}},
        {ShowText::addingEmulation, 564, {23, 0, 56, 2}},
        {ShowText::converting, 592, {55, 0, 84, 2}},
        {ShowText::writingChanges, 652, {28, 0, 144, 2}},
        {ShowText::testingSpeed, 684, {16, 0, 176, 2}},
        {ShowText::successful, 704, {22, 0, 196, 2}},
        {ShowText::processorType, 730, {16, 0, 222, 2}},
        {ShowText::old386, 750, {3, 0, 242, 2}},
        {ShowText::modifyingCpu, 758, {68, 0, 250, 2}},
        {ShowText::new486, 830, {6, 0, 66, 3}},
        {ShowText::conversionSuccessful, 840, {25, 0, 76, 3}},
        {ShowText::mathInstalled, 870, {38, 0, 106, 3}},
        {ShowText::cpuInstalled, 912, {21, 0, 148, 3}},
        {ShowText::coprocessorInstalled, 938, {27, 0, 174, 3}},
        {ShowText::done, 970, {61, 0, 206, 3}},
        {ShowText::enjoy, 1036, {50, 0, 16, 4}},
        {ShowText::resetting, 1090, {51, 0, 70, 4}},
    };
    // A text added to the show without a row here stops the build. Only the number of rows is
    // compared, so a row entered twice in place of another would pass this line.
    static_assert(std::size(entries) == showTexts.size());
    for (const Entry& entry : entries) {
        const std::string_view literal = literalOf(entry.text);
        SCOPED_TRACE(testing::Message() << "header " << entry.header << " \"" << literal << "\"");
        EXPECT_EQ(ConstantPool::headerOffset(entry.text), entry.header);
        for (std::size_t i = 0; i < entry.headerBytes.size(); ++i) {
            EXPECT_EQ(segment->peekByte(static_cast<std::uint16_t>(entry.header + i)),
                      entry.headerBytes[i])
                << "header byte " << i;
        }
        // The low byte alone gives the length because the high byte in each row is 0; a text of
        // 256 characters or more would need both.
        const std::size_t length = entry.headerBytes[0];  // every text is shorter than 256
        const auto textStart = static_cast<std::uint16_t>(entry.header + 4);
        EXPECT_EQ(literal.size(), length);
        EXPECT_EQ(segment->view(textStart, length), literal);

        const std::string_view text = pool.text(entry.text);
        EXPECT_EQ(text, literal);
        // Equal characters could also come from the literal, so the addresses are compared too.
        // The view of length 0 is there only for its start address, which also covers the empty
        // text. As void pointers they are printed as addresses on failure, not as strings that
        // might lack a terminating zero.
        EXPECT_EQ(static_cast<const void*>(text.data()),
                  static_cast<const void*>(segment->view(textStart, 0).data()))
            << "the text is not read from the segment";
    }
}

// The script takes each text as its header in the segment gives it, not from
// its own copy: a header changed in the segment changes what is written.
TEST_F(ConstantPoolTest, ATextIsWhatItsHeaderInTheSegmentSays) {
    // 7 bytes from 310 (136h), where "Reading ROM..." starts
    const std::array<std::uint8_t, 4> header = {7, 0, 0x36, 0x01};
    // Only the four header bytes at 360 change. The header of readingRom at 306 still says 14
    // characters from the same offset 310, so the two texts now share their first seven bytes.
    segment->store(ConstantPool::headerOffset(ShowText::readingRam), header);
    EXPECT_EQ(pool.text(ShowText::readingRam), "Reading");
    EXPECT_EQ(pool.text(ShowText::readingRom), "Reading ROM...");
}

// Behind each text of odd length, so that the next entry starts at an even
// offset: the bytes the program's image has always held there.
TEST_F(ConstantPoolTest, FillBytesFollowTheTextsOfOddLength) {
    struct Fill {
        std::uint16_t offset;
        std::uint8_t byte;
    };
    // Each offset is the end of an odd-length text: 84 + 19 gives 103, and the fill byte there
    // moves the next header to 104.
    const Fill fills[] = {
        {103, 0x50}, {133, 0x6B}, {217, 0xB2}, {279, 0xE3}, {387, 0x22}, {509, 0x0A},  {591, 0xDF},
        {651, 0xB1}, {757, 0x95}, {869, 0xFA}, {937, 0x49}, {969, 0x66}, {1035, 0x89}, {1145, 0x55},
    };
    for (const Fill& fill : fills) {
        EXPECT_EQ(segment->peekByte(fill.offset), fill.byte) << "offset " << fill.offset;
    }
}

TEST_F(ConstantPoolTest, NumbersAreSinglesInPlace) {
    struct Entry {
        ShowNumber number;
        std::uint16_t offset;
        Single value;
        std::array<std::uint8_t, 4> bytes;
    };
    // The bytes are IEEE single precision, lowest byte first. Forty is 1.25 times 2 to the 5th,
    // which makes 42200000h and is stored as 00 00 20 42.
    const Entry entries[] = {
        {ShowNumber::romStart, 324, 65510, {0x00, 0xE6, 0x7F, 0x47}},
        {ShowNumber::one, 328, 1, {0x00, 0x00, 0x80, 0x3F}},
        {ShowNumber::bellCode, 332, 7, {0x00, 0x00, 0xE0, 0x40}},
        {ShowNumber::zero, 336, 0, {0x00, 0x00, 0x00, 0x00}},
        {ShowNumber::forty, 340, 40, {0x00, 0x00, 0x20, 0x42}},
        {ShowNumber::highestShownCode, 344, 212, {0x00, 0x00, 0x54, 0x43}},
        {ShowNumber::romWidth, 348, 10, {0x00, 0x00, 0x20, 0x41}},
        {ShowNumber::minusOne, 352, -1, {0x00, 0x00, 0x80, 0xBF}},
        {ShowNumber::romLimit, 356, 64000, {0x00, 0x00, 0x7A, 0x47}},
        {ShowNumber::thousandTwentyFour, 378, 1024, {0x00, 0x00, 0x80, 0x44}},
        {ShowNumber::noiseScale, 412, 100, {0x00, 0x00, 0xC8, 0x42}},
        {ShowNumber::noiseBaseCode, 416, 65, {0x00, 0x00, 0x82, 0x42}},
        {ShowNumber::shortPause, 420, 4000, {0x00, 0x00, 0x7A, 0x45}},
        {ShowNumber::mediumPause, 466, 8000, {0x00, 0x00, 0xFA, 0x45}},
        {ShowNumber::longPause, 560, 9000, {0x00, 0xA0, 0x0C, 0x46}},
    };
    static_assert(std::size(entries) == showNumbers.size());
    for (const Entry& entry : entries) {
        SCOPED_TRACE(testing::Message() << "offset " << entry.offset << " value " << entry.value);
        EXPECT_EQ(ConstantPool::numberOffset(entry.number), entry.offset);
        for (std::size_t i = 0; i < entry.bytes.size(); ++i) {
            const auto offset = static_cast<std::uint16_t>(entry.offset + i);
            EXPECT_EQ(segment->peekByte(offset), entry.bytes[i]) << "byte " << i;
        }
        // Exact comparison is right here: the values are whole numbers small enough for a Single
        // to hold without rounding.
        EXPECT_EQ(pool.number(entry.number), entry.value);
    }
}

}  // namespace
}  // namespace tmorph
