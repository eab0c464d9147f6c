// The command line of the tools built with the suite, through the real
// tools: --help answers, an unknown option or a wrong count of operands is
// refused without anything made, and "--" lets an operand begin with a dash.
// Each runs in an empty directory of its own, so that a tool that took an
// option for a path leaves its file there.

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "testkit/RedirectedRun.h"
#include "testkit/TemporaryDirectory.h"

namespace tmorph::testkit {
namespace {

namespace fs = std::filesystem;

struct Tool {
    const char* name;
    const char* path;
    const char* operand;

    friend std::ostream& operator<<(std::ostream& out, const Tool& tool) {
        return out << tool.name;
    }
};

const Tool screenshot{"tmorph-screenshot", TMORPH_SCREENSHOT_PATH, "<directory>"};
const Tool recorder{"tmorph-recorder", TMORPH_RECORDER_PATH, "<file.cast>"};
const Tool animator{"tmorph-animator", TMORPH_ANIMATOR_PATH, "<directory>"};

// The tool run in the given directory.
RedirectedRun runIn(const fs::path& directory, const Tool& tool,
                    std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), directory.string());
    return RedirectedRun::of(ProgramLaunch::shellScript(
        "cd \"$1\" || exit 99; shift; exec \"$0\" \"$@\"", tool.path, std::move(arguments)));
}

std::vector<std::string> entriesOf(const fs::path& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

std::string refusalOf(const Tool& tool, const std::string& why) {
    return std::string(tool.name) + ": " + why + "; '" + tool.name + " --help' tells the usage\n";
}

struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    // The line on standard error after "<tool>: ", with the operand's
    // placeholder written as %; empty for none.
    std::string refusal;

    friend std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }
};

std::string withOperand(std::string text, const Tool& tool) {
    if (const auto at = text.find('%'); at != std::string::npos) text.replace(at, 1, tool.operand);
    return text;
}

class ToolArguments : public ::testing::TestWithParam<std::tuple<Tool, Case>> {};

TEST_P(ToolArguments, AreAnsweredOrRefusedWithNothingMade) {
    const auto& [tool, c] = GetParam();
    TemporaryDirectory scratch;
    const RedirectedRun run = runIn(scratch.path(), tool, c.arguments);

    EXPECT_EQ(run.status, WaitStatus::exited(c.status)) << run.errors;
    EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{}) << "the tool made something";
    if (c.refusal.empty()) {
        EXPECT_EQ(run.errors, "");
        EXPECT_TRUE(
            run.output.starts_with("Usage: " + std::string(tool.name) + " " + tool.operand + "\n"))
            << run.output;
        EXPECT_NE(run.output.find("-h, --help"), std::string::npos) << run.output;
    } else {
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, refusalOf(tool, withOperand(c.refusal, tool)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolArguments,
    ::testing::Combine(
        ::testing::Values(screenshot, recorder, animator),
        ::testing::Values(
            Case{"LongHelp", {"--help"}, 0, ""}, Case{"ShortHelp", {"-h"}, 0, ""},
            Case{"HelpAfterAnOperand", {"out", "--help"}, 0, ""},
            Case{"UnknownOption", {"--bogus"}, 2, "unknown option '--bogus'"},
            Case{"UnknownOptionBeforeAnOperand", {"-v", "out"}, 2, "unknown option '-v'"},
            Case{"NoOperand", {}, 2, "no % given"},
            Case{"OnlyTheEndOfOptions", {"--"}, 2, "no % given"},
            Case{"TwoOperands", {"one", "two"}, 2, "takes one %, not also 'two'"})),
    [](const ::testing::TestParamInfo<ToolArguments::ParamType>& testInfo) {
        const std::string tool = std::get<0>(testInfo.param).name;
        return tool.substr(tool.find('-') + 1) + "_" + std::get<1>(testInfo.param).name;
    });

// After "--" a dash begins a name like any other character.
TEST(ToolArguments, TakeAnOperandThatBeginsWithADashAfterTheEndOfOptions) {
    for (const Tool& tool : {screenshot, recorder}) {
        SCOPED_TRACE(tool.name);
        TemporaryDirectory scratch;
        const RedirectedRun run = runIn(scratch.path(), tool, {"--", "--help"});
        EXPECT_EQ(run.status, WaitStatus::exited(0)) << run.errors;
        EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{"--help"});
    }
}

TEST(ToolArguments, FailureOfTheWorkIsReportedWithStatusOne) {
    TemporaryDirectory scratch;
    const std::string file = scratch.file("missing").string() + "/show.cast";
    const RedirectedRun run = runIn(scratch.path(), recorder, {file});
    EXPECT_EQ(run.status, WaitStatus::exited(1));
    EXPECT_EQ(run.errors, "tmorph-recorder: cannot write " + file + "\n");
}

}  // namespace
}  // namespace tmorph::testkit
