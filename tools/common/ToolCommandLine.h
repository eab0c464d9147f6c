#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tmorph::testkit {

// The command line of a tool that takes one operand (a file or a directory):
// --help (-h) prints the usage on standard output; an unknown option, a
// missing operand or a second one is refused with one line on standard
// error and status 2; "--" ends the options, so that an operand may begin
// with a dash. The work's failure is reported as "<tool>: <what>", status 1.
class ToolCommandLine {
public:
    static constexpr int doneStatus = 0;
    static constexpr int failedStatus = 1;
    static constexpr int refusedStatus = 2;

    // The tool's name, its operand as the usage shows it ("<directory>"),
    // and the lines that say what the tool does.
    ToolCommandLine(std::string_view tool, std::string_view operand, std::string_view description)
        : tool_(tool), operand_(operand), description_(description) {}

    // Reads the arguments after the tool's name and runs work on the
    // operand; returns the exit status.
    int run(std::span<const char* const> arguments,
            const std::function<void(const std::string& operand)>& work) const;
    int run(int argc, char** argv,
            const std::function<void(const std::string& operand)>& work) const;

    std::string usage() const;

private:
    int refuse(const std::string& why) const;

    std::string_view tool_;
    std::string_view operand_;
    std::string_view description_;
};

}  // namespace tmorph::testkit
