/*
 * Builds the launches for a disturbed show and drives it through held output and signals. Holding
 * comes first, then resuming into a write that blocks, then usually a signal and the wait for the
 * modes to return, and last the release. Each wait polls for a visible sign instead of sleeping,
 * and throws if the sign does not come.
 */
#include "testkit/DisturbedShow.h"

#include <csignal>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "testkit/ProcessProbe.h"
#include "testkit/ProgramPaths.h"
#include "testkit/TerminalWriteProbe.h"

namespace tmorph::testkit {

namespace {

constexpr const char* ctrlS = "\x13";
constexpr const char* ctrlQ = "\x11";

void awaitSign(const std::function<bool()>& sign, const std::string& failure) {
    if (!ProcessProbe::await(sign)) throw std::runtime_error("DisturbedShow: " + failure);
}

}  // namespace

ProgramLaunch DisturbedShow::withoutCoreFiles(const std::string& before) {
    // The text of before is put directly in front of ulimit, so it must end with its own
    // separator, as in "stty -echo; ". The exec keeps the shell's process id for the show.
    return ProgramLaunch::shellScript(before + "ulimit -c 0; exec \"$0\"", paths::steppedProgram);
}

ProgramLaunch DisturbedShow::withTheShim(ProgramLaunch launch, const std::string& setting) {
    launch.extraEnvironment.push_back(std::string("LD_PRELOAD=") + paths::modeChangeShim);
    launch.extraEnvironment.push_back(setting);
    // A sanitized build would refuse a library loaded before it.
    launch.extraEnvironment.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
    return launch;
}

ProgramLaunch DisturbedShow::underAJobControlShell(const std::string& script) {
    // Bash takes the argument after the script as $0.
    return ProgramLaunch::of("/bin/bash", {"-c", "set -m\n" + script, paths::steppedProgram});
}

DisturbedShow::DisturbedShow(const ProgramLaunch& launch, PseudoTerminal::Size size,
                             PseudoTerminal::Stepping stepping)
    : session_(launch, size, stepping), peer_(session_.terminal().deviceName()) {}

pid_t DisturbedShow::program() {
    const pid_t launched = terminal().pid();
    // Looked up anew on each call, since a job's process exists only once the shell has started
    // it.
    return ProcessProbe(launched).onlyChild().value_or(launched);
}

void DisturbedShow::signal(int number) {
    const pid_t show = program();
    if (kill(show, number) != 0) {
        throw std::runtime_error("DisturbedShow: no process " + std::to_string(show) +
                                 " to send signal " + std::to_string(number) + " to");
    }
}

void DisturbedShow::holdTheOutput() {
    terminal().sendKeys(std::string(ctrlS) + "x\r");
    // The line after Ctrl-S is queued only once Ctrl-S has been taken in.
    if (!peer_.awaitQueuedInput(2)) {
        throw std::runtime_error("DisturbedShow: the keys never reached the terminal");
    }
}

void DisturbedShow::resumeIntoAHeldWrite() {
    const pid_t show = program();
    session_.resume();
    // Needs the output held beforehand; otherwise the write goes through and the wait fails.
    awaitSign([show] { return blockedWritingToItsTerminal(show); },
              "the show never waited on its output");
}

void DisturbedShow::awaitTheModesBackAndTheRestHeld() {
    const pid_t show = program();
    // Echo is awaited first because the show may still be blocked in its earlier write, which
    // would pass the second check too soon.
    awaitSign([this] { return peer_.echoes(); },
              "echo did not come back while the output was held");
    awaitSign([show] { return blockedWritingToItsTerminal(show); },
              "the program did not wait for the terminal to take the rest");
}

void DisturbedShow::releaseTheOutput() { terminal().sendKeys(ctrlQ); }

}  // namespace tmorph::testkit
