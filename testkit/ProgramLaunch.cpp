/*
 * Describes a program to start, with its arguments and environment, and replaces the calling
 * process with it. An Image copies the strings and lays out the pointer arrays beforehand, so that
 * exec() has only signals, standard error and execve left to deal with.
 */
#include "testkit/ProgramLaunch.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace tmorph::testkit {

namespace {

constexpr const char* defaultPath = "/usr/local/bin:/usr/bin:/bin";
constexpr int cannotExecute = 127;

// Ignored signals and the signal mask survive execve, so without this the new program would
// inherit the caller's.
void resetSignals() {
    for (int number = 1; number < NSIG; ++number) {
        if (number == SIGKILL || number == SIGSTOP) continue;
        // The C library's own signals refuse, and keep what it gave them.
        (void)std::signal(number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    (void)sigprocmask(SIG_SETMASK, &none, nullptr);  // an empty mask is always taken
}

// The pointers lead into the given strings, which must be neither changed nor moved while the
// array is in use. The null at the end is how execve finds the end.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ProgramLaunch ProgramLaunch::of(std::string path, std::vector<std::string> arguments) {
    ProgramLaunch launch;
    launch.arguments.push_back(std::move(path));
    for (std::string& argument : arguments) launch.arguments.push_back(std::move(argument));
    return launch;
}

ProgramLaunch ProgramLaunch::shellScript(const std::string& script, std::string program,
                                         std::vector<std::string> arguments) {
    // The shell takes the first word after the script as $0, so program names the script and the
    // further arguments become $1 onwards.
    ProgramLaunch launch = of("/bin/sh", {"-c", script, std::move(program)});
    for (std::string& argument : arguments) launch.arguments.push_back(std::move(argument));
    return launch;
}

// Of the caller's environment only PATH is passed on. An empty term or locale leaves its variables
// unset.
std::vector<std::string> ProgramLaunch::environment() const {
    const char* path = std::getenv("PATH");
    std::vector<std::string> variables{std::string("PATH=") +
                                       (path != nullptr ? path : defaultPath)};
    if (!term.empty()) variables.push_back("TERM=" + term);
    if (!locale.empty()) {
        variables.push_back("LANG=" + locale);
        variables.push_back("LC_ALL=" + locale);
    }
    variables.insert(variables.end(), extraEnvironment.begin(), extraEnvironment.end());
    return variables;
}

ProgramLaunch::Image::Image(const ProgramLaunch& launch)
    : standardErrorFile_(launch.standardErrorFile),
      arguments_(launch.arguments),
      environment_(launch.environment()) {
    // Points into the members, not into launch, so launch need not outlive the image.
    argv_ = pointersTo(arguments_);
    envp_ = pointersTo(environment_);
}

void ProgramLaunch::Image::exec() const {
    resetSignals();
    if (!standardErrorFile_.empty()) {
        const int fd =
            open(standardErrorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // The descriptor itself closes at execve; its duplicate on standard error does not inherit
        // that flag and stays open.
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(cannotExecute);
    }
    // execve searches no PATH, so the first argument must be a path. It returns only on failure;
    // _exit then ends the process without flushing stdio buffers or running exit handlers.
    if (!arguments_.empty()) execve(argv_[0], argv_.data(), envp_.data());
    _exit(cannotExecute);
}

}  // namespace tmorph::testkit
