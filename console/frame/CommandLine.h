#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tmorph {

// What the program's arguments ask for. Without any the show runs;
// --help (-h) prints the usage and --version (-V) the name and version,
// both on standard output; "--" ends the options, as everywhere, and since
// the program takes no other argument nothing may follow it. Anything else
// is refused with one line on standard error. The answers and the refusal
// come before the frame takes anything over, so the terminal is left as it
// is.
class CommandLine {
public:
    enum class Request { runShow, printUsage, printVersion, refuse };

    static constexpr int answeredStatus = 0;
    static constexpr int writeFailedStatus = 1;
    static constexpr int refusedStatus = 2;

    // The arguments after the program's name.
    static CommandLine of(std::span<const char* const> arguments);

    Request request() const { return request_; }

    // Writes the answer or the refusal and gives the exit status; not for
    // runShow.
    int respond() const;

    static std::string usage();
    static std::string version();
    // The line for a refused argument: it names the first argument that is
    // not one of the options, or the first after "--", escaped and cut as
    // PrintableText shows outside text, so that it is one line whatever the
    // argument holds.
    std::string refusal() const;

private:
    // How a refused argument is named: as an unknown option, or as an
    // argument (an operand, or anything after "--").
    enum class Refused { none, option, argument };

    CommandLine(Request request, Refused refusedAs, std::string refused)
        : request_(request), refusedAs_(refusedAs), refused_(std::move(refused)) {}

    static bool isOneOf(std::string_view argument, std::string_view shortForm,
                        std::string_view longForm);
    static Refused refusedAsBeforeTheEnd(std::string_view argument);

    Request request_;
    Refused refusedAs_;
    std::string refused_;
};

}  // namespace tmorph
