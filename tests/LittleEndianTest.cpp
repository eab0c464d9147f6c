/*
 * Checks that integers are read, written and appended low byte first, in containers of both
 * unsigned bytes and chars, and that a span too short for the type throws std::out_of_range.
 */
#include "console/machine/LittleEndian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tmorph {
namespace {

// Numbers whose bytes are all different, and bytes with the top bit set,
// which a char holding them reads as negative.
TEST(LittleEndian, ReadsTheLeastSignificantByteFirst) {
    const std::array<std::uint8_t, 4> bytes = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(LittleEndian::read<std::uint16_t>(std::span(bytes)), 0x5678);
    EXPECT_EQ(LittleEndian::read<std::uint32_t>(std::span(bytes)), 0x12345678u);
    const std::string text("\x9d\xec\xff\x80", 4);
    // 0x9D + (0xEC << 8) = 0xEC9D; a sign-extended 0x9D would fill the upper byte with ones.
    EXPECT_EQ(LittleEndian::read<std::uint16_t>(std::span(text)), 0xEC9D);
    EXPECT_EQ(LittleEndian::read<std::uint32_t>(std::span(text)), 0x80FFEC9Du);
}

TEST(LittleEndian, WritesWhatItReadsBack) {
    std::array<std::uint8_t, 5> bytes{};
    // Starting at index 1 fills the array exactly to its end and leaves bytes[0] alone.
    LittleEndian::write(std::uint32_t{0x3F800000}, std::span(bytes).subspan(1));
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 5>{0x00, 0x00, 0x00, 0x80, 0x3F}));
    std::array<char, 2> word{};
    LittleEndian::write(std::uint16_t{60505}, std::span(word));
    EXPECT_EQ(LittleEndian::read<std::uint16_t>(std::span(word)), 60505);
    // 60505 is 0xEC59. Where char is signed, both checks need the cast: 0xEC would compare as -20.
    EXPECT_EQ(static_cast<unsigned char>(word[0]), 0x59);
    EXPECT_EQ(static_cast<unsigned char>(word[1]), 0xEC);
}

TEST(LittleEndian, AppendsToStringsAndVectors) {
    std::vector<std::uint8_t> bytes = {0xAA};
    // The AA already there must stay in front of the new bytes.
    LittleEndian::append(bytes, std::uint16_t{0x0102});
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xAA, 0x02, 0x01}));
    std::string text;
    LittleEndian::append(text, std::uint32_t{0xC3B2A190});
    EXPECT_EQ(text, std::string("\x90\xa1\xb2\xc3", 4));
}

TEST(LittleEndian, RefusesTooFewBytes) {
    const std::array<std::uint8_t, 3> bytes{};
    EXPECT_THROW(LittleEndian::read<std::uint32_t>(std::span(bytes)), std::out_of_range);
    std::array<std::uint8_t, 1> one{};
    EXPECT_THROW(LittleEndian::write(std::uint16_t{1}, std::span(one)), std::out_of_range);
    // The low byte 1 would have fitted, so a 0 here shows that the refused write stored nothing.
    EXPECT_EQ(one[0], 0);
}

}  // namespace
}  // namespace tmorph
