#include "show/ConversionShow.h"

#include <gtest/gtest.h>

#include "console/frame/Pace.h"
#include "console/screen/TextScreen.h"
#include "show/ShowCounters.h"
#include "testkit/ModelRowText.h"
#include "testkit/ModelRunTime.h"
#include "testkit/ModelStage.h"

namespace tmorph {
namespace {

// Counts the pace points and the pauses announced.
class CountingPace : public UnpacedPace, public PaceListener {
public:
    CountingPace() { attach(*this); }

    void atPacePoint() override { ++points; }
    bool pictureWaiting() override { return false; }
    void bringTerminalUpToDate() override {}
    void pauseStarts(Single count) override {
        UnpacedPace::pauseStarts(count);
        announced = count;
    }

    long points = 0;
    Single announced = 0;
};

// A pause of N counts innerIndex from 1 to N, one pace point each, and
// leaves it at N + 1; the sweeps' other counters and the screen stay as
// they were.
TEST(ConversionShowPause, CountsInTheInnerIndexAndWritesNothing) {
    testkit::ModelRunTime runTime;
    CountingPace pace;
    testkit::ModelStage model(runTime, pace);
    TextScreen& screen = runTime.screen();
    screen.clear();
    screen.moveCursor(7, 30);
    screen.printText("before");
    screen.forgetChanges();
    model.counters.outerIndex.store(1024);
    model.counters.byteValue.store(77);

    ConversionShow::pause(model.stage, 5);

    EXPECT_EQ(pace.announced, 5.0f);
    EXPECT_EQ(pace.points, 5);
    EXPECT_EQ(model.counters.innerIndex.load(), 6.0f);
    EXPECT_EQ(model.counters.outerIndex.load(), 1024.0f);
    EXPECT_EQ(model.counters.byteValue.load(), 77.0f);
    EXPECT_FALSE(screen.changed());
    EXPECT_EQ(testkit::modelRowText(screen, 7, 30, 35), "before");
    EXPECT_EQ(screen.cursorColumn(), 36);
}

}  // namespace
}  // namespace tmorph
