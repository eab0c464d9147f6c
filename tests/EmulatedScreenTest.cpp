/*
 * Feeds escape sequences to an emulated screen and reads cell colours back, to tell which
 * background an erased cell gets. The parameterized cases run with erasing in the default colours:
 * each feed goes in order to one emulator, one blanked cell is checked, and then a fresh character
 * shows the pen. The last test covers an emulator built without that choice.
 */
#include "testkit/EmulatedScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/CaseName.h"

namespace tmorph {
namespace {

using testkit::EmulatedScreen;
using testkit::ScreenPicture;

// Erasing in the default colours: each control that blanks cells leaves them
// in the terminal's default colours, whatever the program's pen, and the pen
// is the program's again afterwards. The output may come cut anywhere.
struct BlankingCase {
    const char* name;
    std::vector<std::string> feeds;
    // Counted from 1, as in the cursor sequences: on the 5 by 10 screen the last cell is 5, 10.
    int row;  // a cell the control blanked
    int column;
};

std::ostream& operator<<(std::ostream& out, const BlankingCase& c) { return out << c.name; }

class EmulatorErasingInDefaultColours : public testing::TestWithParam<BlankingCase> {};

TEST_P(EmulatorErasingInDefaultColours, BlanksInTheDefaultColoursAndKeepsThePen) {
    const BlankingCase& c = GetParam();
    EmulatedScreen emulator(5, 10, EmulatedScreen::Erase::inDefaultColours);
    for (const std::string& feed : c.feeds) emulator.feed(feed);
    EXPECT_EQ(emulator.background(c.row, c.column), ScreenPicture::Colour::terminalDefault())
        << emulator.dump();
    // Sets no colours of its own, so the x shows whatever pen the feeds left; every case must
    // therefore end with 37;40 in force.
    emulator.feed("\x1b[3;3Hx");
    EXPECT_EQ(emulator.foreground(3, 3), ScreenPicture::Colour::palette(7));
    EXPECT_EQ(emulator.background(3, 3), ScreenPicture::Colour::palette(0));
}

// In DeleteCharacter the ten letters fill row 1, and deleting the first shifts the rest left, so
// column 10 is the blanked one. The literal in IndexEscape is split because D is a hex digit and
// would otherwise be read as part of the \x1b escape.
INSTANTIATE_TEST_SUITE_P(
    Controls, EmulatorErasingInDefaultColours,
    testing::Values(
        BlankingCase{"Clear", {"\x1b[37;40m\x1b[H\x1b[2J"}, 4, 9},
        BlankingCase{"EraseLine", {"\x1b[37;40mabc\x1b[1;2H\x1b[K"}, 1, 2},
        BlankingCase{"DeleteCharacter", {"\x1b[37;40mabcdefghij\x1b[1;1H\x1b[P"}, 1, 10},
        BlankingCase{"InsertCharacter", {"\x1b[37;40mabc\x1b[1;1H\x1b[1@"}, 1, 1},
        BlankingCase{"LineFeedOnTheBottomRow", {"\x1b[37;40m\x1b[5;1Habc\n"}, 5, 1},
        BlankingCase{"ScrollUp", {"\x1b[37;40m\x1b[5;1Habc\x1b[2S"}, 5, 1},
        BlankingCase{"IndexEscape",
                     {"\x1b[37;40m\x1b[5;1Habc\x1b"
                      "D"},
                     5,
                     2},
        BlankingCase{"CutAcrossFeeds", {"\x1b[37;4", "0mabc\x1b[1;1H\x1b", "[", "K"}, 1, 1},
        BlankingCase{
            "ExtendedColours", {"\x1b[38;5;7;48;5;0mabc\x1b[1;1H\x1b[K\x1b[37;40m"}, 1, 1}),
    testkit::CaseName{});

TEST(EmulatedScreen, ErasesInTheCurrentColoursByDefault) {
    EmulatedScreen emulator(5, 10);
    // The same bytes as the Clear case, so only the erase mode accounts for the different
    // background.
    emulator.feed("\x1b[37;40m\x1b[H\x1b[2J");
    EXPECT_EQ(emulator.background(4, 9), ScreenPicture::Colour::palette(0));
}

}  // namespace
}  // namespace tmorph
