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

    // Any code may carry a printf-like format first (tiparm reads one before
    // each): then the code itself.
    void readCode() {
        readFormat();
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
                // Digits, and whatever byte follows them, "}" or not.
                while (isDigit(next())) skip(1);
                skip(1);
                return;
            default:
                // An operator, a condition's part, %i or %%: no parameter.
                return;
        }
    }

    // Flags ("#", " ", and "-" after ":"), a width, a "." and a precision,
    // each field no wider than the widest; a second "." is no format.
    void readFormat() {
        bool minusAllowed = false;
        bool point = false;
        int field = 0;
        for (;;) {
            const char c = next();
            if (c == ':') {
                minusAllowed = true;
            } else if (c == '.') {
                if (point) fits_ = false;
                point = true;
                field = 0;
            } else if (isDigit(c)) {
                field = std::min(field * 10 + (c - '0'), CapabilityParameters::widestField + 1);
                if (field > CapabilityParameters::widestField) fits_ = false;
            } else if (c != '#' && c != ' ' && !(c == '-' && minusAllowed)) {
                return;
            }
            skip(1);
        }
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
