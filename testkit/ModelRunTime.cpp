/*
 * Assembles a console from the object's own screen, segment and generator and runs the show's
 * steps on it; nothing here resets them between runs.
 */
#include "testkit/ModelRunTime.h"

#include "show/ConversionShow.h"

namespace tmorph::testkit {

ModelRunTime::ModelRunTime() : screen_(std::make_unique<TextScreen>()) {}

ModelRunTime::ModelRunTime(StreamSink& stream) : screen_(std::make_unique<TextScreen>(stream)) {}

Console ModelRunTime::consoleWith(Pace& pace) {
    return Console{*screen_, pace, *segment_, random_};
}

void ModelRunTime::runShow(Pace& pace) {
    Console console = consoleWith(pace);
    ConversionShow::runSteps(console);
}

}  // namespace tmorph::testkit
