/*
 * Parses one JSON text into a tree of values and gives access checked by kind. The Reader is a
 * recursive-descent parser with a single position that moves through the text: value() chooses a
 * method by the next character, and object() and array() call value() again for their contents.
 * Strings are decoded to UTF-8 on the way, while numbers keep their spelling beside the double. A
 * syntax error throws std::runtime_error with the byte where reading stopped; the accessors throw
 * the same type for a wrong kind or a missing member or item.
 */
#include "testkit/JsonValue.h"

#include <cstdlib>
#include <stdexcept>

#include "testkit/ScreenPicture.h"

namespace tmorph::testkit {

// Nested in JsonValue so that it can fill the private fields. It only views the text, which must
// outlive it; parse uses it within one expression.
class JsonValue::Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    JsonValue document() {
        JsonValue value = this->value();
        skipBlanks();
        // Exactly one value is allowed, so two values on one line are refused.
        if (position_ != text_.size()) fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error("JSON: " + why + " at byte " + std::to_string(position_));
    }

    bool atEnd() const { return position_ >= text_.size(); }
    // The '\0' at the end matches nothing the grammar looks for, so callers can compare without a
    // bounds check of their own.
    char peek() const { return atEnd() ? '\0' : text_[position_]; }
    unsigned char peekByte() const { return static_cast<unsigned char>(peek()); }

    void skipBlanks() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
            ++position_;
        }
    }

    void take(char expected) {
        if (peek() != expected || atEnd()) fail(std::string("expected '") + expected + "'");
        ++position_;
    }

    // Leaves the position alone on a mismatch, so the caller can try the next word. It does not
    // look at what follows: "nullx" yields null, and the x is then refused by whoever expects a
    // comma, a bracket or the end.
    bool takeWord(std::string_view word) {
        if (text_.substr(position_, word.size()) != word) return false;
        position_ += word.size();
        return true;
    }

    JsonValue value() {
        skipBlanks();
        JsonValue result;
        if (atEnd()) fail("no value");
        switch (peek()) {
            case '{': return object();
            case '[': return array();
            case '"':
                result.kind_ = Kind::string;
                result.text_ = string();
                return result;
            default: break;
        }
        if (takeWord("null")) return result;
        if (takeWord("true")) {
            result.kind_ = Kind::boolean;
            result.boolean_ = true;
            return result;
        }
        if (takeWord("false")) {
            result.kind_ = Kind::boolean;
            return result;
        }
        // Whatever is left must be a number, so a stray letter is reported as a missing digit.
        return number();
    }

    JsonValue object() {
        JsonValue result;
        result.kind_ = Kind::object;
        take('{');
        skipBlanks();
        // The empty object is settled before the loop, because after a comma the loop insists on
        // another member. That is how {"a":1,} is refused.
        if (peek() == '}') {
            ++position_;
            return result;
        }
        for (;;) {
            skipBlanks();
            if (peek() != '"') fail("expected a member name");
            std::string name = string();
            // Refusing duplicates means that the first match in operator[] is the only one.
            if (result.has(name)) fail("member \"" + name + "\" twice");
            skipBlanks();
            take(':');
            JsonValue member = value();
            result.members_.emplace_back(std::move(name), std::move(member));
            skipBlanks();
            if (peek() == '}') {
                ++position_;
                return result;
            }
            take(',');
        }
    }

    JsonValue array() {
        JsonValue result;
        result.kind_ = Kind::array;
        take('[');
        skipBlanks();
        if (peek() == ']') {
            ++position_;
            return result;
        }
        for (;;) {
            // A trailing comma, as in [1,], makes value() meet the closing bracket and fail.
            result.items_.push_back(value());
            skipBlanks();
            if (peek() == ']') {
                ++position_;
                return result;
            }
            take(',');
        }
    }

    bool digitAhead() const { return !atEnd() && peek() >= '0' && peek() <= '9'; }

    void digits() {
        if (!digitAhead()) fail("expected a digit");
        while (digitAhead()) ++position_;
    }

    JsonValue number() {
        const std::size_t start = position_;
        if (peek() == '-') ++position_;
        // A zero must stand alone before the point or exponent: 0 and 0.5 pass, 01 does not. A
        // lone minus fails in digits().
        if (peek() == '0') {
            ++position_;
            if (digitAhead()) fail("a number with a leading zero");
        } else {
            digits();
        }
        if (peek() == '.') {
            ++position_;
            digits();
        }
        if (peek() == 'e' || peek() == 'E') {
            ++position_;
            if (peek() == '+' || peek() == '-') ++position_;
            digits();
        }
        JsonValue result;
        result.kind_ = Kind::number;
        // The spelling is kept because the double may not hold a decimal exactly; AsciicastFile
        // takes its times from this text.
        result.text_ = std::string(text_.substr(start, position_ - start));
        result.number_ = std::strtod(result.text_.c_str(), nullptr);
        return result;
    }

    // Takes exactly four digits, the highest first: 00e9 gives 14 * 16 + 9 = 233. At the end of
    // the text peek gives '\0', which fails as a bad digit.
    unsigned hexQuad() {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = peek();
            unsigned digit = 0;
            if (c >= '0' && c <= '9') {
                digit = static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<unsigned>(c - 'A' + 10);
            } else {
                fail("a \\u escape needs four hex digits");
            }
            code = code * 16 + digit;
            ++position_;
        }
        return code;
    }

    // \uXXXX, a surrogate pair as one character; a lone surrogate is no
    // character at all.
    char32_t escapedCharacter() {
        const unsigned first = hexQuad();
        if (first >= 0xDC00 && first <= 0xDFFF) fail("a lone low surrogate");
        if (first < 0xD800 || first > 0xDBFF) return first;
        if (!takeWord("\\u")) fail("a lone high surrogate");
        const unsigned second = hexQuad();
        if (second < 0xDC00 || second > 0xDFFF) fail("a lone high surrogate");
        return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    }

    void escape(std::string& out) {
        take('\\');
        const char c = peek();
        // Steps over the letter first, so that hexQuad starts on the first digit. The default case
        // steps back, so that the error names the letter's byte, or the end of the text when
        // nothing follows the backslash.
        ++position_;
        switch (c) {
            case '"': out += '"'; return;
            case '\\': out += '\\'; return;
            case '/': out += '/'; return;
            case 'b': out += '\b'; return;
            case 'f': out += '\f'; return;
            case 'n': out += '\n'; return;
            case 'r': out += '\r'; return;
            case 't': out += '\t'; return;
            case 'u': out += utf8Of(escapedCharacter()); return;
            default: --position_; fail("an unknown escape");
        }
    }

    bool continuationAt(std::size_t offset) const {
        return position_ + offset < text_.size() &&
               (static_cast<unsigned char>(text_[position_ + offset]) & 0xC0) == 0x80;
    }

    // One UTF-8 character as it stands; anything else is refused.
    void rawCharacter(std::string& out) {
        const unsigned char lead = peekByte();
        std::size_t length = 0;
        // The lead byte fixes the length. The gaps are deliberate refusals: 0x80 to 0xBF only
        // continue a character, 0xC0 and 0xC1 could only start overlong forms, and leads above
        // 0xF4 would pass U+10FFFF.
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
        } else {
            fail("not UTF-8");
        }
        for (std::size_t i = 1; i < length; ++i) {
            if (!continuationAt(i)) fail("not UTF-8");
        }
        if (length > 1) {
            // Some leads allow only part of the continuation range. E0 9F BF would spell U+07FF,
            // which fits in two bytes; ED A0 80 would be the surrogate U+D800, and F4 90 80 80
            // would be U+110000.
            const auto second = static_cast<unsigned char>(text_[position_ + 1]);
            if ((lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90)) {
                fail("overlong UTF-8");
            }
            if (lead == 0xED && second >= 0xA0) fail("a surrogate in UTF-8");
            if (lead == 0xF4 && second >= 0x90) fail("beyond U+10FFFF");
        }
        out.append(text_.substr(position_, length));
        position_ += length;
    }

    std::string string() {
        take('"');
        std::string out;
        for (;;) {
            // Tested before the byte is looked at, since the '\0' that stands for the end would
            // otherwise be reported as a raw control character.
            if (atEnd()) fail("an unterminated string");
            const unsigned char c = peekByte();
            if (c == '"') break;
            if (c < 0x20) fail("a raw control character in a string");
            if (c == '\\') {
                escape(out);
            } else {
                rawCharacter(out);
            }
        }
        // The loop stops on the closing quote. An escaped quote never ends it, as escape() has
        // already consumed both bytes.
        ++position_;
        return out;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

JsonValue JsonValue::parse(std::string_view text) { return Reader(text).document(); }

// Each typed accessor calls this first; what completes the message, as in "a number".
void JsonValue::expect(Kind kind, const char* what) const {
    if (kind_ != kind) throw std::runtime_error(std::string("JSON: the value is not ") + what);
}

bool JsonValue::boolean() const {
    expect(Kind::boolean, "true or false");
    return boolean_;
}

double JsonValue::number() const {
    expect(Kind::number, "a number");
    return number_;
}

const std::string& JsonValue::numberText() const {
    expect(Kind::number, "a number");
    return text_;
}

// Shares text_ with numberText, so the kind check is what keeps a number's spelling from passing
// as a string.
const std::string& JsonValue::string() const {
    expect(Kind::string, "a string");
    return text_;
}

const std::vector<JsonValue>& JsonValue::items() const {
    expect(Kind::array, "an array");
    return items_;
}

const std::vector<std::pair<std::string, JsonValue>>& JsonValue::members() const {
    expect(Kind::object, "an object");
    return members_;
}

// Asking this of a value that is not an object throws from members() rather than giving false.
bool JsonValue::has(std::string_view name) const {
    for (const auto& [key, value] : members()) {
        if (key == name) return true;
    }
    return false;
}

// The reference points into this value and is valid only as long as it is.
const JsonValue& JsonValue::operator[](std::string_view name) const {
    for (const auto& [key, value] : members()) {
        if (key == name) return value;
    }
    throw std::runtime_error("JSON: no member \"" + std::string(name) + "\"");
}

const JsonValue& JsonValue::operator[](std::size_t index) const {
    // items() also checks the kind, so the direct access below is reached only for an array with
    // that index.
    if (index >= items().size()) {
        throw std::runtime_error("JSON: no item " + std::to_string(index));
    }
    return items_[index];
}

}  // namespace tmorph::testkit
