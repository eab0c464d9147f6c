#pragma once

#include <string>
#include <sys/types.h>

#include "testkit/ProgramLaunch.h"
#include "testkit/PseudoTerminal.h"
#include "testkit/ShowSession.h"
#include "testkit/TerminalPeer.h"

namespace tmorph::testkit {

// A show on a pseudo-terminal, set up to be disturbed: signalled, stopped,
// its output held with Ctrl-S, its terminal hung up. It holds the session,
// the terminal as the next program meets it (a TerminalPeer, opened at
// once, so that it sees the terminal before the program has it and after it
// has gone) and the show's own process. A sign that does not come within
// its limit throws std::runtime_error naming it, which fails the test.
class DisturbedShow {
public:
    static constexpr PseudoTerminal::Size standardSize{25, 80};

    // The stepped show started by sh, without core files (a fault would
    // leave one behind); the shell runs before first (a trap, stty).
    static ProgramLaunch withoutCoreFiles(const std::string& before = "");
    // The launch with the mode-change shim preloaded and told what to do
    // by setting ("TMORPH_SHIM_SIGNAL=15", "TMORPH_SHIM_BLOCK=11", ...).
    static ProgramLaunch withTheShim(ProgramLaunch launch, const std::string& setting);
    // The stepped show run as a job by bash with job control, which follows
    // script ("$0" in it is the show).
    static ProgramLaunch underAJobControlShell(const std::string& script);

    explicit DisturbedShow(const ProgramLaunch& launch, PseudoTerminal::Size size = standardSize,
                           PseudoTerminal::Stepping stepping = PseudoTerminal::Stepping::on);

    ShowSession& session() { return session_; }
    PseudoTerminal& terminal() { return session_.terminal(); }
    const TerminalPeer& peer() const { return peer_; }
    // The show's own process: the one launched, or, where that is a shell
    // that runs the show as its job, the shell's one child.
    pid_t program();

    // Lets the show run from pause to pause until it stands at the given
    // one (counting from 1).
    void stepToPause(int pause) { testkit::stepToPause(session_, pause); }
    // Sends the signal to the show's own process.
    void signal(int number);

    // Ctrl-S, and a line typed after it taken in: the terminal takes no more
    // output until Ctrl-Q.
    void holdTheOutput();
    // Lets the show go on from its pause into a write that the held output
    // keeps waiting.
    void resumeIntoAHeldWrite();
    // After a signal that gives the terminal back while the output is held:
    // echo back at once, and the program waiting for the terminal to take
    // the rest.
    void awaitTheModesBackAndTheRestHeld();
    // Ctrl-Q: the output flows again.
    void releaseTheOutput();

private:
    ShowSession session_;
    TerminalPeer peer_;
};

}  // namespace tmorph::testkit
