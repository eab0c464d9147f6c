#pragma once

#include <string>
#include <vector>

namespace tmorph::testkit {

// What a test runs and in which environment. The environment is built from
// scratch, so nothing of the test runner's own (LINES, COLUMNS, LC_*) can
// leak into the program: only PATH is taken over.
struct ProgramLaunch {
    // arguments[0] is the path of the program.
    std::vector<std::string> arguments;
    // TERM; empty leaves it unset.
    std::string term = "xterm-256color";
    // LANG and LC_ALL; empty leaves both unset.
    std::string locale = "C.UTF-8";
    // Further variables, each "NAME=value".
    std::vector<std::string> extraEnvironment;
    // A file that takes standard error (created or emptied); empty leaves it
    // where the runner puts it.
    std::string standardErrorFile;

    static ProgramLaunch of(std::string path, std::vector<std::string> arguments = {});
    // Runs script with "sh -c"; inside it "$0" is program and "$1".. are arguments.
    static ProgramLaunch shellScript(const std::string& script, std::string program,
                                     std::vector<std::string> arguments = {});

    std::vector<std::string> environment() const;

    // The launch made ready for execve before fork, so that the child has
    // nothing to build between fork and exec.
    class Image {
    public:
        explicit Image(const ProgramLaunch& launch);
        Image(const Image&) = delete;
        Image& operator=(const Image&) = delete;

        // In the child: signal dispositions and mask back to their defaults
        // (the program must set up its own), then execve. Never returns; exits
        // with status 127 when the program cannot be run.
        [[noreturn]] void exec() const;

    private:
        std::string standardErrorFile_;
        std::vector<std::string> arguments_;
        std::vector<std::string> environment_;
        std::vector<char*> argv_;
        std::vector<char*> envp_;
    };
};

}  // namespace tmorph::testkit
