#include "show/ConversionShow.h"

#include "console/Console.h"
#include "console/Pace.h"
#include "console/ProgramFrame.h"
#include "console/TextScreen.h"
#include "show/ConstantPool.h"
#include "show/MemoryTicker.h"
#include "show/NoiseBlock.h"
#include "show/ShowCounters.h"
#include "show/ShowPace.h"
#include "show/Stage.h"

namespace tmorph {

namespace {

constexpr Single one = 1;
constexpr Single shortPause = 4000;
constexpr Single mediumPause = 8000;
constexpr Single longPause = 9000;

struct RomSweep {
    static constexpr Single start = 65510, limit = 64000, step = -1, width = 10;
};
struct RamSweep {
    static constexpr Single start = 0, limit = 1024, step = 1, width = 40;
};
constexpr int tickerColumnKeptRow = 11;

// The script's own steps, written the way it reads.
class Script {
public:
    explicit Script(Stage& stage) : stage_(stage), screen_(stage.console.screen) {}

    void line(ShowText text) { screen_.printLine(stage_.pool.text(text)); }
    void emptyLine() { line(ShowText::empty); }
    void text(ShowText text) { screen_.printText(stage_.pool.text(text)); }
    void pause(Single count) { ConversionShow::pause(stage_, count); }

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
        MemoryTicker::sweep(stage_, RomSweep::start, RomSweep::limit, RomSweep::step,
                            RomSweep::width);
        screen_.moveCursor(tickerColumnKeptRow);
        line(ShowText::readingRam);
        MemoryTicker::sweep(stage_, RamSweep::start, RamSweep::limit, RamSweep::step,
                            RamSweep::width);
        MemoryTicker::blankRow(stage_);
    }

    void biosCmos() {
        NoiseBlock::show(stage_);
        emptyLine();
        emptyLine();
        line(ShowText::readingBiosCmos);
    }

    void progressMessages() {
        pause(shortPause);
        emptyLine();
        line(ShowText::analyzing);
        pause(mediumPause);
        emptyLine();
        line(ShowText::testingRam);
        pause(shortPause);
        emptyLine();
        line(ShowText::readingDos);
        pause(shortPause);
        emptyLine();
        line(ShowText::coprocessorTest);
        pause(longPause);
        emptyLine();
        line(ShowText::addingEmulation);
        pause(longPause);
        emptyLine();
        line(ShowText::converting);
        emptyLine();
        line(ShowText::writingChanges);
        pause(longPause);
        emptyLine();
        line(ShowText::testingSpeed);
        pause(longPause);
        line(ShowText::successful);
    }

    void processorType() {
        emptyLine();
        text(ShowText::processorType);
        pause(longPause);
        line(ShowText::old386);
        emptyLine();
        line(ShowText::modifyingCpu);
        pause(longPause);
        emptyLine();
        text(ShowText::processorType);
        line(ShowText::new486);
        emptyLine();
        pause(longPause);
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
    ProgramFrame::end();
}

void ConversionShow::pause(Stage& stage, Single count) {
    Pace& pace = stage.console.pace;
    SingleVariable& counter = stage.counters.innerIndex;
    pace.pauseStarts(count);
    for (counter.store(one); !(counter.load() > count); counter.store(counter.load() + one)) {
        pace.spend(showPace::pauseIteration);
        pace.keep();
    }
}

}  // namespace tmorph
