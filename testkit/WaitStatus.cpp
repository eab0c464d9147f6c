/*
 * Builds and decodes wait statuses in the system's own encoding, so an expected status equals a
 * real one when the raw integers match.
 */
#include "testkit/WaitStatus.h"

#include <cstring>
#include <sys/wait.h>

namespace tmorph::testkit {

// The encoding is the one Linux uses; W_EXITCODE and W_STOPCODE from glibc
// spell it out.
WaitStatus WaitStatus::exited(int code) { return WaitStatus{(code & 0xff) << 8}; }
// exited(3) is 0x300, killedBy(15) is 15. The core dump flag stays clear here, so a status with a
// dumped core does not compare equal.
WaitStatus WaitStatus::killedBy(int signal) { return WaitStatus{signal & 0x7f}; }

bool WaitStatus::exitedNormally() const { return WIFEXITED(raw); }
int WaitStatus::exitCode() const { return WEXITSTATUS(raw); }
bool WaitStatus::signalled() const { return WIFSIGNALED(raw); }
int WaitStatus::signal() const { return WTERMSIG(raw); }

std::string WaitStatus::describe() const {
    // The kind is settled first, because each decoding macro means something only for its own
    // kind.
    if (exitedNormally()) return "exit status " + std::to_string(exitCode());
    if (signalled()) {
        std::string text =
            "killed by signal " + std::to_string(signal()) + " (" + strsignal(signal()) + ")";
        if (WCOREDUMP(raw)) text += ", core dumped";
        return text;
    }
    if (WIFSTOPPED(raw)) return "stopped by signal " + std::to_string(WSTOPSIG(raw));
    // A continued child, 0xffff on Linux, ends up here as "wait status 65535".
    return "wait status " + std::to_string(raw);
}

}  // namespace tmorph::testkit
