#pragma once

#include <string>
#include <vector>

#include "testkit/ProgramLaunch.h"
#include "testkit/TemporaryDirectory.h"

namespace tmorph::testkit {

// The writes a program makes to its terminal, each whole, as the write-log
// shim (paths::writeLogShim) notes them: where one write ends and the next
// begins, which the terminal's reader cannot tell.
class TerminalWriteLog {
public:
    // The launch with the shim preloaded, noting into this log.
    ProgramLaunch noting(ProgramLaunch launch) const;

    // The writes noted so far, in order. Throws std::runtime_error where the
    // log is not as the shim writes it.
    std::vector<std::string> writes() const;

private:
    TemporaryDirectory directory_;
};

}  // namespace tmorph::testkit
