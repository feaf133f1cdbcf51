// Write side of the file exchange: a small element tree written as one line after the XML
// declaration, with every value escaped, in UTF-8 or in GBK.
#pragma once

#include <list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xml {

enum class Encoding { Utf8, Gbk };

// Names and values are UTF-8.
class Element {
public:
    explicit Element(std::string name) : name_(std::move(name)) {}

    // Attributes keep the order of their first setting; setting one again replaces its value.
    Element& SetAttribute(std::string name, std::string value);
    Element& SetText(std::string text);
    // The new child; references to children stay valid while more are added.
    Element& AddChild(std::string name);
    // A child with only text, for the common <name>value</name>; returns this element.
    Element& AddTextChild(std::string name, std::string text);

    const std::string& Name() const { return name_; }
    const std::string& Text() const { return text_; }
    const std::vector<std::pair<std::string, std::string>>& Attributes() const { return attributes_; }
    const std::list<Element>& Children() const { return children_; }

private:
    std::string name_;
    std::string text_;
    std::vector<std::pair<std::string, std::string>> attributes_;
    std::list<Element> children_;
};

// `<?xml version="1.0" encoding="UTF-8"?>` (or "GBK") directly followed by the element, without
// line breaks or indentation; an element with neither text nor children is written "<a/>".
// In GBK a character without a GBK form is written as a character reference, so nothing is lost.
// A name that is not an XML name, invalid UTF-8 or a character that XML 1.0 does not allow
// raises rtl::EConvertError.
std::string ToBytes(const Element& root, Encoding encoding = Encoding::Utf8);

// ToBytes written to `path`, replacing the file; rtl::Exception when it cannot be written.
void SaveToFile(const std::string& path, const Element& root, Encoding encoding = Encoding::Utf8);

} // namespace xml
