// The shipped pace sleeps through a long pause in one go; a signal that
// comes meanwhile must be acted on at once, not when the sleep is over. The
// stepped program with one real pause (RealPausePace) sleeps there as the
// shipped one does, but for an hour: a signal not acted on during the sleep
// would not be acted on before the test gives up. Seen through the
// terminal: when the program gives the terminal back (the cursor shows
// again), or redraws, the picture is still the pause's.

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "testkit/EmulatedScreen.h"
#include "testkit/ProcessProbe.h"
#include "testkit/ProgramPaths.h"
#include "testkit/PseudoTerminal.h"
#include "testkit/ReferenceShow.h"

namespace tmorph::testkit {
namespace {

constexpr PseudoTerminal::Size standardSize{25, 80};
// The first pause of 9000; the next message follows it.
constexpr int longPause = 5;
// How long one look for output may wait; it returns as soon as output comes.
constexpr PseudoTerminal::Timeout lookForOutput{50};
constexpr const char* ctrlZ = "\x1a";
constexpr const char* enter = "\r";

// The stepped show, unpaced but for the long pause.
ProgramLaunch withTheLongPauseReal() {
    return ProgramLaunch::of(paths::steppedProgram, {"--real-pause", std::to_string(longPause)});
}

// Ctrl-Z only stops a job under a shell with job control; the shell brings
// the show back once it reads a line.
constexpr const char* jobControlShell =
    "set -m\n"
    "\"$0\" \"$@\"\n"
    "read -r line\n"
    "fg >/dev/null\n";

// The program's output fed to an emulated screen as it comes, with an eye on
// the moment a sign appears.
class WatchedScreen {
public:
    explicit WatchedScreen(PseudoTerminal& terminal)
        : terminal_(terminal), screen_(standardSize.rows, standardSize.columns) {}

    const EmulatedScreen& screen() const { return screen_; }

    // Wipes the emulated screen's picture: only a redraw by the program can
    // bring it back.
    void wipe() {
        terminal_.readAvailable();
        screen_.feed(terminal_.takeOutput());
        screen_.feed("\x1b[2J");
    }

    // Resizes the terminal and, first, the emulated screen, whose picture is
    // then wiped: only a redraw by the program can bring it back.
    void resizeAndWipe(PseudoTerminal::Size size) {
        screen_.resize(size.rows, size.columns);
        screen_.feed("\x1b[2J");
        terminal_.resize(size);
    }

    // Feeds output until the screen shows the undisturbed show's picture at
    // the start of that pause.
    void awaitPausePicture(int pause) {
        const ReferenceShow& reference = ReferenceShow::standard();
        awaitOutput("the picture of pause " + std::to_string(pause), [&](std::string& bytes) {
            screen_.feed(bytes);
            bytes.clear();
            return reference.differencesAt(pause, screen_.picture()).empty();
        });
    }

    // Feeds output byte by byte until the cursor shows, and leaves whatever
    // came after that byte (a shell's note, say) off the screen.
    void awaitCursorShown() {
        awaitOutput("the cursor shown", [&](std::string& bytes) {
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                screen_.feed(std::string_view(bytes).substr(i, 1));
                if (screen_.cursorVisible()) return true;
            }
            bytes.clear();
            return false;
        });
    }

private:
    template <typename Seen>
    void awaitOutput(const std::string& what, Seen seen) {
        const auto limit = std::chrono::steady_clock::now() + PseudoTerminal::pauseTimeout;
        for (;;) {
            std::string bytes = terminal_.takeOutput();
            if (!bytes.empty() && seen(bytes)) return;
            if (std::chrono::steady_clock::now() > limit) {
                throw std::runtime_error("waited in vain for " + what + "; the screen shows:\n" +
                                         screen_.dump());
            }
            terminal_.readOutput(lookForOutput);
        }
    }

    PseudoTerminal& terminal_;
    EmulatedScreen screen_;
};

// The cells of the pause's picture, whatever the cursor does.
::testing::AssertionResult showsThePausesCells(int pause, ScreenPicture picture) {
    picture.cursorVisible = ReferenceShow::standard().atPause(pause).cursorVisible;
    const std::string differences = ReferenceShow::standard().differencesAt(pause, picture);
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences;
}

// The notice that the long pause's sleep begins, its picture on the screen,
// and the program asleep in the sleep.
void awaitTheLongSleep(PseudoTerminal& terminal, WatchedScreen& watched, pid_t program) {
    ASSERT_TRUE(terminal.awaitPause()) << "the long pause never began";
    watched.awaitPausePicture(longPause);
    ASSERT_TRUE(ProcessProbe::await([&] { return ProcessProbe(program).waitsForInput(); }))
        << "the program never slept in the long pause";
}

pid_t theShellsProgram(pid_t shell) {
    const std::optional<pid_t> program = ProcessProbe(shell).onlyChild();
    if (!program) throw std::runtime_error("the shell runs no program");
    return *program;
}

TEST(PacedSignals, CtrlZInTheMiddleOfALongPauseStopsTheShowAtOnceAndFgRedrawsIt) {
    ProgramLaunch launch = withTheLongPauseReal();
    launch.arguments.insert(launch.arguments.begin(), {"/bin/bash", "-c", jobControlShell});
    PseudoTerminal terminal(launch, standardSize, PseudoTerminal::Stepping::on);
    WatchedScreen watched(terminal);
    ASSERT_TRUE(terminal.awaitPause()) << "the long pause never began";
    const pid_t program = theShellsProgram(terminal.pid());
    watched.awaitPausePicture(longPause);
    ASSERT_TRUE(ProcessProbe::await([&] { return ProcessProbe(program).waitsForInput(); }))
        << "the program never slept in the long pause";

    terminal.sendKeys(ctrlZ);
    watched.awaitCursorShown();
    EXPECT_TRUE(showsThePausesCells(longPause, watched.screen().picture()));
    ASSERT_TRUE(ProcessProbe::await([&] { return ProcessProbe(program).stopped(); }));

    // The shell's note of the stop lands on the picture; fg redraws it.
    watched.wipe();
    terminal.sendKeys(enter);
    watched.awaitPausePicture(longPause);
}

TEST(PacedSignals, AResizeInTheMiddleOfALongPauseRedrawsThePictureAtOnce) {
    PseudoTerminal terminal(withTheLongPauseReal(), standardSize, PseudoTerminal::Stepping::on);
    WatchedScreen watched(terminal);
    awaitTheLongSleep(terminal, watched, terminal.pid());

    watched.resizeAndWipe({30, 100});
    watched.awaitPausePicture(longPause);
}

struct EndingSignal {
    int signal;
    friend std::ostream& operator<<(std::ostream& out, const EndingSignal& ending) {
        return out << sigabbrev_np(ending.signal);
    }
};

class PacedEndingSignals : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(PacedEndingSignals, InTheMiddleOfALongPauseEndTheShowAtOnce) {
    const int signal = GetParam().signal;
    PseudoTerminal terminal(withTheLongPauseReal(), standardSize, PseudoTerminal::Stepping::on);
    WatchedScreen watched(terminal);
    awaitTheLongSleep(terminal, watched, terminal.pid());

    terminal.sendSignal(signal);
    watched.awaitCursorShown();
    EXPECT_TRUE(showsThePausesCells(longPause, watched.screen().picture()));
    EXPECT_EQ(terminal.waitForExit(), WaitStatus::killedBy(signal));
}

INSTANTIATE_TEST_SUITE_P(Signals, PacedEndingSignals,
                         ::testing::Values(EndingSignal{SIGTERM}, EndingSignal{SIGHUP}),
                         [](const ::testing::TestParamInfo<EndingSignal>& testInfo) {
                             return std::string(sigabbrev_np(testInfo.param.signal));
                         });

}  // namespace
}  // namespace tmorph::testkit
