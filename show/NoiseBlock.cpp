#include "show/NoiseBlock.h"

#include "console/frame/Console.h"
#include "console/frame/Pace.h"
#include "console/machine/NumberSteps.h"
#include "console/machine/RandomGenerator.h"
#include "console/screen/TextScreen.h"
#include "show/ConstantPool.h"
#include "show/ShowCounters.h"
#include "show/ShowPace.h"
#include "show/Stage.h"

namespace tmorph {

namespace {

constexpr int headingRow = 13;
constexpr int headingColumn = 1;

}  // namespace

void NoiseBlock::show(Stage& stage) {
    TextScreen& screen = stage.console.screen;
    screen.moveCursor(headingRow, headingColumn);
    screen.printLine(stage.pool.text(ShowText::readingBiosCmos));
    screen.printLine(stage.pool.text(ShowText::empty));

    const Single one = stage.pool.number(ShowNumber::one);
    const Single count = stage.pool.number(ShowNumber::thousandTwentyFour);
    SingleVariable& counter = stage.counters.outerIndex;
    for (counter.store(one); !(counter.load() > count); counter.add(one)) {
        showCharacter(stage);
    }
}

// A drawn value has at most 24 significant bits and 100 has 7, so the
// product is exact in double precision. Rounding it to a Single would turn
// values just below a whole number, such as 12.9999995, into the next code.
std::int16_t NoiseBlock::characterCode(const ConstantPool& pool, Single drawn) {
    const double scale = pool.number(ShowNumber::noiseScale);
    const double baseCode = pool.number(ShowNumber::noiseBaseCode);
    const double product = static_cast<double>(drawn) * scale;
    return roundToInteger(roundDown(product) + baseCode);
}

void NoiseBlock::showCharacter(Stage& stage) {
    // Any positive argument advances the generator.
    const Single drawn = stage.console.random.draw(stage.pool.number(ShowNumber::one));
    stage.console.screen.printText(characterFromCode(characterCode(stage.pool, drawn)));
    Pace& pace = stage.console.pace;
    pace.spend(showPace::noiseCharacter);
    pace.keep();
}

}  // namespace tmorph
