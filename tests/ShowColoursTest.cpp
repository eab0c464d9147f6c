// The show's colours as a user sees them, through a terminal emulator that
// reads each cell's colours (a palette entry, a direct RGB value or the
// terminal's own): the PC's light grey on black as exactly as the terminal
// at hand shows them, in direct colours where its entry or COLORTERM says
// it takes them, in the palette's fixed entries with 256 colours, in colours
// 7 on 0 with fewer, and none at all where NO_COLOR asks for none or the
// terminal has none. On a terminal larger than the picture, the cells
// outside it in the terminal's own colours throughout.

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/terminal/PictureColours.h"
#include "testkit/CaseName.h"
#include "testkit/ColourTerminalTypes.h"
#include "testkit/CompiledTerminfo.h"
#include "testkit/ProgramPaths.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowColours.h"
#include "testkit/ShowSession.h"

namespace tmorph::testkit {
namespace {

using Depth = PictureColours::Depth;

// The stepped show on the type, looked up among the colour tests' types
// first, with the variables given.
ProgramLaunch steppedShowOn(const char* term, const CompiledTerminfo& database,
                            const std::vector<std::string>& variables = {}) {
    ProgramLaunch launch = ProgramLaunch::of(paths::steppedProgram);
    launch.term = term;
    launch.extraEnvironment = database.environment();
    launch.extraEnvironment.insert(launch.extraEnvironment.end(), variables.begin(),
                                   variables.end());
    return launch;
}

struct ColourCase {
    const char* name;
    const char* term;
    std::vector<std::string> environment;  // NO_COLOR, COLORTERM
    Depth colours;

    friend std::ostream& operator<<(std::ostream& out, const ColourCase& c) {
        return out << c.name;
    }
};

class ShowColoursOnTheTerminal : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ShowColoursOnTheTerminal, AreThePCsAsExactlyAsItShowsThem) {
    const ColourCase& c = GetParam();
    const CompiledTerminfo database{std::string(colourTerminalTypes)};
    ShowSession session(steppedShowOn(c.term, database, c.environment), {25, 80});
    const ShowColours colours = ShowColours::at(c.colours);

    // The first pause: every cell as the undisturbed show's, in these colours.
    ASSERT_TRUE(session.awaitPause()) << "the show ended before its first pause";
    EXPECT_TRUE(showsPause(1, session.screen().picture(), c.colours));
    EXPECT_EQ(session.runToEnd(), WaitStatus::exited(0));
    const ScreenPicture picture = session.screen().picture();
    EXPECT_TRUE(showsFinalPicture(picture));
    EXPECT_TRUE(showsFinalColours(picture, colours));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ShowColoursOnTheTerminal,
    ::testing::Values(
        // Direct colours, as the entry declares them.
        ColourCase{"DirectByTheFlag", "tmorph-direct", {}, Depth::direct},
        ColourCase{"DirectByTheBitsOfEachPrimary", "tmorph-direct-bits", {}, Depth::direct},
        ColourCase{"DirectByTheBitsListed", "tmorph-direct-listed", {}, Depth::direct},
        ColourCase{"DirectInFormsOfItsOwn", "tmorph-rgb-forms", {}, Depth::direct},
        // Direct colours, as the environment says the terminal takes them.
        ColourCase{"TrueColor", "xterm-256color", {"COLORTERM=truecolor"}, Depth::direct},
        ColourCase{"TwentyFourBits", "xterm-256color", {"COLORTERM=24bit"}, Depth::direct},
        ColourCase{"TrueColorInCapitals", "xterm-256color", {"COLORTERM=TRUECOLOR"}, Depth::direct},
        ColourCase{"SomeOtherColorTerm", "xterm-256color", {"COLORTERM=yes"}, Depth::fixedPalette},
        // An outer terminal's COLORTERM, as inside GNU screen, which takes no
        // direct colours: its 8 colours.
        ColourCase{"TrueColorOnEightColours", "screen", {"COLORTERM=truecolor"}, Depth::basic},
        ColourCase{"FixedPalette", "xterm-256color", {}, Depth::fixedPalette},
        ColourCase{"Console", "linux", {}, Depth::basic},
        ColourCase{"NoColours", "tmorph-mono", {}, Depth::none},
        // NO_COLOR, set and not empty, over whatever the terminal can do.
        ColourCase{"NoColor", "xterm-256color", {"NO_COLOR=1"}, Depth::none},
        ColourCase{"NoColorOverDirectColours", "tmorph-direct", {"NO_COLOR=yes"}, Depth::none},
        ColourCase{"NoColorOverTrueColor",
                   "xterm-256color",
                   {"NO_COLOR=0", "COLORTERM=truecolor"},
                   Depth::none},
        ColourCase{"NoColorOnTheConsole", "linux", {"NO_COLOR=1"}, Depth::none},
        // Set but empty: no wish at all.
        ColourCase{"EmptyNoColor", "xterm-256color", {"NO_COLOR="}, Depth::fixedPalette}),
    CaseName{});

struct WindowCase {
    const char* name;
    const char* term;
    EmulatedScreen::Erase erase;
    Depth colours;

    friend std::ostream& operator<<(std::ostream& out, const WindowCase& c) {
        return out << c.name;
    }
};

class WindowAroundTheShow : public ::testing::TestWithParam<WindowCase> {};

// At every pause every cell of the picture as the undisturbed show's, in the
// type's colours, blanks included, and every cell outside it a blank in the
// terminal's own colours; at the end the same, the rows from 24 down in the
// terminal's own colours too.
TEST_P(WindowAroundTheShow, StaysInTheTerminalsOwnColoursAtEveryPauseAndAtTheEnd) {
    const WindowCase& c = GetParam();
    const CompiledTerminfo database{std::string(colourTerminalTypes)};
    ShowSession session(steppedShowOn(c.term, database), {50, 132}, PseudoTerminal::Stepping::on,
                        c.erase);
    int pause = 0;
    while (session.awaitPause()) {
        ++pause;
        EXPECT_TRUE(showsPause(pause, session.screen().picture(), c.colours));
        session.resume();
    }
    EXPECT_EQ(pause, 11);
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(0));
    const ScreenPicture picture = session.screen().picture();
    EXPECT_TRUE(showsFinalPicture(picture));
    EXPECT_TRUE(showsFinalColours(picture, ShowColours::at(c.colours)));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, WindowAroundTheShow,
    ::testing::Values(WindowCase{"BackColourErase", "xterm-256color",
                                 EmulatedScreen::Erase::inCurrentColours, Depth::fixedPalette},
                      WindowCase{"NoBackColourErase", "tmorph-no-bce",
                                 EmulatedScreen::Erase::inDefaultColours, Depth::fixedPalette},
                      // As kitty: no back-colour erase in its entry, but erasing
                      // in the current colours and scrolling in its own.
                      WindowCase{"ErasingInCurrentColoursScrollingInItsOwn", "tmorph-no-bce",
                                 EmulatedScreen::Erase::scrollingInDefaultColours,
                                 Depth::fixedPalette},
                      WindowCase{"BackColourEraseScrollingInItsOwn", "xterm-256color",
                                 EmulatedScreen::Erase::scrollingInDefaultColours,
                                 Depth::fixedPalette},
                      WindowCase{"EightColoursNoBackColourErase", "screen",
                                 EmulatedScreen::Erase::inDefaultColours, Depth::basic},
                      WindowCase{"DirectColours", "tmorph-direct",
                                 EmulatedScreen::Erase::inCurrentColours, Depth::direct}),
    CaseName{});

}  // namespace
}  // namespace tmorph::testkit
