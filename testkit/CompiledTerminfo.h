#pragma once

#include <string>
#include <vector>

#include "testkit/TemporaryDirectory.h"

namespace tmorph::testkit {

// Terminal descriptions written for a test, compiled with tic into a
// terminfo directory of their own. A program given environment() looks up
// terminal types there first; an empty source adds no type.
class CompiledTerminfo {
public:
    // Throws std::runtime_error when tic refuses the source.
    explicit CompiledTerminfo(const std::string& source);

    std::string directory() const { return directory_.path().string(); }
    // Where tic put the compiled entry of a type of the source.
    std::string entryFile(const std::string& type) const;
    // TERMINFO and TERMINFO_DIRS, each "NAME=value". The system's own
    // directories are still searched after these.
    std::vector<std::string> environment() const;

    // Whether the system's database has an entry for the type (a host with
    // the extra terminal types installed knows more of them).
    static bool systemKnows(const std::string& type);

private:
    TemporaryDirectory directory_;
};

}  // namespace tmorph::testkit
