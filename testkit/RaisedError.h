#pragma once

#include <optional>
#include <utility>

#include "console/machine/RunTimeError.h"

namespace tmorph::testkit {

// Runs the step and gives the run-time error it raised, or nothing when it
// returned. Any other exception passes through and fails the test.
template <typename Step>
std::optional<RunTimeError> errorRaisedBy(Step&& step) {
    try {
        std::forward<Step>(step)();
    } catch (const RunTimeError& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace tmorph::testkit
