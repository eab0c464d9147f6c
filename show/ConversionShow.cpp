/*
 * Plays the staged upgrade: runSteps places the counters and the constant pool in the console's
 * segment, bundles them into a Stage and calls the sections of Script in their fixed order. The
 * pool has to exist before the first section, since texts, loop limits and pause lengths are taken
 * from it. Pauses, ticker and noise block reuse the same counters, which works because each
 * finishes before the next begins.
 */
#include "show/ConversionShow.h"

#include "console/frame/Console.h"
#include "console/frame/Pace.h"
#include "console/frame/ProgramFrame.h"
#include "console/screen/TextScreen.h"
#include "show/ConstantPool.h"
#include "show/MemoryTicker.h"
#include "show/NoiseBlock.h"
#include "show/ShowCounters.h"
#include "show/ShowPace.h"
#include "show/ShowText.h"
#include "show/Stage.h"

namespace tmorph {

namespace {

// The banner writes ten lines, so with the first on row 1 and none wrapping, this is the row right
// below the ROM message.
constexpr int tickerColumnKeptRow = 11;

// The script's own steps, written the way it reads.
class Script {
public:
    // Holds references only, so the stage and its console have to outlive the script.
    explicit Script(Stage& stage) : stage_(stage), screen_(stage.console.screen) {}

    void line(ShowText text) { screen_.printLine(stage_.pool.text(text)); }
    void emptyLine() { line(ShowText::empty); }
    void text(ShowText text) { screen_.printText(stage_.pool.text(text)); }
    Single number(ShowNumber which) const { return stage_.pool.number(which); }
    void pause(ShowNumber count) { ConversionShow::pause(stage_, number(count)); }

    void banner() {
        screen_.clear();
        line(ShowText::maker);
        line(ShowText::sharewareNotice);
        line(ShowText::title);
        emptyLine();
        line(ShowText::moreInformation);
        emptyLine();
        line(ShowText::patience);
        line(ShowText::screenIsNormal);
        emptyLine();
        line(ShowText::readingRom);
    }

    void memoryTicker() {
        // Downwards from 65510 to 64000 in steps of -1, which makes 1511 rewrites of the row with
        // a window of 10 bytes.
        MemoryTicker::sweep(stage_, number(ShowNumber::romStart), number(ShowNumber::romLimit),
                            number(ShowNumber::minusOne), number(ShowNumber::romWidth));
        // The sweep leaves the cursor on the ticker's row; without this move the next message
        // would land down there.
        screen_.moveCursor(tickerColumnKeptRow);
        line(ShowText::readingRam);
        // Upwards from 0 to 1024, 1025 rewrites with a window of 40 bytes. No more than 40
        // characters can appear, which the forty blanks afterwards cover.
        MemoryTicker::sweep(stage_, number(ShowNumber::zero),
                            number(ShowNumber::thousandTwentyFour), number(ShowNumber::one),
                            number(ShowNumber::forty));
        MemoryTicker::blankRow(stage_);
    }

    void biosCmos() {
        // Prints the BIOS/CMOS text as its own heading, so that text stands both above and below
        // the noise.
        NoiseBlock::show(stage_);
        emptyLine();
        emptyLine();
        line(ShowText::readingBiosCmos);
    }

    // The eight pauses add up to 56,000 counts: 3 x 4000, 8000 and 4 x 9000.
    void progressMessages() {
        pause(ShowNumber::shortPause);
        emptyLine();
        line(ShowText::analyzing);
        pause(ShowNumber::mediumPause);
        emptyLine();
        line(ShowText::testingRam);
        pause(ShowNumber::shortPause);
        emptyLine();
        line(ShowText::readingDos);
        pause(ShowNumber::shortPause);
        emptyLine();
        line(ShowText::coprocessorTest);
        pause(ShowNumber::longPause);
        emptyLine();
        line(ShowText::addingEmulation);
        pause(ShowNumber::longPause);
        emptyLine();
        line(ShowText::converting);
        emptyLine();
        line(ShowText::writingChanges);
        pause(ShowNumber::longPause);
        emptyLine();
        line(ShowText::testingSpeed);
        pause(ShowNumber::longPause);
        line(ShowText::successful);
    }

    void processorType() {
        emptyLine();
        // Written without ending the line, so the answer appears behind it on the same row once
        // the pause is over.
        text(ShowText::processorType);
        pause(ShowNumber::longPause);
        line(ShowText::old386);
        emptyLine();
        line(ShowText::modifyingCpu);
        pause(ShowNumber::longPause);
        emptyLine();
        text(ShowText::processorType);
        line(ShowText::new486);
        emptyLine();
        pause(ShowNumber::longPause);
    }

    void verdict() {
        line(ShowText::conversionSuccessful);
        emptyLine();
        line(ShowText::mathInstalled);
        line(ShowText::cpuInstalled);
        line(ShowText::coprocessorInstalled);
        emptyLine();
        line(ShowText::done);
        line(ShowText::enjoy);
        emptyLine();
        emptyLine();
        line(ShowText::resetting);
    }

private:
    Stage& stage_;
    TextScreen& screen_;
};

}  // namespace

void ConversionShow::run(Console& console) {
    // Returns before the program is ended, so the counters and the pool, local to it, are already
    // gone by then.
    runSteps(console);
    ProgramFrame::end();
}

void ConversionShow::runSteps(Console& console) {
    ShowCounters counters(console.segment);
    const ConstantPool pool(console.segment);
    Stage stage{console, counters, pool};
    Script script(stage);
    script.banner();
    script.memoryTicker();
    script.biosCmos();
    script.progressMessages();
    script.processorType();
    script.verdict();
}

void ConversionShow::pause(Stage& stage, Single count) {
    Pace& pace = stage.console.pace;
    SingleVariable& counter = stage.counters.innerIndex;
    const Single one = stage.pool.number(ShowNumber::one);
    pace.pauseStarts(count);
    // A count of 3 runs with 1, 2 and 3 and leaves 4 in the counter; a count of 0 runs not at all.
    // Counts have to stay below 2^24, where adding 1 to a Single no longer changes it and the loop
    // would not end.
    for (counter.store(one); !(counter.load() > count); counter.add(one)) {
        pace.spend(showPace::pauseIteration);
        pace.keep();
    }
    pace.pauseEnds();
}

}  // namespace tmorph
