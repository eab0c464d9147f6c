#include "console/terminal/CapabilityParameters.h"

#include <algorithm>
#include <cstddef>

namespace tmorph {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The %-codes of a string as tiparm reads them, one after the other.
class Codes {
public:
    Codes(std::string_view text, int given) : text_(text), given_(given) {}

    bool fit() {
        while (fits_ && at_ < text_.size()) {
            if (text_[at_++] == '%') readCode();
        }
        // A string without %p takes its parameters in order, one for each
        // conversion, as termcap strings do.
        return fits_ && (namesParameters_ || conversions_ <= given_);
    }

private:
    char next() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void skip(std::size_t count) { at_ = std::min(at_ + count, text_.size()); }

    void readCode() {
        const char code = next();
        skip(1);
        switch (code) {
            case 'p':
                namesParameters_ = true;
                fits_ = next() >= '1' && next() < '1' + given_;
                skip(1);
                return;
            case 's':
            case 'l': fits_ = false; return;
            case 'c':
            case 'd':
            case 'o':
            case 'x':
            case 'X': ++conversions_; return;
            case 'P':
            case 'g': skip(1); return;   // a variable's name
            case '\'': skip(2); return;  // a character and its closing quote
            case '{':
                while (at_ < text_.size() && text_[at_] != '}') ++at_;
                skip(1);
                return;
            case ':':
            case '#':
            case ' ':
            case '.':
                --at_;
                readFormat();
                return;
            default:
                if (isDigit(code)) {
                    --at_;
                    readFormat();
                }
                // Anything else is an operator, a condition's part, %i or
                // %%, and takes no parameter.
                return;
        }
    }

    // A printf-like conversion: [:]flags, width, .precision, then d, o, x,
    // X, c or s.
    void readFormat() {
        if (next() == ':') skip(1);
        while (next() == '-' || next() == '+' || next() == '#' || next() == ' ') skip(1);
        fits_ = readField();
        if (next() == '.') {
            skip(1);
            fits_ = fits_ && readField();
        }
        const char conversion = next();
        skip(1);
        if (conversion == 's') fits_ = false;
        ++conversions_;
    }

    // A width or precision no wider than the widest field.
    bool readField() {
        int value = 0;
        for (; isDigit(next()); skip(1)) {
            value = std::min(value * 10 + (next() - '0'), CapabilityParameters::widestField + 1);
        }
        return value <= CapabilityParameters::widestField;
    }

    std::string_view text_;
    int given_;
    std::size_t at_ = 0;
    bool fits_ = true;
    bool namesParameters_ = false;
    int conversions_ = 0;
};

}  // namespace

bool CapabilityParameters::fit(std::string_view capability, int given) {
    return Codes(capability, given).fit();
}

}  // namespace tmorph
