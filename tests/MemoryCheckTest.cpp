// The whole show on a terminal under a memory checker: no invalid access, no
// use of uninitialised values, no leak that loses memory for good.

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "testkit/ProgramPaths.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowSession.h"
#include "testkit/TemporaryDirectory.h"

namespace tmorph::testkit {
namespace {

constexpr int memcheckFailed = 99;
constexpr std::chrono::seconds memcheckTimeout{300};

// The program of that name on PATH, or an empty string.
std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string directory; std::getline(directories, directory, ':');) {
        std::string candidate = directory + "/" + name;
        if (!directory.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// GCC and clang tell of AddressSanitizer in different ways.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool underAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool underAddressSanitizer = false;
#endif

TEST(MemoryCheck, UnpacedShowOnATerminalIsClean) {
    if (underAddressSanitizer) {
        GTEST_SKIP() << "built with AddressSanitizer, which cannot run under valgrind";
    }
    const std::string valgrind = onPath("valgrind");
    if (valgrind.empty()) GTEST_SKIP() << "valgrind is not installed";

    const TemporaryDirectory directory;
    const std::string log = directory.file("memcheck.log").string();
    const std::vector<std::string> memcheck = {
        "--tool=memcheck",   "--error-exitcode=" + std::to_string(memcheckFailed),
        "--leak-check=full", "--errors-for-leak-kinds=definite",
        "--log-file=" + log, paths::steppedProgram,
    };
    ShowSession session(ProgramLaunch::of(valgrind, memcheck), {25, 80},
                        PseudoTerminal::Stepping::off);

    EXPECT_EQ(session.waitForExit(memcheckTimeout), WaitStatus::exited(0))
        << TemporaryDirectory::read(log);
    EXPECT_TRUE(showsFinalPicture(session.screen().picture()));
}

}  // namespace
}  // namespace tmorph::testkit
