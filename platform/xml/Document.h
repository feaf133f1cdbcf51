// Read side of the file exchange: an XML document over libxml2 with lookups by element name
// and index. The encoding declaration is honoured (GBK files read right) and text comes out as
// UTF-8. Nothing is fetched: no DTD loading, no network, and entities are never expanded.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace xml {

// An element of a loaded document, or none. Lookups on none give none, so a chain such as
// root.Child("yzxxGrid").Child(0).Child("yzpzxh") can be tested once at its end. A node keeps
// its document alive.
class Node {
public:
    Node() = default;

    explicit operator bool() const { return node_ != nullptr; }
    bool IsNull() const { return node_ == nullptr; }

    // Qualified name ("prefix:local" when the element has a prefix).
    std::string Name() const;

    // Element children only; the first of that name counts.
    Node Child(std::string_view name) const;
    Node Child(size_t index) const;
    size_t ChildCount() const;
    std::vector<Node> Children() const;

    bool HasAttribute(std::string_view name) const;
    // The value as written (not trimmed); empty when absent.
    std::string Attribute(std::string_view name) const;

    // All text below the element, with surrounding blanks trimmed. An entity reference stays
    // as written ("&name;"): declared entities are not expanded.
    std::string Text() const;

private:
    friend class Document;
    Node(std::shared_ptr<_xmlDoc> doc, _xmlNode* node) : doc_(std::move(doc)), node_(node) {}

    std::shared_ptr<_xmlDoc> doc_;
    _xmlNode* node_ = nullptr;
};

class Document {
public:
    // A document that is not well-formed (or a file that cannot be read) has no root; the
    // reason is in Error().
    static Document Parse(std::string_view bytes);
    static Document LoadFromFile(const std::string& path);

    // Reads a file without holding its whole tree: every element child of the first child named
    // `parent` of the document element goes to `row` in the file's order and is freed after the
    // call (a Node of a row, or found below one, must not be kept past it). The file is read to
    // its end; false, the reason in `error`, when it cannot be read, is not well-formed or has no
    // document element, which may be found after rows were handed over.
    static bool ReadRows(const std::string& path, std::string_view parent,
                         const std::function<void(const Node& row)>& row, std::string& error);

    bool HasRoot() const { return static_cast<bool>(Root()); }
    Node Root() const;
    const std::string& Error() const { return error_; }

private:
    std::shared_ptr<_xmlDoc> doc_;
    std::string error_;
};

} // namespace xml
