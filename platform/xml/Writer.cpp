/*
 * Turns an in-memory element tree into XML bytes, and optionally into a file. Element's setters
 * only store strings; validity is checked during serialisation, when WriteElement walks the tree
 * depth first and feeds one Sink. The Sink decodes each UTF-8 character, checks it, escapes it
 * where needed and appends it in the target encoding. A bad name or value throws out of the whole
 * walk, so ToBytes gives either a complete document or none.
 */
#include "xml/Writer.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iconv.h>

#include "rtl/SysUtils.h"

namespace xml {
namespace {

// The code point of the well-formed UTF-8 sequence at s[i] and its length; length 0 if invalid.
std::pair<char32_t, size_t> DecodeUtf8(std::string_view s, size_t i) {
    // The caller guarantees i < s.size(), because the lead byte is read before any length check.
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    // The lead byte's high bits give the length; a stray continuation byte such as 0x80 matches no
    // pattern and gives 0.
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return {0, 0};
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For E4 B8 AD the value goes from 0x4 to 0x138 to 0x4E2D.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Smallest code point allowed for each length, indexed by len. It refuses overlong forms: C0
    // 80 decodes to 0, which is below 0x80. Surrogates and values above 0x10FFFF are refused with
    // them.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
    return {cp, len};
}

// Needs no upper bound, since DecodeUtf8 has already refused everything above 0x10FFFF.
bool IsXmlChar(char32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
}

// NameStartChar and NameChar of the XML 1.0 recommendation (fifth edition): a reader
// refuses a document with any other code point in a name (U+EE2D, U+00D7 ...).
bool IsNameStart(char32_t cp) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_' || cp == ':' ||
           (cp >= 0xC0 && cp <= 0xD6) || (cp >= 0xD8 && cp <= 0xF6) || (cp >= 0xF8 && cp <= 0x2FF) ||
           (cp >= 0x370 && cp <= 0x37D) || (cp >= 0x37F && cp <= 0x1FFF) || (cp >= 0x200C && cp <= 0x200D) ||
           (cp >= 0x2070 && cp <= 0x218F) || (cp >= 0x2C00 && cp <= 0x2FEF) ||
           (cp >= 0x3001 && cp <= 0xD7FF) || (cp >= 0xF900 && cp <= 0xFDCF) ||
           (cp >= 0xFDF0 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0xEFFFF);
}

bool IsNameChar(char32_t cp) {
    return IsNameStart(cp) || (cp >= '0' && cp <= '9') || cp == '-' || cp == '.' || cp == 0xB7 ||
           (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x203F && cp <= 0x2040);
}

// The longest result, "&#x10FFFF;", is ten characters and fits the buffer with its terminator.
std::string CharRef(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "&#x%X;", static_cast<unsigned>(cp));
    return buf;
}

// Collects the output in the target encoding. Content characters that the encoding cannot hold
// become character references; in names that is impossible and an error.
class Sink {
public:
    // For UTF-8, cd_ keeps the value -1, which the other methods read as "no conversion". If
    // opening the converter fails, the constructor throws with nothing left to close.
    explicit Sink(Encoding encoding) {
        if (encoding == Encoding::Gbk) {
            cd_ = iconv_open("CP936", "UTF-8");
            if (cd_ == reinterpret_cast<iconv_t>(-1)) throw rtl::Exception("GBK conversion not available");
        }
    }
    ~Sink() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    // Appends without check or escape, so it is only for fixed markup; names and values go through
    // Name and Content.
    void Ascii(std::string_view text) { out_ += text; }

    void Name(std::string_view name) {
        if (name.empty()) throw rtl::EConvertError("XML name is empty");
        for (size_t i = 0; i < name.size();) {
            auto [cp, len] = DecodeUtf8(name, i);
            if (len == 0) throw rtl::EConvertError("invalid UTF-8 in XML name");
            // The first character has the stricter rule: "a1" passes, while "1a" is refused.
            if (!(i == 0 ? IsNameStart(cp) : IsNameChar(cp)))
                throw rtl::EConvertError("not an XML name: " + std::string(name));
            if (!Put(name.substr(i, len)))
                throw rtl::EConvertError("XML name without a form in the encoding: " + std::string(name));
            i += len;
        }
    }

    // The attribute flag selects the extra escapes needed inside double quotes. Characters are
    // handled one at a time, so an ampersand already in the value is escaped too: "&lt;" comes out
    // as "&amp;lt;".
    void Content(std::string_view text, bool attribute) {
        for (size_t i = 0; i < text.size();) {
            auto [cp, len] = DecodeUtf8(text, i);
            if (len == 0) throw rtl::EConvertError("invalid UTF-8 in an XML value");
            if (!IsXmlChar(cp)) throw rtl::EConvertError("character not allowed in XML: " + CharRef(cp));
            switch (cp) {
            case '&':
                out_ += "&amp;";
                break;
            case '<':
                out_ += "&lt;";
                break;
            // Escaping this everywhere also keeps the sequence "]]>", which XML forbids in
            // character data, out of the text.
            case '>':
                out_ += "&gt;";
                break;
            // WriteElement delimits attribute values with double quotes, so only this quote needs
            // escaping there; an apostrophe can stay as it is.
            case '"':
                out_ += attribute ? "&quot;" : "\"";
                break;
            // Kept as references where a reader would otherwise normalise them away.
            case '\r':
                out_ += "&#13;";
                break;
            case '\n':
                out_ += attribute ? "&#10;" : "\n";
                break;
            case '\t':
                out_ += attribute ? "&#9;" : "\t";
                break;
            default:
                // The reference is reached only in GBK, because Put accepts everything in UTF-8.
                // An emoji such as U+1F600 then becomes "&#x1F600;".
                if (!Put(text.substr(i, len))) out_ += CharRef(cp);
            }
            i += len;
        }
    }

    // Moves the buffer out, so it is called last.
    std::string Take() { return std::move(out_); }

private:
    // One character in the target encoding; false when it has no form there.
    bool Put(std::string_view utf8) {
        // A single byte is ASCII here and has the same form in both encodings, so it skips the
        // converter.
        if (cd_ == reinterpret_cast<iconv_t>(-1) || utf8.size() == 1) {
            out_ += utf8;
            return true;
        }
        char buf[16];
        // iconv's interface wants a non-const pointer, but it does not write to the input.
        char* src = const_cast<char*>(utf8.data());
        size_t left = utf8.size();
        char* dst = buf;
        size_t room = sizeof buf;
        size_t rc = iconv(cd_, &src, &left, &dst, &room);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        // Nothing has been appended yet at this point, so the caller can still write a reference
        // or raise an error instead.
        if (rc == static_cast<size_t>(-1) || left != 0) return false;
        out_.append(buf, dst - buf);
        return true;
    }

    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
    std::string out_;
};

// Recurses once per level of nesting. An element's own text always comes before its children; text
// between children cannot be expressed.
void WriteElement(Sink& sink, const Element& e) {
    sink.Ascii("<");
    sink.Name(e.Name());
    for (const auto& [name, value] : e.Attributes()) {
        sink.Ascii(" ");
        sink.Name(name);
        sink.Ascii("=\"");
        sink.Content(value, true);
        sink.Ascii("\"");
    }
    if (e.Text().empty() && e.Children().empty()) {
        sink.Ascii("/>");
        return;
    }
    sink.Ascii(">");
    sink.Content(e.Text(), false);
    for (const Element& child : e.Children())
        WriteElement(sink, child);
    sink.Ascii("</");
    sink.Name(e.Name());
    sink.Ascii(">");
}

} // namespace

// Replacing in place keeps names unique, as XML refuses an element with the same attribute twice.
// The search is linear.
Element& Element::SetAttribute(std::string name, std::string value) {
    for (auto& attr : attributes_) {
        if (attr.first == name) {
            attr.second = std::move(value);
            return *this;
        }
    }
    attributes_.emplace_back(std::move(name), std::move(value));
    return *this;
}

Element& Element::SetText(std::string text) {
    text_ = std::move(text);
    return *this;
}

// Returns the child, so further chained calls apply to it and not to this element.
Element& Element::AddChild(std::string name) {
    return children_.emplace_back(std::move(name));
}

Element& Element::AddTextChild(std::string name, std::string text) {
    AddChild(std::move(name)).SetText(std::move(text));
    return *this;
}

std::string ToBytes(const Element& root, Encoding encoding) {
    Sink sink(encoding);
    sink.Ascii(encoding == Encoding::Gbk ? R"(<?xml version="1.0" encoding="GBK"?>)"
                                         : R"(<?xml version="1.0" encoding="UTF-8"?>)");
    // The declaration above must name the encoding the sink was built with, or a reader would
    // decode the bytes wrongly.
    WriteElement(sink, root);
    return sink.Take();
}

void SaveToFile(const std::string& path, const Element& root, Encoding encoding) {
    std::string bytes = ToBytes(root, encoding); // a refused document leaves an older file alone
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw rtl::Exception("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a failure that shows up only then, such as a full
    // disk, is still caught by the check below.
    out.close();
    if (!out) throw rtl::Exception("cannot write " + path);
}

} // namespace xml
