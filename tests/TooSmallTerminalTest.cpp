// A terminal too small for the picture is refused before anything is drawn,
// in one line on standard error that gives the size found and the size
// needed, word for word.

#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "testkit/CaseName.h"
#include "testkit/ProgramPaths.h"
#include "testkit/PseudoTerminal.h"
#include "testkit/TemporaryDirectory.h"

namespace tmorph::testkit {
namespace {

struct SmallTerminal {
    const char* name;
    PseudoTerminal::Size size;
    const char* line;

    friend std::ostream& operator<<(std::ostream& out, const SmallTerminal& c) {
        return out << c.name;
    }
};

class TooSmallTerminal : public ::testing::TestWithParam<SmallTerminal> {};

TEST_P(TooSmallTerminal, IsRefusedInOneLineThatGivesBothSizes) {
    const SmallTerminal& small = GetParam();
    const TemporaryDirectory directory;
    ProgramLaunch launch = ProgramLaunch::of(paths::steppedProgram);
    launch.standardErrorFile = directory.file("errors").string();
    PseudoTerminal terminal(launch, small.size);

    EXPECT_EQ(terminal.waitForExit(), WaitStatus::exited(1));
    EXPECT_EQ(TemporaryDirectory::read(launch.standardErrorFile), small.line);
    EXPECT_EQ(terminal.outputBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TooSmallTerminal,
    ::testing::Values(
        SmallTerminal{"OneColumnShort",
                      {25, 79},
                      "tmorph: the terminal is too small: 79x25 found, at least 80x24 needed\n"},
        SmallTerminal{"OneRowShort",
                      {23, 80},
                      "tmorph: the terminal is too small: 80x23 found, at least 80x24 needed\n"},
        SmallTerminal{"BothShort",
                      {10, 40},
                      "tmorph: the terminal is too small: 40x10 found, at least 80x24 needed\n"}),
    testkit::CaseName());

}  // namespace
}  // namespace tmorph::testkit
