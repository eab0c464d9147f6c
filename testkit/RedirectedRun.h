#pragma once

#include <chrono>
#include <string>

#include "testkit/ProgramLaunch.h"
#include "testkit/WaitStatus.h"

namespace tmorph::testkit {

// A program run to its end with standard input from /dev/null and standard
// output and error going to files (its own, whatever the launch says), so
// that it sees no terminal at all.
struct RedirectedRun {
    std::string output;  // everything written to standard output
    std::string errors;  // everything written to standard error
    WaitStatus status;

    // Throws std::runtime_error (after killing the program) when it has not
    // ended within timeout.
    static RedirectedRun of(const ProgramLaunch& launch,
                            std::chrono::milliseconds timeout = std::chrono::seconds(60));
};

}  // namespace tmorph::testkit
