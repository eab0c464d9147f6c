#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tmorph::testkit {

// A JSON value read back strictly (RFC 8259), so that tests can tell a
// well-formed file from one that only looks right: whatever a conforming
// reader would refuse, parse() refuses with std::runtime_error. Strings come
// back as UTF-8; numbers keep their text as well, for exact decimals.
class JsonValue {
public:
    enum class Kind { null, boolean, number, string, array, object };

    static JsonValue parse(std::string_view text);

    Kind kind() const { return kind_; }
    bool isNumber() const { return kind_ == Kind::number; }
    bool isString() const { return kind_ == Kind::string; }

    // Each throws std::runtime_error when the value is of another kind or
    // has no such member or item.
    bool boolean() const;
    double number() const;
    const std::string& numberText() const;
    const std::string& string() const;
    const std::vector<JsonValue>& items() const;
    const std::vector<std::pair<std::string, JsonValue>>& members() const;
    const JsonValue& operator[](std::string_view name) const;
    const JsonValue& operator[](std::size_t index) const;
    bool has(std::string_view name) const;

private:
    class Reader;

    void expect(Kind kind, const char* what) const;

    Kind kind_ = Kind::null;
    bool boolean_ = false;
    double number_ = 0;
    std::string text_;  // a string's value, a number's text
    std::vector<JsonValue> items_;
    std::vector<std::pair<std::string, JsonValue>> members_;
};

}  // namespace tmorph::testkit
