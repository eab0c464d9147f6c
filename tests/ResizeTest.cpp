// The window resized in the middle of the show: the picture is redrawn for
// the new size, nothing is drawn while the window is below 80 by 24, and the
// show goes on to its end either way. The end gives the terminal back for
// its size at that moment, even when no resize signal told of it.

#include <csignal>
#include <cstddef>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "testkit/CaseName.h"
#include "testkit/DisturbedShow.h"
#include "testkit/GivenBackChecks.h"
#include "testkit/ProgramPaths.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowSession.h"
#include "testkit/TerminalPeer.h"

namespace tmorph::testkit {
namespace {

using Size = PseudoTerminal::Size;

constexpr Size standardSize{25, 80};
constexpr Size larger{40, 100};
constexpr Size tooSmall{20, 70};

// A resize at a pause makes the show redraw at once; the redraw is all there
// when its first bytes have come and the show waits for its release again.
void resizeAndAwaitTheRedraw(ShowSession& session, Size size) {
    session.resize(size);
    ASSERT_TRUE(session.terminal().readOutput(PseudoTerminal::pauseTimeout))
        << "nothing was drawn for " << size.columns << "x" << size.rows;
    session.terminal().awaitWaitingForInput("the show standing still after its redraw");
    session.refresh();
}

TEST(Resize, LargerThenTooSmallThenStandardRedrawsWholePicturesAndDrawsNothingInBetween) {
    constexpr int firstPause = 5;
    ShowSession session(ProgramLaunch::of(paths::steppedProgram), standardSize);
    stepToPause(session, firstPause);

    resizeAndAwaitTheRedraw(session, larger);
    EXPECT_TRUE(showsPause(firstPause, session.screen().picture())) << "redrawn at 100x40";
    session.resume();
    ASSERT_TRUE(session.awaitPause());
    EXPECT_TRUE(showsPause(firstPause + 1, session.screen().picture())) << "going on at 100x40";

    session.resize(tooSmall);
    const std::size_t bytesBefore = session.terminal().outputBytes();
    session.resume();
    ASSERT_TRUE(session.awaitPause());
    EXPECT_EQ(session.terminal().outputBytes(), bytesBefore)
        << "the show drew on a 70x20 terminal:\n"
        << session.screen().dump();

    resizeAndAwaitTheRedraw(session, standardSize);
    EXPECT_TRUE(showsPause(firstPause + 2, session.screen().picture())) << "redrawn at 80x25";
    session.resume();
    ASSERT_TRUE(session.awaitPause());
    EXPECT_TRUE(showsPause(firstPause + 3, session.screen().picture())) << "going on at 80x25";

    EXPECT_EQ(session.runToEnd(), WaitStatus::exited(0));
    EXPECT_TRUE(showsFinalPicture(session.screen().picture()));
}

// A parent that ignored the resize signal (and the continue) does not keep
// the program from redrawing for the new size: it has something to tell.
TEST(Resize, WithTheSignalIgnoredByTheParentStillRedrawsForTheNewSize) {
    constexpr int firstPause = 5;
    ShowSession session(
        ProgramLaunch::shellScript("trap '' WINCH CONT; exec \"$0\"", paths::steppedProgram),
        standardSize);
    stepToPause(session, firstPause);
    resizeAndAwaitTheRedraw(session, larger);
    EXPECT_TRUE(showsPause(firstPause, session.screen().picture())) << "redrawn at 100x40";
    EXPECT_EQ(session.runToEnd(), WaitStatus::exited(0));
    EXPECT_TRUE(showsFinalPicture(session.screen().picture()));
}

// With the resize signal blocked by the parent the program hears of no
// resize; it reads the size when it gives the terminal back, so that the
// scroll region spans the whole grown terminal, at the show's end and at an
// ending by a signal alike.
struct BlindResize {
    const char* name;
    int endingSignal;  // 0: the show runs to its end

    friend std::ostream& operator<<(std::ostream& out, const BlindResize& c) {
        return out << c.name;
    }
};

class ResizeUnheard : public ::testing::TestWithParam<BlindResize> {};

TEST_P(ResizeUnheard, TheTerminalIsGivenBackForItsSizeAtThatMoment) {
    DisturbedShow show(DisturbedShow::withTheShim(ProgramLaunch::of(paths::steppedProgram),
                                                  "TMORPH_SHIM_BLOCK=" + std::to_string(SIGWINCH)),
                       standardSize);
    show.stepToPause(5);
    ShowSession& session = show.session();
    const TerminalPeer& peer = show.peer();
    session.resize({30, 80});

    if (GetParam().endingSignal == 0) {
        EXPECT_EQ(session.runToEnd(), WaitStatus::exited(0));
    } else {
        session.terminal().sendSignal(GetParam().endingSignal);
        EXPECT_EQ(session.waitForExit(), WaitStatus::killedBy(GetParam().endingSignal));
    }
    EXPECT_TRUE(givenBackWhole(session, peer));
}

INSTANTIATE_TEST_SUITE_P(Endings, ResizeUnheard,
                         ::testing::Values(BlindResize{"ShowsEnd", 0},
                                           BlindResize{"Sigterm", SIGTERM}),
                         testkit::CaseName());

}  // namespace
}  // namespace tmorph::testkit
