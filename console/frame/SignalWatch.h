#pragma once

#include <csignal>
#include <string_view>
#include <termios.h>

namespace tmorph {

// The signals the program takes over while the show runs, and their earlier
// dispositions.
//
// Both modes ignore Ctrl-C and Ctrl-\ (SIGINT, SIGQUIT), SIGPIPE, so that a
// broken pipe shows up as EPIPE, and SIGXFSZ, so that a file grown to its
// limit shows up as EFBIG. Screen mode also catches every signal that would
// end or stop the program with the terminal still taken over, and continue
// and resize. A signal that was ignored when the program started stays
// ignored (as nohup and shells without job control ask), unless the program
// ignores it anyway.
//
// Handlers only set flags, which the frame takes at its pace points; the
// exception is a fault (a crash, or abort), whose handler gives the terminal
// back with async-signal-safe calls and then dies of the signal. A handler
// for an ending or stopping signal also makes standard output non-blocking,
// so that a write which was about to wait comes back at once and the frame
// can act; settleOutput() undoes that.
class SignalWatch {
public:
    void takeOver(bool screenMode);
    void giveBack();

    // Whether the signal arrived since the last call; clears the flag.
    bool take(int signal);
    // The first pending signal that ends the program, or 0; clears its flag.
    int takeEnding();
    // The first pending signal that stops the program, or 0; clears its flag.
    int takeStop();

    bool ignoredAtStart(int signal) const;

    // Whether any signal has been flagged since the last call: what spares
    // the frame a look at every flag at every pace point.
    static bool takeAnyArrival();

    // A descriptor that becomes readable whenever a flagged signal arrives,
    // so that a wait on it ends even for a signal that came just before the
    // wait began; -1 until screen mode takes the signals over. Cleared once
    // the frame is about to look at the flags.
    static int arrivalDescriptor();
    static void clearArrivals();

    // Standard output blocking again, if a handler made it non-blocking.
    static void settleOutput();

    // What a fault's handler writes to the terminal, and the terminal modes
    // it restores; nullptr modes: none. Copied, at whatever length, into
    // storage kept for the handler; the copy a handler may be reading is
    // never touched.
    static void setEmergencyRestore(std::string_view bytes, const termios* modes);

    // Restores the signal's default action and raises it; does not return.
    [[noreturn]] static void dieOf(int signal);

private:
    enum class Role { untouched, ignored, ending, stopping, flagged, fault };

    static Role roleOf(int signal, bool screenMode);
    void watch(int signal, Role role);

    struct sigaction saved_[NSIG] = {};
    bool taken_[NSIG]{};
    bool ignoredAtStart_[NSIG]{};
};

}  // namespace tmorph
