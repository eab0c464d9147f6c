#pragma once

#include <optional>

#include "testkit/EmulatedScreen.h"
#include "testkit/PseudoTerminal.h"
#include "testkit/ScreenPicture.h"

namespace tmorph::testkit {

// A program on a pseudo-terminal whose output feeds an emulated screen of
// the same size: the picture a user would see, step by step.
//
// With Stepping::on the program (tmorph-stepped) stops at every pause of the
// show until resume(), so a test can look at the picture, type keys, resize
// or send signals while the show stands still.
class ShowSession {
public:
    struct Stop {
        long count = 0;         // the pause's count
        ScreenPicture picture;  // what the terminal showed when it began
    };

    // The emulated screen erases as the terminal it stands for does.
    ShowSession(const ProgramLaunch& launch, PseudoTerminal::Size size,
                PseudoTerminal::Stepping stepping = PseudoTerminal::Stepping::on,
                EmulatedScreen::Erase erase = EmulatedScreen::Erase::inCurrentColours);

    PseudoTerminal& terminal() { return terminal_; }
    const EmulatedScreen& screen() const { return screen_; }

    // Waits for the next pause and brings the screen up to date with all the
    // program wrote before it stopped there. Returns the pause's count, or
    // nothing when the program ended without another pause.
    std::optional<long> awaitPause();
    // Lets the program go on from the pause it stands at.
    void resume() { terminal_.releasePause(); }
    // awaitPause(), the picture at that moment, resume().
    std::optional<Stop> stepToNextPause();

    // Resizes the terminal and the emulated screen together.
    void resize(PseudoTerminal::Size size);

    // Feeds the screen with everything written to the terminal so far. Call
    // it once there is a sign that the writing is done (the program waits
    // for input, it has ended, a peer's write has returned).
    void refresh();

    // Stops stepping, lets the program run to its end and returns how it
    // ended; the screen then shows the last picture.
    WaitStatus runToEnd(PseudoTerminal::Timeout timeout = PseudoTerminal::exitTimeout);
    // The same without touching stepping (the program ends by itself, by a
    // signal, ...).
    WaitStatus waitForExit(PseudoTerminal::Timeout timeout = PseudoTerminal::exitTimeout);

private:
    void feedGathered() { screen_.feed(terminal_.takeOutput()); }

    PseudoTerminal terminal_;
    EmulatedScreen screen_;
};

// Lets the show run from pause to pause until it stands at the given one
// (counting from 1); throws std::runtime_error when it ends before.
void stepToPause(ShowSession& session, int pause);

}  // namespace tmorph::testkit
