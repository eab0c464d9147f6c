#include "testkit/RedirectedRun.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "testkit/TemporaryDirectory.h"

namespace tmorph::testkit {

namespace {

constexpr int childSetUpFailed = 126;
constexpr int reapIntervalMs = 10;

void redirect(const char* path, int flags, int target) {
    const int fd = open(path, flags, 0600);
    if (fd < 0 || dup2(fd, target) < 0) _exit(childSetUpFailed);
    (void)close(fd);  // dup2 keeps it open as target
}

}  // namespace

RedirectedRun RedirectedRun::of(const ProgramLaunch& launch, std::chrono::milliseconds timeout) {
    const TemporaryDirectory directory;
    const std::string outputFile = directory.file("stdout").string();
    const std::string errorFile = directory.file("stderr").string();
    ProgramLaunch redirected = launch;
    redirected.standardErrorFile = errorFile;
    const ProgramLaunch::Image image(redirected);

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("RedirectedRun: fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        // No controlling terminal either: a fresh child is no group leader,
        // so it always gets a session of its own.
        (void)setsid();
        redirect("/dev/null", O_RDONLY, STDIN_FILENO);
        redirect(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
        (void)close_range(STDERR_FILENO + 1, ~0U, 0);  // it closes, or nothing was open
        image.exec();
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int raw = 0;
    while (waitpid(pid, &raw, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            (void)kill(pid, SIGKILL);  // a child not yet reaped can always be killed
            (void)waitpid(pid, &raw, 0);
            throw std::runtime_error("RedirectedRun: " + launch.arguments.front() +
                                     " did not end in time");
        }
        (void)poll(nullptr, 0, reapIntervalMs);  // a sleep: cut short, the loop looks again
    }
    return RedirectedRun{TemporaryDirectory::read(outputFile), TemporaryDirectory::read(errorFile),
                         WaitStatus{raw}};
}

}  // namespace tmorph::testkit
