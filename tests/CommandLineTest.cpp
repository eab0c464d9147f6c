// The shipped program's command line: --help and --version answer on
// standard output, "--" ends the options, anything else is refused with one
// line on standard error and exit status 2, and neither touches the
// terminal the program runs on.

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <termios.h>
#include <vector>

#include "testkit/CaseName.h"
#include "testkit/ProgramPaths.h"
#include "testkit/PseudoTerminal.h"
#include "testkit/RedirectedRun.h"
#include "testkit/TemporaryDirectory.h"
#include "testkit/TerminalPeer.h"

namespace tmorph::testkit {
namespace {

constexpr const char* versionLine = "tmorph " TMORPH_VERSION "\n";

ProgramLaunch shipped(std::vector<std::string> arguments) {
    return ProgramLaunch::of(paths::shippedProgram, std::move(arguments));
}

// What a usage must be: it starts by saying how the program is called,
// names both options, and every line fits an 80-column terminal.
std::string usageFaults(const std::string& text) {
    std::string faults;
    if (!text.starts_with("Usage: tmorph [OPTION]\n")) faults += "no usage line first\n";
    for (const char* option : {"-h, --help", "-V, --version", "tmorph(6)"}) {
        if (text.find(option) == std::string::npos) faults += std::string("no ") + option + "\n";
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() >= 80) faults += "too long: " + line + "\n";
    }
    if (!text.ends_with("\n")) faults += "no line end at the end\n";
    return faults;
}

struct Answer {
    const char* name;
    std::vector<std::string> arguments;
    bool usage;  // otherwise the version line

    friend std::ostream& operator<<(std::ostream& out, const Answer& c) { return out << c.name; }
};

class AnsweredArguments : public ::testing::TestWithParam<Answer> {};

TEST_P(AnsweredArguments, PrintOnStandardOutputAndExitZero) {
    const Answer& c = GetParam();
    const RedirectedRun run = RedirectedRun::of(shipped(c.arguments));
    EXPECT_EQ(run.status, WaitStatus::exited(0));
    EXPECT_EQ(run.errors, "");
    if (c.usage) {
        EXPECT_EQ(usageFaults(run.output), "") << run.output;
    } else {
        EXPECT_EQ(run.output, versionLine);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, AnsweredArguments,
    ::testing::Values(Answer{"LongHelp", {"--help"}, true}, Answer{"ShortHelp", {"-h"}, true},
                      Answer{"LongVersion", {"--version"}, false},
                      Answer{"ShortVersion", {"-V"}, false},
                      Answer{"HelpBeforeVersion", {"--help", "--version"}, true},
                      Answer{"HelpAfterVersion", {"-V", "-h"}, true},
                      Answer{"VersionTwice", {"-V", "--version"}, false},
                      Answer{"HelpBeforeTheEndOfOptions", {"--help", "--"}, true},
                      Answer{"VersionBeforeTheEndOfOptions", {"-V", "--"}, false}),
    testkit::CaseName());

struct Refusal {
    const char* name;
    std::vector<std::string> arguments;
    std::string line;

    friend std::ostream& operator<<(std::ostream& out, const Refusal& c) { return out << c.name; }
};

class RefusedArguments : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedArguments, NameTheArgumentOnStandardErrorAndExitTwo) {
    const Refusal& c = GetParam();
    const RedirectedRun run = RedirectedRun::of(shipped(c.arguments));
    EXPECT_EQ(run.status, WaitStatus::exited(2));
    EXPECT_EQ(run.output, "") << "the show ran, or an answer was printed";
    EXPECT_EQ(run.errors, c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedArguments,
    ::testing::Values(
        Refusal{"UnknownLongOption",
                {"--bogus"},
                "tmorph: unknown option '--bogus'; 'tmorph --help' lists the options\n"},
        Refusal{"UnknownShortOption",
                {"-x"},
                "tmorph: unknown option '-x'; 'tmorph --help' lists the options\n"},
        Refusal{"OptionWithAValue",
                {"--help=all"},
                "tmorph: unknown option '--help=all'; 'tmorph --help' lists the options\n"},
        Refusal{"ShortOptionsTogether",
                {"-hV"},
                "tmorph: unknown option '-hV'; 'tmorph --help' lists the options\n"},
        Refusal{"Operand",
                {"now"},
                "tmorph: unexpected argument 'now'; 'tmorph --help' lists the options\n"},
        Refusal{
            "Dash", {"-"}, "tmorph: unexpected argument '-'; 'tmorph --help' lists the options\n"},
        Refusal{
            "Empty", {""}, "tmorph: unexpected argument ''; 'tmorph --help' lists the options\n"},
        // One wrong argument spoils the line, wherever it stands.
        Refusal{"UnknownAfterHelp",
                {"--help", "--bogus"},
                "tmorph: unknown option '--bogus'; 'tmorph --help' lists the options\n"},
        Refusal{"FirstOfTwoUnknown",
                {"-V", "one", "--two"},
                "tmorph: unexpected argument 'one'; 'tmorph --help' lists the options\n"},
        // After "--" nothing is an option: whatever follows is an argument,
        // and the program takes none.
        Refusal{"OperandAfterTheEndOfOptions",
                {"--", "now"},
                "tmorph: unexpected argument 'now'; 'tmorph --help' lists the options\n"},
        Refusal{"HelpAfterTheEndOfOptions",
                {"--", "--help"},
                "tmorph: unexpected argument '--help'; 'tmorph --help' lists the options\n"},
        Refusal{"ShortVersionAfterTheEndOfOptions",
                {"-V", "--", "-V"},
                "tmorph: unexpected argument '-V'; 'tmorph --help' lists the options\n"},
        Refusal{"EndOfOptionsTwice",
                {"--", "--"},
                "tmorph: unexpected argument '--'; 'tmorph --help' lists the options\n"},
        Refusal{"EndOfOptionsWithAValue",
                {"--=now"},
                "tmorph: unknown option '--=now'; 'tmorph --help' lists the options\n"},
        Refusal{"ThreeDashes",
                {"---"},
                "tmorph: unknown option '---'; 'tmorph --help' lists the options\n"},
        // An argument is outside text: shown escaped, on one line, it can
        // neither set the window's title nor colour the shell.
        Refusal{"TitleAndColourEscapes",
                {"\x1b]0;PWN\a\x1b[31mred"},
                "tmorph: unexpected argument '\\e]0;PWN\\a\\e[31mred'; 'tmorph --help' lists the "
                "options\n"},
        Refusal{"OptionWithAnEscape",
                {"--\x1b[2J"},
                "tmorph: unknown option '--\\e[2J'; 'tmorph --help' lists the options\n"},
        Refusal{"LineEnds",
                {"a\nb\r\n"},
                "tmorph: unexpected argument 'a\\nb\\r\\n'; 'tmorph --help' lists the options\n"},
        Refusal{"EightBitControl",
                {"\x9b"
                 "2J"},
                "tmorph: unexpected argument '\\x9b2J'; 'tmorph --help' lists the options\n"},
        Refusal{"EightBitControlInUtf8",
                {"\xc2\x9b"
                 "2J"},
                "tmorph: unexpected argument '\\xc2\\x9b2J'; 'tmorph --help' lists the options\n"},
        Refusal{"Delete",
                {"\x7f"},
                "tmorph: unexpected argument '\\x7f'; 'tmorph --help' lists the options\n"},
        Refusal{"VeryLong",
                {std::string(1000, 'a')},
                "tmorph: unexpected argument '" + std::string(64, 'a') +
                    "...'; 'tmorph --help' lists the options\n"}),
    testkit::CaseName());

// "--" alone asks for nothing but the show: the banner comes, and the
// program ends as a running show does when it is told to (a refusal would
// have ended it with status 2 before drawing anything).
TEST(CommandLine, EndOfOptionsAloneRunsTheShow) {
    TemporaryDirectory scratch;
    ProgramLaunch launch = shipped({"--"});
    launch.standardErrorFile = scratch.file("errors").string();
    PseudoTerminal terminal(launch, {25, 80});
    std::string written;
    while (written.find("ZARQUE MECHANICALS") == std::string::npos) {
        ASSERT_TRUE(terminal.readOutput(PseudoTerminal::pauseTimeout))
            << "no banner; the program wrote \"" << written << "\"";
        written += terminal.takeOutput();
    }
    terminal.sendSignal(SIGTERM);
    EXPECT_EQ(terminal.waitForExit(), WaitStatus::killedBy(SIGTERM));
    EXPECT_EQ(TemporaryDirectory::read(scratch.file("errors")), "");
}

// An answer that cannot be written is an error, not a silent success.
TEST(CommandLine, AnswerThatCannotBeWrittenEndsWithStatusOne) {
    const RedirectedRun run = RedirectedRun::of(
        ProgramLaunch::shellScript("exec \"$0\" --help > /dev/full", paths::shippedProgram));
    EXPECT_EQ(run.status, WaitStatus::exited(1));
    EXPECT_EQ(run.errors, "tmorph: cannot write the answer: No space left on device\n");
}

// The terminal's modes as a next program meets them.
std::string modesOf(const termios& modes) {
    std::ostringstream out;
    out << std::hex << "iflag " << modes.c_iflag << " oflag " << modes.c_oflag << " cflag "
        << modes.c_cflag << " lflag " << modes.c_lflag << " cc";
    for (cc_t c : modes.c_cc) out << ' ' << static_cast<int>(c);
    return out.str();
}

// The modes of a terminal made as the program's is, after a program that
// touches nothing.
std::string untouchedModes() {
    PseudoTerminal terminal(ProgramLaunch::of("/bin/true"), {25, 80});
    EXPECT_EQ(terminal.waitForExit(), WaitStatus::exited(0));
    return modesOf(TerminalPeer(terminal.deviceName()).modes());
}

struct OnTerminal {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* output;  // what reaches the terminal, after its output processing

    friend std::ostream& operator<<(std::ostream& out, const OnTerminal& c) {
        return out << c.name;
    }
};

class ArgumentsOnATerminal : public ::testing::TestWithParam<OnTerminal> {};

// Standard output and input are the terminal, standard error a file.
TEST_P(ArgumentsOnATerminal, LeaveItsModesAndScreenAlone) {
    const OnTerminal& c = GetParam();
    TemporaryDirectory scratch;
    ProgramLaunch launch = shipped(c.arguments);
    launch.standardErrorFile = scratch.file("errors").string();
    PseudoTerminal terminal(launch, {25, 80});

    EXPECT_EQ(terminal.waitForExit(), WaitStatus::exited(c.status));
    terminal.readAvailable();
    EXPECT_EQ(terminal.takeOutput(), c.output);
    EXPECT_EQ(modesOf(TerminalPeer(terminal.deviceName()).modes()), untouchedModes());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ArgumentsOnATerminal,
    ::testing::Values(OnTerminal{"Refused", {"--bogus"}, 2, ""},
                      OnTerminal{"Version", {"--version"}, 0, "tmorph " TMORPH_VERSION "\r\n"}),
    testkit::CaseName());

}  // namespace
}  // namespace tmorph::testkit
