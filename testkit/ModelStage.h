#pragma once

#include "console/frame/Console.h"
#include "show/ConstantPool.h"
#include "show/ShowCounters.h"
#include "show/Stage.h"
#include "testkit/ModelRunTime.h"

namespace tmorph::testkit {

// What the script hands each of its steps, built on a model run-time as the
// script builds it: the run-time's services with the caller's pace, the
// show's counters and its constant pool, both in the run-time's segment.
class ModelStage {
public:
    ModelStage(ModelRunTime& runTime, Pace& pace)
        : console(runTime.consoleWith(pace)), counters(console.segment), pool(console.segment) {}

    ModelStage(const ModelStage&) = delete;
    ModelStage& operator=(const ModelStage&) = delete;

    Console console;
    ShowCounters counters;
    const ConstantPool pool;
    Stage stage{console, counters, pool};
};

}  // namespace tmorph::testkit
