/*
 * Turns the program's arguments into one request and carries out those that need no show. Parsing
 * keeps a running request and stops at the first argument it must refuse, storing that argument
 * and how to name it. The response then writes either an answer to standard output or the refusal
 * to standard error, and its outcome becomes the exit status.
 */
#include "console/frame/CommandLine.h"

#include <cstring>
#include <unistd.h>

#include "console/terminal/OutputChannel.h"
#include "console/terminal/PrintableText.h"

#ifndef TMORPH_VERSION
#error "the build passes the program's version as TMORPH_VERSION"
#endif

namespace tmorph {

namespace {

constexpr std::string_view programName = "tmorph";
constexpr std::string_view endOfOptions = "--";

// The options and exit statuses are spelled out by hand here, so a change to the parsing or to the
// status constants must be repeated in this text.
constexpr std::string_view usageText =
    "Usage: tmorph [OPTION]\n"
    "Stage a processor upgrade on the terminal: a self-running text show of about\n"
    "twenty seconds, drawn as on an 80 by 25 PC text screen. It changes nothing on\n"
    "the machine and leaves its last picture on the terminal.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the name and version and exit\n"
    "\n"
    "Without an option the show runs. It needs a terminal of at least 80 columns\n"
    "and 24 rows whose terminfo entry (TERM) has cursor addressing and a scroll\n"
    "region; with its output redirected it writes the show's text there instead.\n"
    "Exit status: 0 after the show, 1 if it could not run, 2 for a wrong argument.\n"
    "The manual page is tmorph(6).\n";

}  // namespace

CommandLine CommandLine::of(std::span<const char* const> arguments) {
    Request request = Request::runShow;
    bool optionsEnded = false;
    for (const char* argument : arguments) {
        // Even --help is refused once "--" has been seen.
        if (optionsEnded) return {Request::refuse, Refused::argument, argument};
        if (argument == endOfOptions) {
            optionsEnded = true;
        } else if (isOneOf(argument, "-h", "--help")) {
            request = Request::printUsage;
        } else if (isOneOf(argument, "-V", "--version")) {
            // Help wins over version in either order: -h -V keeps the usage request, and -V -h
            // overwrites the version one.
            if (request != Request::printUsage) request = Request::printVersion;
        } else {
            // Returning at once lets a wrong argument override an earlier option, so --help -x is
            // refused.
            return {Request::refuse, refusedAsBeforeTheEnd(argument), argument};
        }
    }
    return {request, Refused::none, ""};
}

// Before "--", an argument that looks like an option is named as one; a
// lone "-" is an operand, as it is everywhere.
CommandLine::Refused CommandLine::refusedAsBeforeTheEnd(std::string_view argument) {
    // The size test also guards front() against an empty argument, which is then named as an
    // unexpected argument.
    const bool looksLikeOption = argument.size() > 1 && argument.front() == '-';
    return looksLikeOption ? Refused::option : Refused::argument;
}

bool CommandLine::isOneOf(std::string_view argument, std::string_view shortForm,
                          std::string_view longForm) {
    // Views compare by content; two bare char pointers would compare addresses.
    return argument == shortForm || argument == longForm;
}

std::string CommandLine::usage() { return std::string(usageText); }

std::string CommandLine::version() {
    return std::string(programName) + " " + TMORPH_VERSION + "\n";
}

std::string CommandLine::refusal() const {
    std::string line(programName);
    line += refusedAs_ == Refused::option ? ": unknown option '" : ": unexpected argument '";
    line += PrintableText::of(refused_);
    line += "'; 'tmorph --help' lists the options\n";
    return line;
}

int CommandLine::respond() const {
    if (request_ == Request::refuse) {
        (void)OutputChannel::writeAll(STDERR_FILENO, refusal());  // the status says it too
        return refusedStatus;
    }
    const std::string answer = request_ == Request::printVersion ? version() : usage();
    // The failure comes back as a return value, so the message does not depend on errno staying
    // untouched until strerror.
    if (const int error = OutputChannel::writeAll(STDOUT_FILENO, answer); error != 0) {
        const std::string line =
            std::string(programName) + ": cannot write the answer: " + std::strerror(error) + "\n";
        (void)OutputChannel::writeAll(STDERR_FILENO, line);  // the status says it too
        return writeFailedStatus;
    }
    return answeredStatus;
}

}  // namespace tmorph
