#include "show/NoiseBlock.h"

#include "console/Console.h"
#include "console/NumberSteps.h"
#include "console/Pace.h"
#include "console/RandomGenerator.h"
#include "console/TextScreen.h"
#include "show/ConstantPool.h"
#include "show/ShowCounters.h"
#include "show/ShowPace.h"
#include "show/Stage.h"

namespace tmorph {

namespace {

constexpr int headingRow = 13;
constexpr int headingColumn = 1;

constexpr Single loopStart = 1;
constexpr Single loopStep = 1;
constexpr Single loopLimit = 1024;
constexpr Single advance = 1;  // any positive argument advances the generator
constexpr Single scale = 100;
constexpr Single baseCode = 65;

}  // namespace

void NoiseBlock::show(Stage& stage) {
    TextScreen& screen = stage.console.screen;
    screen.moveCursor(headingRow, headingColumn);
    screen.printLine(stage.pool.text(ShowText::readingBiosCmos));
    screen.printLine(stage.pool.text(ShowText::empty));

    SingleVariable& counter = stage.counters.outerIndex;
    for (counter.store(loopStart); !(counter.load() > loopLimit);
         counter.store(counter.load() + loopStep)) {
        showCharacter(stage);
    }
}

// A drawn value has at most 24 significant bits and 100 has 7, so the
// product is exact in double precision. Rounding it to a Single would turn
// values just below a whole number, such as 12.9999995, into the next code.
std::int16_t NoiseBlock::characterCode(Single drawn) {
    const double product = static_cast<double>(drawn) * static_cast<double>(scale);
    return roundToInteger(roundDown(product) + static_cast<double>(baseCode));
}

void NoiseBlock::showCharacter(Stage& stage) {
    const Single drawn = stage.console.random.draw(advance);
    stage.console.screen.printText(characterFromCode(characterCode(drawn)));
    Pace& pace = stage.console.pace;
    pace.spend(showPace::noiseCharacter);
    pace.keep();
}

}  // namespace tmorph
