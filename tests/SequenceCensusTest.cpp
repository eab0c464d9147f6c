// The census of a terminal byte stream (bench/SequenceCensus), which tells
// in the renderers' comparison where the bytes went: each sequence must land
// in its kind, whole, and every byte must be counted once.

#include <array>
#include <cstddef>
#include <gtest/gtest.h>
#include <ostream>
#include <string_view>
#include <vector>

#include "bench/SequenceCensus.h"
#include "testkit/CaseName.h"

namespace tmorph {
namespace {

using Kind = SequenceCensus::Kind;

struct Tally {
    Kind kind;
    std::size_t bytes;
    std::size_t items;
};

struct CensusCase {
    const char* name;
    std::string_view stream;
    std::vector<Tally> expected;  // every other kind counts nothing

    friend std::ostream& operator<<(std::ostream& out, const CensusCase& c) {
        return out << c.name;
    }
};

class Census : public ::testing::TestWithParam<CensusCase> {};

TEST_P(Census, SortsEachSequenceIntoItsKind) {
    const CensusCase& census = GetParam();
    SequenceCensus counted;
    counted.count(census.stream);

    std::array<Tally, SequenceCensus::kindCount> wanted{};
    for (int kind = 0; kind < SequenceCensus::kindCount; ++kind) {
        wanted[static_cast<std::size_t>(kind)] = Tally{static_cast<Kind>(kind), 0, 0};
    }
    for (const Tally& tally : census.expected) wanted[tally.kind] = tally;
    std::size_t allBytes = 0;
    for (const Tally& tally : wanted) {
        EXPECT_EQ(counted.bytes(tally.kind), tally.bytes) << SequenceCensus::names[tally.kind];
        EXPECT_EQ(counted.items(tally.kind), tally.items) << SequenceCensus::names[tally.kind];
        allBytes += counted.bytes(tally.kind);
    }
    EXPECT_EQ(allBytes, census.stream.size()) << "bytes counted twice or not at all";
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Census,
    ::testing::Values(
        CensusCase{"Nothing", "", {}},
        CensusCase{"PrintableText", "Hello!", {{SequenceCensus::text, 6, 6}}},
        // Items of text are characters: a glyph's UTF-8 bytes are one.
        CensusCase{"Utf8GlyphsAreOneCharacterEach",
                   "\xC3\xA8\xE2\x96\x91x",
                   {{SequenceCensus::text, 6, 3}}},
        CensusCase{"CursorAddressAndColumnAddress",
                   "\x1b[22;30H\x1b[30G",
                   {{SequenceCensus::cursorMove, 13, 2}}},
        // The cursor saved and restored (ESC 7, ESC 8) with a private final.
        CensusCase{"RelativeMovesAndControls",
                   "\x1b[12B\x1b[A\r\b\t\x1b"
                   "7\x1b"
                   "8",
                   {{SequenceCensus::cursorMove, 15, 7}}},
        CensusCase{"LineFeedsOnTheirOwn", "\n\n", {{SequenceCensus::lineFeed, 2, 2}}},
        CensusCase{"ScrollsAndTheScrollRegion",
                   "\x1b[3S\x1b[1;24r\x1bM\x1b"
                   "D",
                   {{SequenceCensus::scroll, 15, 4}}},
        CensusCase{"InsertsAndDeletes",
                   "\x1b[2P\x1b[P\x1b[1@\x1b[3L\x1b[M",
                   {{SequenceCensus::insertDelete, 18, 5}}},
        CensusCase{"Erases", "\x1b[K\x1b[2J\x1b[5X", {{SequenceCensus::erase, 11, 3}}},
        CensusCase{
            "Repeat", "x\x1b[79b", {{SequenceCensus::text, 1, 1}, {SequenceCensus::repeat, 5, 1}}},
        CensusCase{
            "Attributes", "\x1b[m\x1b[37m\x1b[38;5;248m", {{SequenceCensus::attributes, 19, 3}}},
        CensusCase{"Modes", "\x1b[?25l\x1b[4h\x1b[?7h\x1b[4l", {{SequenceCensus::modes, 19, 4}}},
        // A character set chosen, a cursor style (an intermediate before the
        // final), the keypad's application mode (a private final), a bell, a
        // NUL.
        CensusCase{"Other",
                   std::string_view("\x1b(B\x1b[2 q\x1b=\a\0", 12),
                   {{SequenceCensus::other, 12, 5}}},
        // What the renderer sent for one picture of the RAM sweep on
        // xterm-256color (docs/renderer.md).
        CensusCase{"ATickerPicture",
                   "\r\x1b[2P\x1b[30GPHHe",
                   {{SequenceCensus::cursorMove, 6, 2},
                    {SequenceCensus::insertDelete, 4, 1},
                    {SequenceCensus::text, 4, 4}}},
        // The first picture's start: cursor hidden, attributes, colours,
        // region, clear, then text on two lines.
        CensusCase{"AFirstPicture",
                   "\x1b[?25l\x1b(B\x1b[m\x1b[37m\x1b[40m\x1b[1;24r\x1b[H\x1b[2JAB\nCD",
                   {{SequenceCensus::modes, 6, 1},
                    {SequenceCensus::other, 3, 1},
                    {SequenceCensus::attributes, 13, 3},
                    {SequenceCensus::scroll, 7, 1},
                    {SequenceCensus::cursorMove, 3, 1},
                    {SequenceCensus::erase, 4, 1},
                    {SequenceCensus::text, 4, 4},
                    {SequenceCensus::lineFeed, 1, 1}}}),
    testkit::CaseName());

// Counts add up over the pieces a stream comes in, as the comparison feeds
// it flush by flush.
TEST(CensusOverPieces, AddsUpWhatEachPieceHolds) {
    SequenceCensus census;
    census.count("\x1b[2PAB");
    census.count("\x1b[2PC\n");
    EXPECT_EQ(census.bytes(SequenceCensus::insertDelete), 8u);
    EXPECT_EQ(census.items(SequenceCensus::insertDelete), 2u);
    EXPECT_EQ(census.items(SequenceCensus::text), 3u);
    EXPECT_EQ(census.items(SequenceCensus::lineFeed), 1u);
}

}  // namespace
}  // namespace tmorph
