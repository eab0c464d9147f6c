/*
 * Reads XML into a tree of elements by recursive descent. The whole text is checked for UTF-8
 * first; then document() reads what precedes the root, the root itself and what follows it. The
 * parsing methods share position_, the next byte to read, which is also the offset a fault
 * reports. element() reads a start tag with attributes() and the body with content(), which calls
 * element() again for each child. The first fault throws, so no partial tree is returned.
 */
#include "testkit/XmlDocument.h"

#include <cstddef>
#include <stdexcept>

#include "testkit/ScreenPicture.h"

namespace tmorph::testkit {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Any byte from 0x80 up is accepted, so every non-ASCII character may stand in a name. Going byte
// by byte cannot split a character, since the encoding was checked before.
bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isNameCharacter(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The length of the UTF-8 sequence that starts at text[at], or 0 when it is
// not a valid one (overlong forms, surrogates and values past U+10FFFF
// included).
std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only values past
    // U+10FFFF. They fall to the last branch together with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a text cut off inside
    // a sequence.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = value << 6 | (byte(i) & 0x3F);
    }
    // E0 80 AF yields 0x2F, which fits in one byte, and so is overlong. Two-byte forms need no
    // test, as a lead of 0xC2 or more already gives at least 0x80.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (overlong || surrogate || value > 0x10FFFF) return 0;
    return length;
}

// Characters XML 1.0 allows in a document.
bool isXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Holds only a view, so the text must outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    XmlDocument::Element document() {
        checkEncoding();
        skipMiscellany();
        if (!at("<")) fail("no root element");
        XmlDocument::Element root = element();
        skipMiscellany();
        if (position_ != text_.size()) fail("content after the root element");
        return root;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("XML fault at byte " + std::to_string(position_) + ": " + what);
    }

    // substr() throws if position_ is past the end, so position_ must never exceed the text's
    // size. Exactly at the end the view is empty and no non-empty prefix matches.
    bool at(std::string_view prefix) const { return text_.substr(position_).starts_with(prefix); }

    void expect(std::string_view literal) {
        if (!at(literal)) fail("expected \"" + std::string(literal) + "\"");
        position_ += literal.size();
    }

    void checkEncoding() {
        for (std::size_t i = 0; i < text_.size();) {
            const std::size_t length = utf8SequenceAt(text_, i);
            if (length == 0) {
                // Set only so that fail() names the bad byte; a text that passes leaves position_
                // at 0 for the parsing.
                position_ = i;
                fail("not UTF-8");
            }
            i += length;
        }
    }

    void skipSpace() {
        while (position_ < text_.size() && isSpace(text_[position_])) ++position_;
    }

    void skipPast(std::string_view end, const char* what) {
        const std::size_t found = text_.find(end, position_);
        // position_ still stands on the opening mark here, so the fault names where the
        // unterminated part began.
        if (found == std::string_view::npos) fail(std::string("unterminated ") + what);
        position_ = found + end.size();
    }

    // Whitespace, comments and processing instructions (the declaration too).
    void skipMiscellany() {
        for (;;) {
            skipSpace();
            if (at("<!--")) {
                skipPast("-->", "comment");
            } else if (at("<?")) {
                skipPast("?>", "processing instruction");
            } else {
                return;
            }
        }
    }

    std::string name() {
        const std::size_t start = position_;
        if (position_ >= text_.size() || !isNameStart(text_[position_])) fail("expected a name");
        while (position_ < text_.size() && isNameCharacter(text_[position_])) ++position_;
        return std::string(text_.substr(start, position_ - start));
    }

    char32_t characterReference(std::string_view digits) const {
        const bool hexadecimal = digits.starts_with('x');
        if (hexadecimal) digits.remove_prefix(1);
        // Eight digits at most keep the value within 32 bits, even for FFFFFFFF, so the sum below
        // cannot wrap round to a permitted character.
        if (digits.empty() || digits.size() > 8) fail("bad character reference");
        char32_t value = 0;
        for (char c : digits) {
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (hexadecimal && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (hexadecimal && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0) fail("bad character reference");
            // For "x41" the value goes from 4 to 65, the letter A.
            value = value * (hexadecimal ? 16 : 10) + static_cast<char32_t>(digit);
        }
        // Refuses zero, surrogates and values past U+10FFFF before they reach utf8Of().
        if (!isXmlCharacter(value)) fail("character reference to a character XML forbids");
        return value;
    }

    // Character data up to the first of the stop characters, references
    // resolved.
    std::string characterData(std::string_view stops) {
        std::string out;
        // The stop character is left unread. The end of the text also ends the loop, and the
        // caller then finds what is missing.
        while (position_ < text_.size() && stops.find(text_[position_]) == std::string_view::npos) {
            const char c = text_[position_];
            // Reached only for attribute values, because content() has "<" as its stop character.
            if (c == '<') fail("\"<\" in an attribute value");
            if (c != '&') {
                const unsigned char byte = static_cast<unsigned char>(c);
                if (byte < 0x20 && !isSpace(c)) fail("a control character");
                out += c;
                ++position_;
                continue;
            }
            const std::size_t end = text_.find(';', position_);
            // The longest reference to a valid character without leading zeros, "&#x10FFFF;", has
            // its semicolon 9 bytes on. The limit keeps a bare "&" from pairing with a semicolon
            // far away.
            if (end == std::string_view::npos || end - position_ > 12) fail("bare \"&\"");
            const std::string_view entity = text_.substr(position_ + 1, end - position_ - 1);
            if (entity == "amp") {
                out += '&';
            } else if (entity == "lt") {
                out += '<';
            } else if (entity == "gt") {
                out += '>';
            } else if (entity == "quot") {
                out += '"';
            } else if (entity == "apos") {
                out += '\'';
            } else if (entity.starts_with('#')) {
                // The result goes straight to the output and is not scanned again, so "&#60;"
                // gives a literal "<" and opens no tag.
                out += utf8Of(characterReference(entity.substr(1)));
            } else {
                fail("unknown entity \"&" + std::string(entity) + ";\"");
            }
            position_ = end + 1;
        }
        return out;
    }

    void attributes(XmlDocument::Element& element) {
        for (;;) {
            // Remembered to tell whether any blank was skipped: a="1"b="2" is refused. The test
            // for the tag's end comes first, since no blank is needed there.
            const std::size_t before = position_;
            skipSpace();
            if (at(">") || at("/>")) return;
            if (position_ == before) fail("attributes must be separated by blanks");
            const std::string attribute = name();
            skipSpace();
            expect("=");
            skipSpace();
            if (!at("\"") && !at("'")) fail("attribute value not quoted");
            const char quote = text_[position_++];
            // Only the opening quote character stops the value, so the other kind may stand inside
            // it.
            std::string value = characterData(std::string_view(&quote, 1));
            expect(std::string_view(&quote, 1));
            // emplace() does not replace an existing entry, and its second result is then false.
            if (!element.attributes.emplace(attribute, std::move(value)).second) {
                fail("attribute \"" + attribute + "\" given twice");
            }
        }
    }

    XmlDocument::Element element() {
        XmlDocument::Element element;
        expect("<");
        element.name = name();
        attributes(element);
        if (at("/>")) {
            position_ += 2;
            return element;
        }
        expect(">");
        content(element);
        expect("</");
        // Whole names are compared, so </ab> does not close <a>.
        if (name() != element.name) fail("end tag does not match <" + element.name + ">");
        skipSpace();
        expect(">");
        return element;
    }

    void content(XmlDocument::Element& element) {
        for (;;) {
            // Pieces between children are joined: <a>x<b/>y</a> gives the text "xy" and one child,
            // and where the child stood in the text is not kept.
            element.text += characterData("<");
            if (position_ >= text_.size()) fail("<" + element.name + "> is not closed");
            // The end tag stays unread, because element() checks it against the start tag.
            if (at("</")) return;
            if (at("<!--")) {
                skipPast("-->", "comment");
            } else if (at("<?")) {
                // Comments and instructions have to be recognised before the last branch, which
                // takes any other "<" for a child's start tag.
                skipPast("?>", "processing instruction");
            } else if (at("<!")) {
                fail("CDATA sections and declarations are not read");
            } else {
                // Inside this method the parameter hides the member function, hence this->. Each
                // level of nesting adds a level of recursion.
                element.children.push_back(this->element());
            }
        }
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

void collect(const XmlDocument::Element& element, std::string_view name,
             std::vector<const XmlDocument::Element*>& found) {
    // An element is added before its children are visited, which gives document order.
    if (element.name == name) found.push_back(&element);
    for (const XmlDocument::Element& child : element.children) collect(child, name, found);
}

}  // namespace

bool XmlDocument::Element::has(const std::string& attribute, std::string_view value) const {
    const auto found = attributes.find(attribute);
    // An absent attribute gives false even when the value asked for is empty.
    return found != attributes.end() && found->second == value;
}

std::vector<const XmlDocument::Element*> XmlDocument::Element::all(
    std::string_view elementName) const {
    // The pointers lead into this tree, so they hold only while it exists and is not changed.
    std::vector<const Element*> found;
    collect(*this, elementName, found);
    return found;
}

XmlDocument XmlDocument::parse(std::string_view text) {
    XmlDocument document;
    document.root_ = Parser(text).document();
    return document;
}

}  // namespace tmorph::testkit
