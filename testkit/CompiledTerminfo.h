#pragma once

#include <string>
#include <vector>

#include "testkit/TemporaryDirectory.h"

namespace tmorph::harness {

// Terminal descriptions written for a test, compiled with tic into a
// terminfo directory of their own. A program given environment() looks up
// terminal types there and nowhere else; an empty source makes a database
// that knows no type at all.
class CompiledTerminfo {
public:
    // Throws std::runtime_error when tic refuses the source.
    explicit CompiledTerminfo(const std::string& source);

    std::string directory() const { return directory_.path().string(); }
    // TERMINFO and TERMINFO_DIRS, each "NAME=value".
    std::vector<std::string> environment() const;

private:
    TemporaryDirectory directory_;
};

}  // namespace tmorph::harness
