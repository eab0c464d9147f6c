#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/recorder/ShowRecording.h"

namespace tmorph::testkit {

// A recording as an asciicast (version 2): a header line, then one output
// event per line, "[<seconds>, "o", <bytes as a JSON string>]". The header
// holds no timestamp and the times are exact microseconds, so the same
// recording always gives the same file.
class AsciicastWriter {
public:
    static std::string of(const ShowRecording& recording, std::string_view title);

    // What the recorded terminal's environment said of it: TERM, and
    // COLORTERM where not empty.
    struct Terminal {
        std::string_view term;
        std::string_view colorTerm;
    };

    static std::string header(int width, int height, const Terminal& terminal,
                              std::string_view title);
    static std::string event(Pace::Duration time, std::string_view bytes);

    // The time in seconds with six decimals, "12.345678"; below a
    // microsecond is cut off.
    static std::string seconds(Pace::Duration time);

    // A JSON string of UTF-8 text: the quote, the backslash, control
    // characters and DEL escaped, every other character as it is. Throws
    // std::invalid_argument where the text is not UTF-8: a JSON file cannot
    // carry such bytes.
    static std::string jsonString(std::string_view text);
};

}  // namespace tmorph::testkit
