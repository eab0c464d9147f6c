/*
 * Reads a recording line by line, each line through JsonValue::parse, into a header and a list of
 * events, and joins the output events back into one byte stream. The first line becomes the header
 * and each later one goes through eventOf. An error found in a line is rethrown with its number in
 * front.
 */
#include "testkit/AsciicastFile.h"

#include <stdexcept>

namespace tmorph::testkit {

namespace {

// Works on the number's text, since a double could round the time. For 1.5 the whole part is 1 and
// the fraction 5, padded to 500000, which gives 1500000 microseconds. A sign or an exponent is not
// a digit and is refused.
std::chrono::microseconds exactTime(const JsonValue& value) {
    const std::string& text = value.numberText();
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    const bool plain = whole.find_first_not_of("0123456789") == std::string::npos &&
                       fraction.find_first_not_of("0123456789") == std::string::npos;
    if (!plain || fraction.size() > 6) {
        throw std::runtime_error("the time " + text + " is not in whole microseconds");
    }
    const std::string micros = fraction + std::string(6 - fraction.size(), '0');
    return std::chrono::microseconds(std::stoll(whole) * 1'000'000 + std::stoll(micros));
}

AsciicastFile::Event eventOf(const JsonValue& value) {
    const std::vector<JsonValue>& items = value.items();
    if (items.size() != 3) throw std::runtime_error("an event is not [time, code, data]");
    return {exactTime(items[0]), items[1].string(), items[2].string()};
}

}  // namespace

AsciicastFile AsciicastFile::parse(std::string_view text) {
    // The loop below relies on this: without a final line end, find would return npos, end + 1
    // would wrap to 0 and nothing would be removed.
    if (!text.empty() && text.back() != '\n') {
        throw std::runtime_error("the last line has no line end");
    }
    AsciicastFile file;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        ++lineNumber;
        try {
            const JsonValue value = JsonValue::parse(line);
            if (lineNumber == 1) {
                if (value["version"].numberText() != "2") {
                    throw std::runtime_error("not version 2");
                }
                file.header = value;
            } else {
                file.events.push_back(eventOf(value));
            }
        } catch (const std::runtime_error& error) {
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": " + error.what());
        }
    }
    // Empty input passes the line end check and skips the loop, so it is caught here.
    if (lineNumber == 0) throw std::runtime_error("an empty file");
    return file;
}

std::string AsciicastFile::output() const {
    std::string bytes;
    for (const Event& event : events) {
        if (event.code == "o") bytes += event.data;
    }
    return bytes;
}

}  // namespace tmorph::testkit
