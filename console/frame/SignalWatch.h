#pragma once

#include <csignal>
#include <cstddef>
#include <string_view>
#include <termios.h>

#include "console/frame/SignalArrivals.h"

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
// ignores it anyway. Faults are the exception: ignoring or blocking one
// cannot keep it from ending the program, only from giving the terminal
// back, so they are caught and unblocked whatever the parent left.
//
// Handlers only set flags, which the frame takes at its pace points; the
// exception is a fault (a crash, or abort), whose handler gives the terminal
// back with async-signal-safe calls and then dies of the signal. A handler
// for an ending or stopping signal also makes the program's own output
// descriptor non-blocking, so that a write which was about to wait comes back
// at once and the frame can act; settleOutput() undoes that. That descriptor
// is never the open file that standard output shares with the shell.
//
// What a handler reaches is process-wide and lives in one place: the
// handlers' state, the one process-wide object of the frame (SignalWatch.cpp).
// The watch installed last is what the parts that wait are given as their
// SignalArrivals, and what a fault's handler gives the terminal back through.
// The dispositions found at the start belong to the object.
class SignalWatch final : public SignalArrivals {
public:
    SignalWatch() = default;
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // Installs the handlers (screen mode) or the ignored signals alone.
    void install(bool screenMode);
    // Puts back every disposition install() changed.
    void giveBack();

    bool ignoredAtStart(int signal) const;

    int wakeDescriptor() const override;
    void clearWakeUps() override;
    bool take(int signal) override;
    bool takeAny() override;
    int takeEnding() override;
    int takeStop() override;
    void settleOutput() override;
    void stopNow(int signal) override;
    [[noreturn]] void dieOf(int signal) override;

    // The descriptor the terminal's output goes through, which a handler may
    // make non-blocking: the program's own open file description, or -1 for
    // none (then no handler touches any file status flag).
    void setOutputDescriptor(int fd);

    // What a fault's handler gives back: the terminal modes to set at once
    // (all but the output processing the show changed), the bytes to write
    // to fd, waiting until the terminal takes them, and then the modes as
    // they were. nullptr modes: none. Copied, at whatever length, into
    // storage kept for the handler; the copy a handler may be reading is
    // never touched.
    void setEmergencyRestore(int fd, std::string_view bytes, const termios* atOnce,
                             const termios* atTheEnd);

private:
    enum class Role { untouched, ignored, ending, stopping, flagged, fault };

    static Role roleOf(int signal, bool screenMode);
    void watch(int signal, Role role);

    // Per object: what was there before install().
    struct sigaction saved_[NSIG] = {};
    bool taken_[NSIG]{};
    bool ignoredAtStart_[NSIG]{};
};

}  // namespace tmorph
