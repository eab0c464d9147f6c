// The window resized in the middle of the show: the picture is redrawn for
// the new size, nothing is drawn while the window is below 80 by 24, and the
// show goes on to its end either way.

#include <cstddef>
#include <gtest/gtest.h>

#include "testkit/ProgramPaths.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowSession.h"

namespace tmorph::harness {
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

}  // namespace
}  // namespace tmorph::harness
