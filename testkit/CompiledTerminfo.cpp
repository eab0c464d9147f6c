#include "testkit/CompiledTerminfo.h"

#include <fstream>
#include <stdexcept>

#include "testkit/ProgramLaunch.h"
#include "testkit/RedirectedRun.h"

namespace tmorph::testkit {

namespace {

// ncurses' own tools, where Debian keeps them.
constexpr const char* compiler = "/usr/bin/tic";
constexpr const char* comparer = "/usr/bin/infocmp";

}  // namespace

CompiledTerminfo::CompiledTerminfo(const std::string& source) {
    if (source.empty()) return;
    const std::string sourceFile = directory_.file("entries.src").string();
    std::ofstream(sourceFile) << source;
    // -x keeps capabilities tic does not know; use= is resolved from the
    // system's database at compile time, so the result stands alone.
    const RedirectedRun run =
        RedirectedRun::of(ProgramLaunch::of(compiler, {"-x", "-o", directory(), sourceFile}));
    if (run.status != WaitStatus::exited(0)) {
        throw std::runtime_error("tic refused the entries (" + run.status.describe() +
                                 "): " + run.errors);
    }
}

std::string CompiledTerminfo::entryFile(const std::string& type) const {
    return directory() + "/" + type.substr(0, 1) + "/" + type;
}

std::vector<std::string> CompiledTerminfo::environment() const {
    return {"TERMINFO=" + directory(), "TERMINFO_DIRS=" + directory()};
}

// The launch's environment names no database of its own.
bool CompiledTerminfo::systemKnows(const std::string& type) {
    return RedirectedRun::of(ProgramLaunch::of(comparer, {type})).status == WaitStatus::exited(0);
}

}  // namespace tmorph::testkit
