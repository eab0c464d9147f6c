#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/JsonValue.h"

namespace tmorph::testkit {

// An asciicast (version 2) file read back: the header and the events in
// file order. Every line must be one JSON value, the header an object with
// version 2, each event [time, code, data] with a time of at most six
// decimals, so that times come back as exact microseconds.
struct AsciicastFile {
    struct Event {
        std::chrono::microseconds time;
        std::string code;  // "o" for output
        std::string data;
    };

    JsonValue header;
    std::vector<Event> events;

    // Throws std::runtime_error naming the line that is not as it should be.
    static AsciicastFile parse(std::string_view text);

    // The data of all output events in order: what the terminal received.
    std::string output() const;
};

}  // namespace tmorph::testkit
