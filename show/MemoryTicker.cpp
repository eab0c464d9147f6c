/*
 * Slides a window over the data segment and rewrites one screen row with the displayable bytes
 * found in it. sweep moves the window through outerIndex, and showWindow walks it through
 * innerIndex. The counters and the constant pool lie in that same segment, so a sweep across low
 * offsets reads them too, with the counters changing as it goes.
 */
#include "show/MemoryTicker.h"

#include "console/frame/Console.h"
#include "console/frame/Pace.h"
#include "console/machine/DataSegment.h"
#include "console/machine/NumberSteps.h"
#include "console/screen/TextScreen.h"
#include "show/ConstantPool.h"
#include "show/ShowCounters.h"
#include "show/ShowPace.h"
#include "show/Stage.h"

namespace tmorph {

namespace {

constexpr int firstColumn = 1;

// A falling sweep ends below the limit, any other above it: with step -1 and limit 64000, 64000
// still runs and 63999 ends it.
bool pastLimit(Single counter, Single limit, Single step, Single zero) {
    return step < zero ? counter < limit : counter > limit;
}

// One outer iteration: the window above outerIndex, packed to the left of
// the row.
void showWindow(Stage& stage, Single width) {
    TextScreen& screen = stage.console.screen;
    DataSegment& segment = stage.console.segment;
    Pace& pace = stage.console.pace;
    ShowCounters& counters = stage.counters;
    const Single one = stage.pool.number(ShowNumber::one);
    const Single lowestShown = stage.pool.number(ShowNumber::forty);
    const Single highestShown = stage.pool.number(ShowNumber::highestShownCode);

    screen.moveCursor(MemoryTicker::tickerRow, firstColumn);
    for (counters.innerIndex.store(one); !(counters.innerIndex.load() > width);
         counters.innerIndex.add(one)) {
        // The ROM sweep's first window covers 65511 to 65520, so its highest offset still fits in
        // 16 bits.
        const double sum =
            static_cast<double>(counters.outerIndex.load()) + counters.innerIndex.load();
        const std::uint16_t offset = DataSegment::roundToOffset(sum);
        // Stored before the range test, so byteValue changes for bytes that are not shown as well.
        counters.byteValue.store(static_cast<Single>(segment.peekByte(offset)));
        pace.spend(showPace::tickerByteRead);
        const Single byte = counters.byteValue.load();
        // A skipped byte leaves no gap and prints no blank, so the length of the row varies with
        // the data.
        if (byte >= lowestShown && byte <= highestShown) {
            screen.printText(characterFromCode(roundToInteger(byte)));
        }
    }
}

}  // namespace

void MemoryTicker::sweep(Stage& stage, Single start, Single limit, Single step, Single width) {
    SingleVariable& outerIndex = stage.counters.outerIndex;
    const Single zero = stage.pool.number(ShowNumber::zero);
    for (outerIndex.store(start); !pastLimit(outerIndex.load(), limit, step, zero);
         outerIndex.add(step)) {
        showWindow(stage, width);
        stage.console.pace.keep();
    }
}

void MemoryTicker::blankRow(Stage& stage) {
    SingleVariable& outerIndex = stage.counters.outerIndex;
    const Single one = stage.pool.number(ShowNumber::one);
    const Single blanks = stage.pool.number(ShowNumber::forty);
    const std::string_view blank = stage.pool.text(ShowText::blank);
    TextScreen& screen = stage.console.screen;

    screen.moveCursor(tickerRow, firstColumn);
    for (outerIndex.store(one); !(outerIndex.load() > blanks); outerIndex.add(one)) {
        screen.printText(blank);
    }
    stage.console.pace.keep();
}

}  // namespace tmorph
