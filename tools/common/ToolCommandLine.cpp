/*
 * Sorts the arguments in one loop and turns the outcome into an exit status. The work starts only
 * after the whole line has passed, so a refused line has done none of it. The argc form drops the
 * tool's name and hands the rest to the span form, which catches the work's std::exception; any
 * other thrown type passes on to the caller.
 */
#include "tools/common/ToolCommandLine.h"

#include <cstddef>
#include <cstdio>
#include <exception>
#include <optional>

namespace tmorph::testkit {

std::string ToolCommandLine::usage() const {
    return "Usage: " + std::string(tool_) + " " + std::string(operand_) + "\n" +
           std::string(description_) + "\n\n  -h, --help  print this help and exit\n";
}

int ToolCommandLine::refuse(const std::string& why) const {
    // Standard error is the last place to tell; a failure there has no other.
    (void)std::fprintf(stderr, "%.*s: %s; '%.*s --help' tells the usage\n",
                       static_cast<int>(tool_.size()), tool_.data(), why.c_str(),
                       static_cast<int>(tool_.size()), tool_.data());
    return refusedStatus;
}

int ToolCommandLine::run(std::span<const char* const> arguments,
                         const std::function<void(const std::string& operand)>& work) const {
    std::optional<std::string> operand;
    bool optionsEnded = false;
    for (const std::string argument : arguments) {
        // Only the first "--" is dropped; a second one becomes the operand.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "-h" || argument == "--help")) {
            // The flush brings out a failed write while the status can still report it.
            const bool written = std::fputs(usage().c_str(), stdout) >= 0;
            return written && std::fflush(stdout) == 0 ? doneStatus : failedStatus;
        } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            return refuse("unknown option '" + argument + "'");
        } else if (operand) {
            return refuse("takes one " + std::string(operand_) + ", not also '" + argument + "'");
        } else {
            operand = argument;
        }
    }
    // Tests whether an operand was given, not its text: an empty argument counts as one.
    if (!operand) return refuse("no " + std::string(operand_) + " given");
    try {
        work(*operand);
        return doneStatus;
    } catch (const std::exception& error) {
        (void)std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(tool_.size()), tool_.data(),
                           error.what());  // see refuse()
        return failedStatus;
    }
}

int ToolCommandLine::run(int argc, char** argv,
                         const std::function<void(const std::string& operand)>& work) const {
    // With argc 0 there is no name to skip, and argc - 1 would wrap to a huge size.
    if (argc < 1) return run(std::span<const char* const>(), work);
    return run(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), work);
}

}  // namespace tmorph::testkit
