// The whole show on terminal types that the database lacks or that tell the
// program less than it would like: what the user sees during the show and
// after it, through a terminal emulator.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/terminal/PictureColours.h"
#include "testkit/AwkwardTerminalTypes.h"
#include "testkit/CaseName.h"
#include "testkit/CompiledEntryLayout.h"
#include "testkit/CompiledTerminfo.h"
#include "testkit/DisturbedShow.h"
#include "testkit/GivenBackChecks.h"
#include "testkit/ProgramPaths.h"
#include "testkit/ReferenceShow.h"
#include "testkit/ShowChecks.h"
#include "testkit/ShowColours.h"
#include "testkit/ShowSession.h"
#include "testkit/TemporaryDirectory.h"
#include "testkit/TerminalPeer.h"

namespace tmorph::testkit {
namespace {

constexpr PseudoTerminal::Size standardSize{25, 80};
// At this pause the show's cursor stands after "Processor type :".
constexpr int processorTypePause = 9;

ProgramLaunch steppedShowOn(const std::string& term, const CompiledTerminfo& database,
                            const char* program = paths::steppedProgram) {
    ProgramLaunch launch = ProgramLaunch::of(program);
    launch.term = term;
    launch.extraEnvironment = database.environment();
    return launch;
}

// The same cells as the undisturbed show at the pause, whatever the cursor
// and the colours.
::testing::AssertionResult showsTheTextOfPause(int pause, const ScreenPicture& picture) {
    const ScreenPicture& expected = ReferenceShow::standard().atPause(pause);
    for (int row = 1; row <= ReferenceShow::rows; ++row) {
        if (picture.rowText(row) != expected.rowText(row)) {
            return ::testing::AssertionFailure()
                   << "row " << row << " differs at pause " << pause << "\nexpected:\n"
                   << expected.dump() << "shown:\n"
                   << picture.dump();
        }
    }
    return ::testing::AssertionSuccess();
}

// Every cell of the picture in the colours.
bool inColours(const ScreenPicture& picture, const ShowColours& colours) {
    for (int row = 1; row <= picture.rows(); ++row) {
        for (int column = 1; column <= picture.columns(); ++column) {
            if (!colours.hold(picture.cell(row, column))) return false;
        }
    }
    return true;
}

// Writes a line of 85 characters at row 1 as the next program would: with
// autowrap on, the last five land at the start of row 2.
::testing::AssertionResult wrapsALongLine(ShowSession& session, const TerminalPeer& peer) {
    session.refresh();
    peer.write("\x1b[1;1H" + std::string(85, 'Z'));
    session.terminal().readOutput(PseudoTerminal::pauseTimeout);
    session.refresh();
    const ScreenPicture picture = session.screen().picture();
    if (picture.rowText(2).starts_with("ZZZZZ")) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a line of 85 characters did not wrap:\n"
                                         << picture.dump();
}

class BuiltInDescription : public ::testing::TestWithParam<const char*> {};

// A host whose database has no entry for the type, as when logging in from a
// terminal that the host does not know: every pause and the end as on a
// known xterm, in its 8 colours, and the terminal given back whole. The description cannot
// know whether the terminal erases in the current colours, so the picture
// must hold on one that erases in its default colours, as some do.
TEST_P(BuiltInDescription, RunsTheWholeShowAsOnAKnownXterm) {
    if (CompiledTerminfo::systemKnows(GetParam())) {
        GTEST_SKIP() << "this host's terminfo database has an entry for " << GetParam();
    }
    const CompiledTerminfo empty("");
    ShowSession session(steppedShowOn(GetParam(), empty), standardSize,
                        PseudoTerminal::Stepping::on, EmulatedScreen::Erase::inDefaultColours);
    std::optional<TerminalPeer> peer;
    for (int pause = 1; pause <= ReferenceShow::standard().pauses(); ++pause) {
        ASSERT_TRUE(session.awaitPause()) << "the show ended before pause " << pause;
        if (!peer) peer.emplace(session.terminal().pid());
        EXPECT_TRUE(showsPause(pause, session.screen().picture(), PictureColours::Depth::basic));
        session.resume();
    }
    EXPECT_EQ(session.runToEnd(), WaitStatus::exited(0));
    const ScreenPicture picture = session.screen().picture();
    EXPECT_TRUE(showsFinalPicture(picture));
    EXPECT_TRUE(showsFinalColours(picture, ShowColours::at(PictureColours::Depth::basic)));
    EXPECT_TRUE(scrollsTheWholeScreen(session, *peer));
}

INSTANTIATE_TEST_SUITE_P(UnknownTypes, BuiltInDescription,
                         ::testing::Values("xterm-kitty", "tmorph-unknown-type"),
                         [](const ::testing::TestParamInfo<const char*>& testInfo) {
                             std::string name = testInfo.param;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

TEST(TerminalTypes, EntryWithoutAScrollRegionIsStillRefused) {
    const CompiledTerminfo database{std::string(awkwardTerminalTypes)};
    const TemporaryDirectory directory;
    ProgramLaunch launch = steppedShowOn("tmorph-no-csr", database);
    launch.standardErrorFile = directory.file("stderr").string();
    ShowSession session(launch, standardSize, PseudoTerminal::Stepping::off);
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(1));
    const std::string errors = TemporaryDirectory::read(launch.standardErrorFile);
    EXPECT_NE(errors.find("TERM=tmorph-no-csr lacks csr"), std::string::npos) << errors;
    EXPECT_EQ(session.terminal().outputBytes(), 0u);
}

// A terminal type turned away for a cause other than what its entry lacks:
// the refusal must name that cause, and draw nothing.
struct RefusalCase {
    const char* name;
    // TERM; nullptr leaves it unset
    const char* term;
    // run before the program, in the shell that starts it
    const char* before;
    // terminfo source compiled into a database of the test's own
    const char* source;
    // what is done to the compiled tmorph-damaged entry of that source
    // before the program reads it (nullptr: nothing)
    void (*damage)(std::string& entry);
    std::string problem;

    friend std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
        return out << c.name;
    }
};

constexpr const char* toBeDamaged = "tmorph-damaged|an entry to damage, use=xterm-256color,\n";

using Layout = CompiledEntryLayout;

// Cut short where its strings begin: a sound header that promises more
// bytes than follow it.
void cutShort(std::string& entry) { entry.resize(Layout::of(entry).offsets); }
void namesEmpty(std::string& entry) { entry[Layout::of(entry).names] = '\0'; }
void offsetPastTheTable(std::string& entry) {
    const Layout layout = Layout::of(entry);
    Layout::setNumber(entry, layout.offsets, layout.tableSize + 100);
}
// Inside the extended table as a string's offset would be, but names count
// from the end of the strings: the library would read past its copy.
void extendedNamePastItsTable(std::string& entry) {
    const Layout layout = Layout::of(entry);
    Layout::setNumber(entry,
                      layout.extendedOffsets + 2 * static_cast<std::size_t>(layout.extendedStrings),
                      layout.extendedTableSize - 1);
}
void byteLeftOver(std::string& entry) { entry += 'x'; }

class TypeRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TypeRefusal, NamesTheRealCause) {
    const RefusalCase& c = GetParam();
    const CompiledTerminfo database{c.source};
    if (c.damage != nullptr) {
        const std::string file = database.entryFile("tmorph-damaged");
        std::string entry = TemporaryDirectory::read(file);
        c.damage(entry);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << entry;
    }
    const TemporaryDirectory directory;
    ProgramLaunch launch =
        ProgramLaunch::shellScript(std::string(c.before) + "exec \"$0\"", paths::shippedProgram);
    launch.term = c.term != nullptr ? c.term : "";
    if (c.term != nullptr && *c.term == '\0') launch.extraEnvironment.emplace_back("TERM=");
    for (const std::string& variable : database.environment()) {
        launch.extraEnvironment.push_back(variable);
    }
    launch.standardErrorFile = directory.file("stderr").string();
    ShowSession session(launch, standardSize, PseudoTerminal::Stepping::off);
    EXPECT_EQ(session.waitForExit(), WaitStatus::exited(1));
    const std::string errors = TemporaryDirectory::read(launch.standardErrorFile);
    EXPECT_NE(errors.find("cannot draw on this terminal: " + c.problem), std::string::npos)
        << errors;
    // One line of the program's (a sanitizer may add its own on a program
    // starved of descriptors).
    std::size_t lines = 0;
    for (std::size_t at = errors.find("tmorph: "); at != std::string::npos;
         at = errors.find("tmorph: ", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << errors;
    EXPECT_NE(errors.find(")\n"), std::string::npos) << errors;
    EXPECT_EQ(session.terminal().outputBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, TypeRefusal,
    ::testing::Values(
        // Standard input, output and error, and the program's own
        // descriptors leave no room for the entry's file.
        RefusalCase{"EntryThatCannotBeOpened", "xterm-256color", "ulimit -n 5; ", "", nullptr,
                    "cannot read the terminfo entry for TERM=xterm-256color: " +
                        std::string(std::strerror(EMFILE)) + " ("},
        RefusalCase{"EntryCutShort", "tmorph-damaged", "", toBeDamaged, cutShort,
                    "the terminfo entry for TERM=tmorph-damaged is damaged ("},
        RefusalCase{"EntryWithoutNames", "tmorph-damaged", "", toBeDamaged, namesEmpty,
                    "the terminfo entry for TERM=tmorph-damaged is damaged ("},
        RefusalCase{"StringOffsetPastTheTable", "tmorph-damaged", "", toBeDamaged,
                    offsetPastTheTable, "the terminfo entry for TERM=tmorph-damaged is damaged ("},
        RefusalCase{"ExtendedNamePastItsTable", "tmorph-damaged", "", toBeDamaged,
                    extendedNamePastItsTable,
                    "the terminfo entry for TERM=tmorph-damaged is damaged ("},
        RefusalCase{"ByteLeftOver", "tmorph-damaged", "", toBeDamaged, byteLeftOver,
                    "the terminfo entry for TERM=tmorph-damaged is damaged ("},
        // TERMINFO holding an entry itself, which the library would read
        // before any file.
        RefusalCase{"HeldEntryCutShort", "xterm-256color", "TERMINFO=hex:1a0100; export TERMINFO; ",
                    "", nullptr,
                    "the terminfo entry for TERM=xterm-256color is damaged (the entry held in "
                    "hex:1a0100)"},
        RefusalCase{"GenericEntry", "tmorph-generic", "",
                    "tmorph-generic|names no terminal in particular, gn, cr=\\r, cols#80,\n",
                    nullptr, "TERM=tmorph-generic names no particular terminal ("},
        RefusalCase{"HardcopyEntry", "tmorph-paper", "",
                    "tmorph-paper|prints on paper, hc, cr=\\r, cols#80,\n", nullptr,
                    "TERM=tmorph-paper is a hardcopy terminal ("},
        RefusalCase{"CursorAddressTakingAString", "tmorph-cup-string", "",
                    "tmorph-cup-string|cup with a string, cup=\\E[%p1%s;%p2%dH,"
                    " use=xterm-256color,\n",
                    nullptr,
                    "the cup of TERM=tmorph-cup-string takes other parameters than numbers, or "
                    "more than the show gives ("},
        RefusalCase{"ScrollRegionTakingAString", "tmorph-csr-string", "",
                    "tmorph-csr-string|csr with a string, csr=\\E[%p1%d;%p2%sr,"
                    " use=xterm-256color,\n",
                    nullptr,
                    "the csr of TERM=tmorph-csr-string takes other parameters than numbers, or "
                    "more than the show gives ("},
        // Not a name the database could hold: no built-in description.
        RefusalCase{"BlankInTerm", "xterm 256color", "", "", nullptr,
                    "no terminfo entry for TERM=xterm 256color ("},
        RefusalCase{"EmptyTerm", "", "", "", nullptr, "TERM is set but empty ("},
        RefusalCase{"UnsetTerm", nullptr, "", "", nullptr, "TERM is not set ("}),
    testkit::CaseName());

// A terminal without a pad character that asks for a delay of ninety
// seconds after clearing the screen and after every cursor address: the
// signal comes while the program waits after the clear, with the first
// picture still to draw, and the program must act on it at once rather than
// once the delays are over (the exit's time limit is a minute, shorter than
// any one delay), giving the terminal back whole.
TEST(TerminalTypes, SignalCutsAPaddingDelayShort) {
    const CompiledTerminfo database{
        "tmorph-slow-cup|ninety seconds after a clear and each cursor address, npc,"
        " clear=\\E[H\\E[2J$<90000>, cup=\\E[%i%p1%d;%p2%dH$<90000>, use=xterm-256color,\n"};
    ProgramLaunch launch = ProgramLaunch::of(paths::shippedProgram);
    launch.term = "tmorph-slow-cup";
    launch.extraEnvironment = database.environment();
    ShowSession session(launch, standardSize, PseudoTerminal::Stepping::off);
    // What comes before the clear's delay: the set-up, the clear itself.
    while (session.terminal().outputBytes() < 20) {
        ASSERT_TRUE(session.terminal().readOutput(PseudoTerminal::pauseTimeout))
            << "the first picture never began";
    }
    const TerminalPeer peer(session.terminal().pid());
    session.terminal().sendSignal(SIGTERM);
    const WaitStatus status = session.waitForExit();
    EXPECT_TRUE(status.signalled() && status.signal() == SIGTERM) << status;
    EXPECT_TRUE(cursorOnAFreshLine(session.screen().picture()));
    EXPECT_TRUE(givenBackWhole(session, peer));
}

// An entry written to do harm that the show can still run on: odd padding
// marks, delays longer than any terminal needs, strings whose parameters
// are not the numbers the program gives. The show comes to its first pause
// (no mark holds the set-up up for ever), nothing makes the output swell,
// and SIGTERM gives the terminal back whole.
struct HostileCase {
    const char* name;
    // the capabilities of tmorph-hostile that replace xterm-256color's
    const char* capabilities;
    // run before the program, in the shell that starts it
    const char* before;
    bool coloursSet;
    bool cursorHidden;

    friend std::ostream& operator<<(std::ostream& out, const HostileCase& c) {
        return out << c.name;
    }
};

class HostileEntry : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileEntry, RunsAndIsGivenBackWhole) {
    const HostileCase& c = GetParam();
    const CompiledTerminfo database{std::string("tmorph-hostile|written to do harm, ") +
                                    c.capabilities + ", use=xterm-256color,\n"};
    ProgramLaunch launch = DisturbedShow::withoutCoreFiles(c.before);
    launch.term = "tmorph-hostile";
    launch.extraEnvironment = database.environment();
    DisturbedShow show(launch);
    show.stepToPause(1);
    ShowSession& session = show.session();
    const ScreenPicture atPause = session.screen().picture();
    EXPECT_TRUE(showsTheTextOfPause(1, atPause));
    EXPECT_EQ(atPause.cursorVisible, !c.cursorHidden) << atPause;
    const PictureColours::Depth depth =
        c.coloursSet ? PictureColours::Depth::fixedPalette : PictureColours::Depth::none;
    EXPECT_TRUE(inColours(atPause, ShowColours::at(depth))) << atPause;
    // The first picture is a few hundred cells: even one cursor address
    // with the longest padding in it stays far below a megabyte.
    EXPECT_LT(session.terminal().outputBytes(), 1u << 20);

    show.signal(SIGTERM);
    EXPECT_EQ(session.waitForExit(), WaitStatus::killedBy(SIGTERM));
    EXPECT_TRUE(cursorOnAFreshLine(session.screen().picture()));
    EXPECT_TRUE(givenBackWhole(session, show.peer()));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, HostileEntry,
    ::testing::Values(
        HostileCase{"PaddingMandatoryThenPerLine", "cup=\\E[%i%p1%d;%p2%dH$<1/*>", "", true, true},
        HostileCase{"PaddingMandatoryTwice", "cup=\\E[%i%p1%d;%p2%dH$<2//>", "", true, true},
        HostileCase{"DelayOfTenDigits", "cup=\\E[%i%p1%d;%p2%dH$<9999999999>", "", true, true},
        HostileCase{"MandatoryDelayOfElevenDigits", "csr=\\E[%i%p1%d;%p2%dr$<99999999999.5/>", "",
                    true, true},
        // xterm-256color has no pad character (npc): the delays above are
        // waited out. These go out as pad characters.
        HostileCase{"DelayOfHoursInPadCharacters", "npc@, cup=\\E[%i%p1%d;%p2%dH$<10100001>",
                    "stty 115200; ", true, true},
        HostileCase{"MandatoryDelayOfElevenDigitsInPadCharacters",
                    "npc@, csr=\\E[%i%p1%d;%p2%dr$<99999999999.5/>", "", true, true},
        HostileCase{"TextThatLooksLikeADelay", "civis=\\E[?25l$<5x>$<$<", "", true, true},
        HostileCase{"ColoursTakingAString", "setaf=\\E[3%p1%sm", "", false, true},
        HostileCase{"ColumnAddressTakingALength", "hpa=\\E[%p1%l%dG", "", true, true},
        HostileCase{"CountedMovesBeyondTheirParameter", "cud=\\E[%p2%dB, cuu=\\E[%p3%dA", "", true,
                    true},
        HostileCase{"CursorHidingTakingAParameter", "civis=\\E[?25%p1%dl", "", true, false}),
    testkit::CaseName());

// The times at which the bytes of a program's output come out on the
// terminal, one entry a read.
struct TimedOutput {
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<Clock::time_point, std::string>> reads;

    void readFrom(PseudoTerminal& terminal) {
        if (terminal.readOutput(PseudoTerminal::pauseTimeout)) {
            reads.emplace_back(Clock::now(), terminal.takeOutput());
        }
    }
};

// Without a pad character a delay is waited out, as long as the entry asks
// (300 ms after the clear here): measured from outside, the bytes after the
// clear come no sooner than that after it, give or take how late the
// reader was (a lower bound, with room for a busy machine).
TEST(TerminalTypes, DelayIsWaitedOutAfterItsCapability) {
    const CompiledTerminfo database{
        "tmorph-slow-clear|300 ms after the clear, npc, clear=\\E[H\\E[2J$<300>,"
        " use=xterm-256color,\n"};
    PseudoTerminal terminal(steppedShowOn("tmorph-slow-clear", database), standardSize,
                            PseudoTerminal::Stepping::off);
    TimedOutput output;
    std::string bytes;
    while (!bytes.ends_with("\x1b[2J")) {
        ASSERT_EQ(bytes.find("\x1b[2J"), std::string::npos)
            << "the bytes after the clear came with it";
        const std::size_t before = output.reads.size();
        output.readFrom(terminal);
        ASSERT_GT(output.reads.size(), before) << "no clear";
        bytes += output.reads.back().second;
    }
    const TimedOutput::Clock::time_point clear = output.reads.back().first;
    output.readFrom(terminal);
    ASSERT_GE(output.reads.size(), 2u);
    EXPECT_GE(output.reads.back().first - clear, std::chrono::milliseconds(200));
    EXPECT_EQ(terminal.waitForExit(), WaitStatus::exited(0));
}

// A restore's delays (50 ms after each of the scroll region, the
// attributes and the show-cursor string) are waited out too, each after
// its capability, not all before the first byte: from the restore's first
// byte to the program's end passes at least most of their 150 ms.
TEST(TerminalTypes, RestoreWaitsOutEachDelayAfterItsCapability) {
    const CompiledTerminfo database{
        "tmorph-slow-restore|50 ms after what a restore sends, npc,"
        " csr=\\E[%i%p1%d;%p2%dr$<50>, sgr0=\\E(B\\E[m$<50>, cnorm=\\E[?12l\\E[?25h$<50>,"
        " use=xterm-256color,\n"};
    ShowSession session(steppedShowOn("tmorph-slow-restore", database), standardSize);
    stepToPause(session, 1);
    session.terminal().readAvailable();
    (void)session.terminal().takeOutput();  // the show's pictures
    session.terminal().sendSignal(SIGTERM);
    TimedOutput output;
    output.readFrom(session.terminal());
    ASSERT_EQ(output.reads.size(), 1u) << "no restore";
    const TimedOutput::Clock::time_point firstByte = output.reads.front().first;
    EXPECT_EQ(session.waitForExit(), WaitStatus::killedBy(SIGTERM));
    EXPECT_GE(TimedOutput::Clock::now() - firstByte, std::chrono::milliseconds(100));
}

// With pad characters the restore carries its delays too: vt100's
// attributes reset asks for 2 ms, 8 pad characters at 38,400 bit/s.
TEST(TerminalTypes, RestoreCarriesItsPadCharacters) {
    const CompiledTerminfo database{std::string(awkwardTerminalTypes)};
    PseudoTerminal terminal(steppedShowOn("tmorph-vt100-no-xon", database), standardSize,
                            PseudoTerminal::Stepping::on);
    ASSERT_TRUE(terminal.awaitPause());
    terminal.readAvailable();
    (void)terminal.takeOutput();  // the show's pictures
    terminal.sendSignal(SIGTERM);
    EXPECT_EQ(terminal.waitForExit(), WaitStatus::killedBy(SIGTERM));
    const std::string restore = terminal.takeOutput();
    EXPECT_NE(restore.find("\x1b[m\x0f" + std::string(8, '\0') + "\x1b["), std::string::npos)
        << "no padded attributes reset in the restore: " << testing::PrintToString(restore);
}

// What each awkward type must show at the processor type pause and leave
// behind after the end.
struct AwkwardCase {
    const char* type;
    bool cursorHiddenDuringTheShow;
    PictureColours::Depth colours;  // none where nothing resets them
    bool wrapChecked;               // autowrap must be on after the end

    friend std::ostream& operator<<(std::ostream& out, const AwkwardCase& c) {
        return out << c.type;
    }
};

class AwkwardType : public ::testing::TestWithParam<AwkwardCase> {};

constexpr PictureColours::Depth fixed = PictureColours::Depth::fixedPalette;
constexpr PictureColours::Depth none = PictureColours::Depth::none;

TEST_P(AwkwardType, ChangesOnlyWhatItCanGiveBack) {
    const AwkwardCase& c = GetParam();
    const CompiledTerminfo database{std::string(awkwardTerminalTypes)};
    ShowSession session(steppedShowOn(c.type, database), standardSize);
    stepToPause(session, processorTypePause);
    const TerminalPeer peer(session.terminal().pid());
    const ScreenPicture atPause = session.screen().picture();
    EXPECT_TRUE(showsTheTextOfPause(processorTypePause, atPause));
    EXPECT_EQ(atPause.cursorVisible, !c.cursorHiddenDuringTheShow) << atPause;
    EXPECT_TRUE(inColours(atPause, ShowColours::at(c.colours)))
        << "not in " << ShowColours::at(c.colours) << "\n"
        << atPause;
    session.resume();

    EXPECT_EQ(session.runToEnd(), WaitStatus::exited(0));
    const ScreenPicture picture = session.screen().picture();
    EXPECT_TRUE(showsFinalPicture(picture));
    EXPECT_TRUE(showsFinalColours(picture, ShowColours::at(c.colours)));
    EXPECT_TRUE(scrollsTheWholeScreen(session, peer));
    if (c.wrapChecked) {
        EXPECT_TRUE(wrapsALongLine(session, peer));
    }
}

INSTANTIATE_TEST_SUITE_P(Types, AwkwardType,
                         ::testing::Values(AwkwardCase{"tmorph-no-cnorm", false, fixed, false},
                                           AwkwardCase{"tmorph-cvvis-only", true, fixed, false},
                                           AwkwardCase{"tmorph-am-no-xenl", true, fixed, true},
                                           AwkwardCase{"tmorph-no-smam", true, fixed, true},
                                           AwkwardCase{"tmorph-no-sgr0", true, none, false},
                                           AwkwardCase{"tmorph-op-only", true, fixed, false},
                                           AwkwardCase{"tmorph-npc", true, fixed, false}),
                         [](const ::testing::TestParamInfo<AwkwardCase>& testInfo) {
                             std::string name = testInfo.param.type;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

struct FaultCase {
    const char* type;
    bool wrapChecked;  // autowrap, turned off while drawing, must be on again

    friend std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.type; }
};

class FaultOnAwkwardType : public ::testing::TestWithParam<FaultCase> {};

// A fault gives the terminal back with a restore built ahead of time: it
// must hold the whole show-cursor string, however long, and turn autowrap
// back on where drawing turned it off.
TEST_P(FaultOnAwkwardType, GivesTheTerminalBackWhole) {
    const CompiledTerminfo database{std::string(awkwardTerminalTypes)};
    ProgramLaunch launch = DisturbedShow::withoutCoreFiles();
    launch.term = GetParam().type;
    launch.extraEnvironment = database.environment();
    DisturbedShow show(launch, standardSize);
    show.stepToPause(processorTypePause);
    ShowSession& session = show.session();
    const TerminalPeer& peer = show.peer();
    ASSERT_FALSE(session.screen().picture().cursorVisible);

    show.signal(SIGSEGV);
    const WaitStatus status = session.waitForExit();
    EXPECT_TRUE(status.signalled() && status.signal() == SIGSEGV) << status;
    EXPECT_TRUE(session.screen().picture().cursorVisible) << session.screen().dump();
    EXPECT_TRUE(peer.echoes());
    EXPECT_TRUE(scrollsTheWholeScreen(session, peer));
    if (GetParam().wrapChecked) {
        EXPECT_TRUE(wrapsALongLine(session, peer));
    }
}

INSTANTIATE_TEST_SUITE_P(Types, FaultOnAwkwardType,
                         ::testing::Values(FaultCase{"tmorph-long-cnorm", false},
                                           FaultCase{"tmorph-am-no-xenl", true}),
                         [](const ::testing::TestParamInfo<FaultCase>& testInfo) {
                             std::string name = testInfo.param.type;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

struct PaddingCase {
    const char* type;
    bool padded;

    friend std::ostream& operator<<(std::ostream& out, const PaddingCase& c) {
        return out << c.type;
    }
};

class PaddingOnTheLine : public ::testing::TestWithParam<PaddingCase> {};

// vt100 asks for 5 ms after each cursor address: at the pseudo-terminal's
// 38,400 bit/s that is 21 pad characters, due only where the entry has no
// flow control (xon). The emulator cannot see pad characters: the bytes tell.
TEST_P(PaddingOnTheLine, FollowsEachCursorAddressOnlyWhereDue) {
    const CompiledTerminfo database{std::string(awkwardTerminalTypes)};
    PseudoTerminal terminal(steppedShowOn(GetParam().type, database), standardSize);
    terminal.stopStepping();
    EXPECT_EQ(terminal.waitForExit(), WaitStatus::exited(0));
    const std::string bytes = terminal.takeOutput();

    const std::regex cursorAddress("\x1b\\[[0-9]+;[0-9]+H");
    const std::string pads(21, '\0');
    int addresses = 0;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), cursorAddress);
         it != std::sregex_iterator(); ++it) {
        ++addresses;
        const std::string after =
            bytes.substr(static_cast<std::size_t>(it->position() + it->length()), pads.size() + 1);
        if (GetParam().padded) {
            ASSERT_EQ(after.substr(0, pads.size()), pads) << "cursor address " << addresses;
            if (after.size() > pads.size()) {  // the last bytes may be these pads
                ASSERT_NE(after.back(), '\0') << "cursor address " << addresses;
            }
        }
    }
    EXPECT_GT(addresses, 0);
    if (!GetParam().padded) {
        EXPECT_EQ(bytes.find('\0'), std::string::npos)
            << "padding sent though xon makes it needless";
    }
    EmulatedScreen screen(standardSize.rows, standardSize.columns);
    screen.feed(bytes);
    EXPECT_TRUE(showsFinalPicture(screen.picture()));
}

INSTANTIATE_TEST_SUITE_P(Types, PaddingOnTheLine,
                         ::testing::Values(PaddingCase{"vt100", false},
                                           PaddingCase{"tmorph-vt100-no-xon", true}),
                         [](const ::testing::TestParamInfo<PaddingCase>& testInfo) {
                             std::string name = testInfo.param.type;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace tmorph::testkit
