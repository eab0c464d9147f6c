#include "show/ConstantPool.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "console/machine/DataSegment.h"

namespace tmorph {
namespace {

class ConstantPoolTest : public ::testing::Test {
protected:
    std::uint16_t wordAt(std::uint16_t offset) const {
        return static_cast<std::uint16_t>(segment->peekByte(offset) |
                                          segment->peekByte(static_cast<std::uint16_t>(offset + 1))
                                              << 8);
    }

    std::unique_ptr<DataSegment> segment = std::make_unique<DataSegment>();
    ConstantPool pool{*segment};
};

TEST_F(ConstantPoolTest, BytesAtTheEdgesOfTheFirstAndLastTexts) {
    struct Expected {
        std::uint16_t offset;
        std::uint8_t byte;
    };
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
    };
    const Entry entries[] = {
        {ShowText::maker, 80},
        {ShowText::sharewareNotice, 104},
        {ShowText::title, 134},
        {ShowText::empty, 168},
        {ShowText::moreInformation, 172},
        {ShowText::patience, 218},
        {ShowText::screenIsNormal, 280},
        {ShowText::readingRom, 306},
        {ShowText::readingRam, 360},
        {ShowText::blank, 382},
        {ShowText::readingBiosCmos, 388},
        {ShowText::analyzing, 424},
        {ShowText::testingRam, 470},
        {ShowText::readingDos, 510},
        {ShowText::coprocessorTest, 536},
        {ShowText::addingEmulation, 564},
        {ShowText::converting, 592},
        {ShowText::writingChanges, 652},
        {ShowText::testingSpeed, 684},
        {ShowText::successful, 704},
        {ShowText::processorType, 730},
        {ShowText::old386, 750},
        {ShowText::modifyingCpu, 758},
        {ShowText::new486, 830},
        {ShowText::conversionSuccessful, 840},
        {ShowText::mathInstalled, 870},
        {ShowText::cpuInstalled, 912},
        {ShowText::coprocessorInstalled, 938},
        {ShowText::done, 970},
        {ShowText::enjoy, 1036},
        {ShowText::resetting, 1090},
    };
    static_assert(std::size(entries) == showTexts.size());
    for (const Entry& entry : entries) {
        const std::string_view literal = literalOf(entry.text);
        SCOPED_TRACE(testing::Message() << "header " << entry.header << " \"" << literal << "\"");
        EXPECT_EQ(ConstantPool::headerOffset(entry.text), entry.header);
        EXPECT_EQ(wordAt(entry.header), literal.size());
        EXPECT_EQ(wordAt(static_cast<std::uint16_t>(entry.header + 2)), entry.header + 4);
        EXPECT_EQ(segment->view(static_cast<std::uint16_t>(entry.header + 4), literal.size()),
                  literal);

        const std::string_view text = pool.text(entry.text);
        const auto textStart = static_cast<std::uint16_t>(entry.header + 4);
        EXPECT_EQ(text, literal);
        EXPECT_EQ(static_cast<const void*>(text.data()),
                  static_cast<const void*>(segment->view(textStart, 0).data()))
            << "the text is not read from the segment";
    }
}

TEST_F(ConstantPoolTest, NumbersAreSinglesInPlace) {
    struct Entry {
        ShowNumber number;
        std::uint16_t offset;
        Single value;
        std::array<std::uint8_t, 4> bytes;
    };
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
        EXPECT_EQ(pool.number(entry.number), entry.value);
    }
}

}  // namespace
}  // namespace tmorph
