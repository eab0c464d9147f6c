#pragma once

#include <csignal>
#include <iterator>
#include <string_view>
#include <termios.h>

namespace tmorph {

// The signals the program takes over while the show runs, and their earlier
// dispositions. Handlers only set flags, which the frame takes at its pace
// points; the one exception is a fatal fault, whose handler gives the
// terminal back with async-signal-safe calls and then dies of the signal.
//
// Both modes ignore Ctrl-C and Ctrl-\ (SIGINT, SIGQUIT) and SIGPIPE, so that
// a broken pipe shows up as EPIPE. Screen mode also catches suspend,
// continue, resize, termination and hang-up.
class SignalWatch {
public:
    void takeOver(bool screenMode);
    void giveBack();

    // Whether the signal arrived since the last call; clears the flag.
    bool take(int signal);

    // What a fatal fault's handler writes to the terminal, and the terminal
    // modes it restores. Copied into static storage; nullptr modes: none.
    static void setEmergencyRestore(std::string_view bytes, const termios* modes);

    // Restores the signal's default action and raises it; does not return.
    [[noreturn]] static void dieOf(int signal);

private:
    void watch(int signal, void (*handler)(int));

    static constexpr int watched[] = {SIGINT,  SIGQUIT, SIGPIPE, SIGTSTP, SIGCONT, SIGWINCH,
                                      SIGTERM, SIGHUP,  SIGSEGV, SIGABRT, SIGBUS,  SIGFPE};
    struct sigaction saved_[std::size(watched)]{};
    bool taken_[std::size(watched)]{};
};

}  // namespace tmorph
