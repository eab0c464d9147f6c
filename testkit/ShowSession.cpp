/*
 * Runs a program on a pseudo-terminal and carries its output into an emulated screen. The terminal
 * first gathers the bytes, then feedGathered() hands them to the screen, so a picture is current
 * only after both steps. With stepping on, a pause that awaitPause() reports lasts until resume().
 */
#include "testkit/ShowSession.h"

#include <stdexcept>
#include <string>

namespace tmorph::testkit {

ShowSession::ShowSession(const ProgramLaunch& launch, PseudoTerminal::Size size,
                         PseudoTerminal::Stepping stepping, EmulatedScreen::Erase erase)
    : terminal_(launch, size, stepping), screen_(size.rows, size.columns, erase) {}

std::optional<long> ShowSession::awaitPause() {
    const std::optional<long> count = terminal_.awaitPause();
    // The program drained its output to the terminal before it sent the
    // notice, so all of its picture is queued there now.
    if (count) terminal_.readAvailable();
    feedGathered();
    return count;
}

std::optional<ShowSession::Stop> ShowSession::stepToNextPause() {
    const std::optional<long> count = awaitPause();
    if (!count) return std::nullopt;
    Stop stop{*count, screen_.picture()};
    resume();
    return stop;
}

void ShowSession::resize(PseudoTerminal::Size size) {
    // Output gathered before the resize is fed first, so the screen lays it out at the old size.
    feedGathered();
    terminal_.resize(size);
    screen_.resize(size.rows, size.columns);
}

void ShowSession::refresh() {
    terminal_.readAvailable();
    feedGathered();
}

WaitStatus ShowSession::runToEnd(PseudoTerminal::Timeout timeout) {
    terminal_.stopStepping();
    return waitForExit(timeout);
}

WaitStatus ShowSession::waitForExit(PseudoTerminal::Timeout timeout) {
    const WaitStatus status = terminal_.waitForExit(timeout);
    feedGathered();
    return status;
}

void stepToPause(ShowSession& session, int pause) {
    // For pause 2 the loop resumes once and returns at the second pause without resuming, so the
    // caller finds the show standing still. A pause below 1 is never matched and ends in the
    // exception.
    for (int reached = 1;; ++reached) {
        if (!session.awaitPause()) {
            throw std::runtime_error("the show ended before pause " + std::to_string(pause));
        }
        if (reached == pause) return;
        session.resume();
    }
}

}  // namespace tmorph::testkit
