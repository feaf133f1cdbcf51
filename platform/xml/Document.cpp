// Parsing options are the safety of this unit: XML_PARSE_NONET, and neither XML_PARSE_NOENT nor
// XML_PARSE_DTDLOAD, so no external DTD or entity is read and declared entities stay references.
// The bytes always come from memory or from a file this unit opened; libxml2 is never given a file
// name or URL.
#include "xml/Document.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace xml {
namespace {

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string Trim(std::string s) {
    auto first = std::find_if_not(s.begin(), s.end(), IsBlank);
    auto last = std::find_if_not(s.rbegin(), s.rend(), IsBlank).base();
    if (first >= last) return {};
    s.erase(last, s.end());
    s.erase(s.begin(), first);
    return s;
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

// Whether "prefix:local" (or "local" without a prefix) is `name`, compared in place: the lookups
// walk every sibling, and a text per sibling would be most of their cost.
bool IsNamed(const xmlChar* prefix, const xmlChar* local, std::string_view name) {
    if (prefix) {
        const std::string_view p(reinterpret_cast<const char*>(prefix));
        if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0 || name[p.size()] != ':')
            return false;
        name.remove_prefix(p.size() + 1);
    }
    return name == reinterpret_cast<const char*>(local);
}

bool IsNamed(const xmlNode* node, std::string_view name) {
    return IsNamed(node->ns ? node->ns->prefix : nullptr, node->name, name);
}

std::string QualifiedName(const xmlNode* node) {
    std::string name = reinterpret_cast<const char*>(node->name);
    if (node->ns && node->ns->prefix) return reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
    return name;
}

const xmlAttr* FindAttribute(const xmlNode* node, std::string_view name) {
    for (const xmlAttr* a = node->properties; a; a = a->next)
        if (IsNamed(a->ns ? a->ns->prefix : nullptr, a->name, name)) return a;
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

// A file handed to the parser piece by piece: first what was read ahead, then the rest, so that
// neither the whole file nor a copy of it is held while the tree is built.
struct TFileInput {
    std::string_view head;
    size_t used = 0;
    std::FILE* file = nullptr;
    bool failed = false;

    static int Read(void* context, char* buffer, int length) {
        auto* in = static_cast<TFileInput*>(context);
        size_t n = std::min(static_cast<size_t>(length), in->head.size() - in->used);
        std::memcpy(buffer, in->head.data() + in->used, n);
        in->used += n;
        if (n < static_cast<size_t>(length) && in->file) {
            n += std::fread(buffer + n, 1, static_cast<size_t>(length) - n, in->file);
            if (std::ferror(in->file)) {
                in->failed = true;
                return -1;
            }
        }
        return static_cast<int>(n);
    }
    static int Close(void*) { return 0; }
};

constexpr size_t kHeadBytes = 64 * 1024;

// Opens `path` and reads its start, up to the end of its declaration, which names the encoding;
// the rest is read while the parser goes. False with the reason in `error`.
bool OpenFile(const std::string& path, std::unique_ptr<std::FILE, int (*)(std::FILE*)>& file,
              std::string& head, std::string& error) {
    file.reset(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    // Larger reads than the parser asks for: the feedback files run to megabytes.
    std::setvbuf(file.get(), nullptr, _IOFBF, kHeadBytes);
    struct stat st {};
    if (fstat(fileno(file.get()), &st) == 0 && st.st_size > static_cast<off_t>(INT_MAX)) {
        error = "XML document too large";
        return false;
    }
    head.assign(kHeadBytes, '\0');
    size_t filled = std::fread(head.data(), 1, head.size(), file.get());
    while (filled == head.size() && head.starts_with("<?xml") &&
           std::string_view(head).find("?>") == std::string_view::npos) {
        head.resize(head.size() * 2);
        filled += std::fread(head.data() + filled, 1, head.size() - filled, file.get());
    }
    head.resize(filled);
    if (std::ferror(file.get())) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

// Short texts are kept inside their nodes (the tree is never changed once read).
int ParseOptions(bool gbk) {
    return XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT |
           (gbk ? XML_PARSE_IGNORE_ENC : 0);
}

void KeepFirstError(void* context, xmlErrorPtr e) {
    auto* message = static_cast<std::string*>(context);
    if (!message->empty() || !e || e->level < XML_ERR_ERROR) return;
    *message = e->message ? Trim(e->message) : "not a well-formed XML document";
    *message += " (line " + std::to_string(e->line) + ")";
}

// The document of `head` followed by what `rest` reads, or null with the reason in `error`.
xmlDocPtr ReadDocument(std::string_view head, TFileInput* rest, std::string& error) {
    InitOnce();
    const bool gbk = IsGbkFamily(DeclaredEncoding(head));
    const int options = ParseOptions(gbk);
    QuietErrors quiet;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        error = "out of memory";
        return nullptr;
    }
    const char* encoding = gbk ? "CP936" : nullptr;
    xmlDocPtr doc =
        rest
            ? xmlCtxtReadIO(ctxt, &TFileInput::Read, &TFileInput::Close, rest, nullptr, encoding, options)
            : xmlCtxtReadMemory(ctxt, head.data(), static_cast<int>(head.size()), nullptr, encoding, options);
    if (!doc) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        error = e && e->message ? Trim(e->message) : "not a well-formed XML document";
        if (e) error += " (line " + std::to_string(e->line) + ")";
    }
    xmlFreeParserCtxt(ctxt);
    return doc;
}

} // namespace

std::string Node::Name() const {
    return node_ ? QualifiedName(node_) : std::string();
}

Node Node::Child(std::string_view name) const {
    if (!node_) return {};
    for (xmlNode* n = node_->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && IsNamed(n, name)) return Node(doc_, n);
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
    Document d;
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        d.error_ = "XML document too large";
        return d;
    }
    if (xmlDocPtr doc = ReadDocument(bytes, nullptr, d.error_))
        d.doc_ = std::shared_ptr<xmlDoc>(doc, xmlFreeDoc);
    if (d.doc_ && !xmlDocGetRootElement(d.doc_.get())) d.error_ = "no document element";
    return d;
}

Document Document::LoadFromFile(const std::string& path) {
    Document d;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, &std::fclose);
    std::string head;
    if (!OpenFile(path, file, head, d.error_)) return d;
    TFileInput input{head, 0, file.get(), false};
    xmlDocPtr doc = ReadDocument(head, &input, d.error_);
    if (input.failed) {
        if (doc) xmlFreeDoc(doc);
        d.error_ = "cannot read " + path;
        return d;
    }
    if (doc) d.doc_ = std::shared_ptr<xmlDoc>(doc, xmlFreeDoc);
    if (d.doc_ && !xmlDocGetRootElement(d.doc_.get())) d.error_ = "no document element";
    return d;
}

bool Document::ReadRows(const std::string& path, std::string_view parent,
                        const std::function<void(const Node& row)>& row, std::string& error) {
    error.clear();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, &std::fclose);
    std::string head;
    if (!OpenFile(path, file, head, error)) return false;
    InitOnce();
    TFileInput input{head, 0, file.get(), false};
    const bool gbk = IsGbkFamily(DeclaredEncoding(head));
    QuietErrors quiet;
    // Freed also when `row` throws.
    const std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> owner(
        xmlReaderForIO(&TFileInput::Read, &TFileInput::Close, &input, nullptr, gbk ? "CP936" : nullptr,
                       ParseOptions(gbk)),
        &xmlFreeTextReader);
    xmlTextReaderPtr reader = owner.get();
    if (!reader) {
        error = "out of memory";
        return false;
    }
    std::string message;
    xmlTextReaderSetStructuredErrorHandler(reader, &KeepFirstError, &message);
    bool inParent = false, parentSeen = false, rootSeen = false;
    int r = xmlTextReaderRead(reader);
    while (r == 1) {
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) {
            r = xmlTextReaderRead(reader);
            continue;
        }
        xmlNode* node = xmlTextReaderCurrentNode(reader);
        const int depth = xmlTextReaderDepth(reader);
        rootSeen = true;
        if (depth == 1) {
            inParent = !parentSeen && IsNamed(node, parent);
            parentSeen = parentSeen || inParent;
        } else if (depth == 2 && inParent) {
            xmlNode* expanded = xmlTextReaderExpand(reader);
            if (!expanded) {
                r = -1;
                break;
            }
            // The reader owns the row: a Node of it holds no share of the document.
            row(Node(std::shared_ptr<xmlDoc>(std::shared_ptr<void>(), expanded->doc), expanded));
            r = xmlTextReaderNext(reader);
            continue;
        }
        r = xmlTextReaderRead(reader);
    }
    if (input.failed) {
        error = "cannot read " + path;
        return false;
    }
    if (r != 0) {
        error = message.empty() ? "not a well-formed XML document" : message;
        return false;
    }
    if (!rootSeen) {
        error = "no document element";
        return false;
    }
    return true;
}

Node Document::Root() const {
    if (!doc_) return {};
    return Node(doc_, xmlDocGetRootElement(doc_.get()));
}

} // namespace xml
