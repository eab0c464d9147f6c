#include "testkit/CompiledTerminfo.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tmorph::testkit {

CompiledTerminfo::CompiledTerminfo(const std::string& source) {
    if (source.empty()) return;
    const std::string sourceFile = directory_.file("entries.src").string();
    std::ofstream(sourceFile) << source;
    // -x keeps capabilities tic does not know; use= is resolved from the
    // system's database at compile time, so the result stands alone.
    const std::string command =
        "tic -x -o '" + directory() + "' '" + sourceFile + "' 2>'" + sourceFile + ".log'";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("tic refused the entries: " +
                                 TemporaryDirectory::read(sourceFile + ".log"));
    }
}

std::vector<std::string> CompiledTerminfo::environment() const {
    return {"TERMINFO=" + directory(), "TERMINFO_DIRS=" + directory()};
}

bool CompiledTerminfo::systemKnows(const std::string& type) {
    const std::string command =
        "env -u TERMINFO -u TERMINFO_DIRS infocmp '" + type + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace tmorph::testkit
