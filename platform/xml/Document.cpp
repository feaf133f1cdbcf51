// Parsing options are the safety of this unit: XML_PARSE_NONET, and neither XML_PARSE_NOENT nor
// XML_PARSE_DTDLOAD, so no external DTD or entity is read and declared entities stay references.
// The bytes always come from memory; libxml2 is never given a file name or URL.
#include "xml/Document.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <mutex>

namespace xml {
namespace {

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string Trim(std::string s) {
    auto first = std::find_if_not(s.begin(), s.end(), IsBlank);
    auto last = std::find_if_not(s.rbegin(), s.rend(), IsBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The encoding named in the XML declaration at the start of `bytes`, lower case; empty if none.
std::string DeclaredEncoding(std::string_view bytes) {
    if (bytes.substr(0, 5) != "<?xml") return {};
    std::string_view decl = bytes.substr(0, bytes.find("?>"));
    size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    size_t i = at + 8;
    while (i < decl.size() &&
           (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n' || decl[i] == '='))
        ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return {};
    size_t end = decl.find(decl[i], i + 1);
    if (end == std::string_view::npos) return {};
    return Lower(decl.substr(i + 1, end - i - 1));
}

// Files that say GB2312 often hold GBK characters; all of this family is read as code page 936,
// the superset, so that such a file does not fail on its first character outside GB2312.
bool IsGbkFamily(const std::string& encoding) {
    static const char* const kNames[] = {"gb2312", "gbk", "cp936", "ms936", "windows-936", "x-gbk", "euc-cn"};
    return std::find(std::begin(kNames), std::end(kNames), encoding) != std::end(kNames);
}

std::string QualifiedName(const xmlNode* node) {
    std::string name = reinterpret_cast<const char*>(node->name);
    if (node->ns && node->ns->prefix) return reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
    return name;
}

std::string QualifiedName(const xmlAttr* attr) {
    std::string name = reinterpret_cast<const char*>(attr->name);
    if (attr->ns && attr->ns->prefix) return reinterpret_cast<const char*>(attr->ns->prefix) + (":" + name);
    return name;
}

const xmlAttr* FindAttribute(const xmlNode* node, std::string_view name) {
    for (const xmlAttr* a = node->properties; a; a = a->next)
        if (QualifiedName(a) == name) return a;
    return nullptr;
}

// Text of a node list; entity references are written back as references, never expanded.
void AppendText(std::string& out, const xmlNode* first) {
    for (const xmlNode* n = first; n; n = n->next) {
        switch (n->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (n->content) out += reinterpret_cast<const char*>(n->content);
            break;
        case XML_ENTITY_REF_NODE:
            out += '&';
            out += reinterpret_cast<const char*>(n->name);
            out += ';';
            break;
        case XML_ELEMENT_NODE:
            AppendText(out, n->children);
            break;
        default:
            break;
        }
    }
}

// Errors reach the caller through Error(); libxml2's own printing to stderr (encoding errors take
// that road even with XML_PARSE_NOERROR) is switched off for this thread during a parse.
class QuietErrors {
public:
    QuietErrors() : func_(xmlGenericError), context_(xmlGenericErrorContext) {
        xmlSetGenericErrorFunc(nullptr, &Ignore);
    }
    ~QuietErrors() { xmlSetGenericErrorFunc(context_, func_); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    static void Ignore(void*, const char*, ...) {}

    xmlGenericErrorFunc func_;
    void* context_;
};

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

} // namespace

std::string Node::Name() const {
    return node_ ? QualifiedName(node_) : std::string();
}

Node Node::Child(std::string_view name) const {
    if (!node_) return {};
    for (xmlNode* n = node_->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && QualifiedName(n) == name) return Node(doc_, n);
    return {};
}

Node Node::Child(size_t index) const {
    if (!node_) return {};
    for (xmlNode* n = node_->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (index == 0) return Node(doc_, n);
        --index;
    }
    return {};
}

size_t Node::ChildCount() const {
    size_t count = 0;
    if (node_)
        for (xmlNode* n = node_->children; n; n = n->next)
            count += n->type == XML_ELEMENT_NODE;
    return count;
}

std::vector<Node> Node::Children() const {
    std::vector<Node> out;
    if (node_)
        for (xmlNode* n = node_->children; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE) out.push_back(Node(doc_, n));
    return out;
}

bool Node::HasAttribute(std::string_view name) const {
    return node_ && FindAttribute(node_, name);
}

std::string Node::Attribute(std::string_view name) const {
    const xmlAttr* a = node_ ? FindAttribute(node_, name) : nullptr;
    std::string out;
    if (a) AppendText(out, a->children);
    return out;
}

std::string Node::Text() const {
    std::string out;
    if (node_) AppendText(out, node_->children);
    return Trim(std::move(out));
}

Document Document::Parse(std::string_view bytes) {
    InitOnce();
    Document d;
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        d.error_ = "XML document too large";
        return d;
    }
    bool gbk = IsGbkFamily(DeclaredEncoding(bytes));
    int options =
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | (gbk ? XML_PARSE_IGNORE_ENC : 0);
    QuietErrors quiet;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        d.error_ = "out of memory";
        return d;
    }
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                      gbk ? "CP936" : nullptr, options);
    if (doc) {
        d.doc_ = std::shared_ptr<xmlDoc>(doc, xmlFreeDoc);
    } else {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        d.error_ = e && e->message ? Trim(e->message) : "not a well-formed XML document";
        if (e) d.error_ += " (line " + std::to_string(e->line) + ")";
    }
    xmlFreeParserCtxt(ctxt);
    if (d.doc_ && !xmlDocGetRootElement(d.doc_.get())) d.error_ = "no document element";
    return d;
}

Document Document::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Document d;
        d.error_ = "cannot open " + path;
        return d;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        Document d;
        d.error_ = "cannot read " + path;
        return d;
    }
    return Parse(bytes);
}

Node Document::Root() const {
    if (!doc_) return {};
    return Node(doc_, xmlDocGetRootElement(doc_.get()));
}

} // namespace xml
