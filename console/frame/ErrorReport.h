#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tmorph {

class OutputChannel;
class PaceListener;
class SignalArrivals;
class TextScreen;

// The report of a run-time error, wherever it can be read, and the key
// prompt that may follow it on the console.
class ErrorReport {
public:
    // The report line for an error, without its line ends.
    static std::string textFor(std::uint16_t number, std::string_view address);

    // The run-time error that names a failed write (an errno).
    static std::uint16_t forWriteFailure(int error);

    // At the screen's cursor, below what the show printed.
    static void onScreen(TextScreen& screen, std::string_view text);

    // Into the output stream, or on standard error when the stream takes
    // nothing more: once, never started over.
    static void intoStream(OutputChannel& stream, std::string_view text);

    // On standard error alone (standard output cannot take it).
    static void onStandardError(std::string_view text);

    // "Hit any key to return to system" on the screen, then a wait for one
    // key typed from now on, without echo. The listener brings the terminal
    // up to date and acts on the signals that arrive while the prompt waits.
    static void promptForKey(TextScreen& screen, PaceListener& listener, SignalArrivals& signals);
};

}  // namespace tmorph
