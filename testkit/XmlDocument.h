#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tmorph::testkit {

// Just enough of an XML reader to tell whether a file the project writes is
// well-formed and to look at what it holds: elements, attributes and
// character data, with the five predefined entities and character
// references resolved. Comments, the XML declaration and processing
// instructions are skipped; DTDs, CDATA sections and namespaces are not
// understood. The input must be UTF-8.
class XmlDocument {
public:
    struct Element {
        std::string name;
        std::map<std::string, std::string> attributes;
        std::vector<Element> children;
        std::string text;  // the element's own character data, in document order

        // Whether the attribute is there with exactly this value.
        bool has(const std::string& attribute, std::string_view value) const;
        // This element's descendants (itself included) with the given name,
        // in document order.
        std::vector<const Element*> all(std::string_view elementName) const;
    };

    // Throws std::runtime_error naming the byte offset of the first fault.
    static XmlDocument parse(std::string_view text);

    const Element& root() const { return root_; }

private:
    Element root_;
};

}  // namespace tmorph::testkit
