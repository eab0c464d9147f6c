/*
 * Checks which colours blanked cells take in each of three erase modes of the emulated screen.
 * Every test builds a fresh screen of 5 rows and 10 columns, feeds it raw escape sequences and
 * reads single cells back by row and column, both counted from 1 as in the cursor addresses. The
 * pen cannot be read directly, so two of the suites print an x at row 3, column 3 after the
 * blanking and take the pen from that cell's colours.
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
    // Fed one after another to the same screen, so a sequence cut between two elements has to be
    // completed by the later one. Whatever the case tests, the pen must end as 37;40, because the
    // shared test body checks for palette 7 on palette 0.
    std::vector<std::string> feeds;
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
    // The x is drawn with whatever pen is in force now; had the blanking left the default colours
    // selected, this cell would show them.
    emulator.feed("\x1b[3;3Hx");
    EXPECT_EQ(emulator.foreground(3, 3), ScreenPicture::Colour::palette(7));
    EXPECT_EQ(emulator.background(3, 3), ScreenPicture::Colour::palette(0));
}

// DeleteCharacter fills all ten columns first: deleting at column 1 shifts the row left, so the
// blank appears at column 10. ScrollUp by 2 brings in rows 4 and 5. IndexEscape splits its literal
// because D is a hex digit and would otherwise be read as part of \x1b. CutAcrossFeeds cuts both
// inside the number 40 and between the characters of the erase.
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

// Whatever the form of the pen's colours, it is the program's again after a
// control that blanked in the default colours.
struct PenCase {
    const char* name;
    // Escape sequences that set both colours, fed ahead of the text.
    const char* pen;
    ScreenPicture::Colour foreground;
    ScreenPicture::Colour background;
};

std::ostream& operator<<(std::ostream& out, const PenCase& c) { return out << c.name; }

class PenAfterBlanking : public testing::TestWithParam<PenCase> {};

TEST_P(PenAfterBlanking, IsTheProgramsAgain) {
    const PenCase& c = GetParam();
    EmulatedScreen emulator(5, 10, EmulatedScreen::Erase::inDefaultColours);
    // The erase starts at column 1 of the written row, so the b at column 2 is among the cells it
    // blanks.
    emulator.feed(std::string(c.pen) + "abc\x1b[1;1H\x1b[K\x1b[3;3Hx");
    EXPECT_EQ(emulator.background(1, 2), ScreenPicture::Colour::terminalDefault());
    EXPECT_EQ(emulator.foreground(3, 3), c.foreground);
    EXPECT_EQ(emulator.background(3, 3), c.background);
}

// Direct colours are packed as red, green, blue: 170 is 0xAA, giving 0xAAAAAA. In BothInOne the 2
// after 38 takes three numbers, so 48 starts the background within the same sequence.
INSTANTIATE_TEST_SUITE_P(
    Pens, PenAfterBlanking,
    testing::Values(
        PenCase{"Palette256", "\x1b[38;5;248m\x1b[48;5;16m", ScreenPicture::Colour::palette(248),
                ScreenPicture::Colour::palette(16)},
        PenCase{"DirectWithSemicolons", "\x1b[38;2;170;170;170m\x1b[48;2;0;0;0m",
                ScreenPicture::Colour::direct(0xAAAAAA), ScreenPicture::Colour::direct(0x000000)},
        PenCase{"DirectWithColons", "\x1b[38:2:170:170:170m\x1b[48:2:0:0:0m",
                ScreenPicture::Colour::direct(0xAAAAAA), ScreenPicture::Colour::direct(0x000000)},
        PenCase{"BothInOne", "\x1b[38;2;170;170;170;48;5;16m",
                ScreenPicture::Colour::direct(0xAAAAAA), ScreenPicture::Colour::palette(16)}),
    testkit::CaseName{});

// Scrolling in the default colours: the rows a scroll brings in come in the
// terminal's default colours, while erases and shifts blank in the current
// ones.
struct ScrollingCase {
    const char* name;
    const char* control;  // after the pen, with the cursor on the bottom row
    int row;              // a cell it blanked
    int column;
    bool inDefaultColours;
};

std::ostream& operator<<(std::ostream& out, const ScrollingCase& c) { return out << c.name; }

class EmulatorScrollingInDefaultColours : public testing::TestWithParam<ScrollingCase> {};

TEST_P(EmulatorScrollingInDefaultColours, BlanksOnlyTheRowsScrolledInInTheDefaultColours) {
    const ScrollingCase& c = GetParam();
    EmulatedScreen emulator(5, 10, EmulatedScreen::Erase::scrollingInDefaultColours);
    // Fills the bottom row in palette 7 on 0, then puts the cursor on column 2, where the control
    // starts unless it moves the cursor itself.
    emulator.feed(std::string("\x1b[37;40m\x1b[5;1Habcdefghij\x1b[5;2H") + c.control);
    const ScreenPicture::Colour expected = c.inDefaultColours
                                               ? ScreenPicture::Colour::terminalDefault()
                                               : ScreenPicture::Colour::palette(0);
    EXPECT_EQ(emulator.background(c.row, c.column), expected) << emulator.dump();
}

// From column 2, EraseCharacters blanks columns 2 to 4, so column 4 is the last one affected.
// DeleteCharacter pulls the rest of the row left and blanks column 10. Clear is checked on row 3,
// which held no text, so palette 0 there comes from the clear itself.
INSTANTIATE_TEST_SUITE_P(Controls, EmulatorScrollingInDefaultColours,
                         testing::Values(ScrollingCase{"LineFeedOnTheBottomRow", "\n", 5, 1, true},
                                         ScrollingCase{"ScrollUp", "\x1b[1S", 5, 1, true},
                                         ScrollingCase{"IndexEscape",
                                                       "\x1b"
                                                       "D",
                                                       5, 1, true},
                                         ScrollingCase{"ReverseIndexAtTheTop", "\x1b[1;1H\x1bM", 1,
                                                       1, true},
                                         ScrollingCase{"EraseLine", "\x1b[K", 5, 2, false},
                                         ScrollingCase{"EraseCharacters", "\x1b[3X", 5, 4, false},
                                         ScrollingCase{"DeleteCharacter", "\x1b[P", 5, 10, false},
                                         ScrollingCase{"InsertCharacter", "\x1b[@", 5, 2, false},
                                         ScrollingCase{"Clear", "\x1b[2J", 3, 3, false}),
                         testkit::CaseName{});

TEST(EmulatedScreen, ErasesInTheCurrentColoursByDefault) {
    // Leaves out the erase mode, so the constructor's default is what gets tested.
    EmulatedScreen emulator(5, 10);
    emulator.feed("\x1b[37;40m\x1b[H\x1b[2J");
    EXPECT_EQ(emulator.background(4, 9), ScreenPicture::Colour::palette(0));
}

}  // namespace
}  // namespace tmorph
