#include "HostResponseFileName.h"

#include <string_view>

#include "rtl/WideString.h"

namespace host {
namespace {

constexpr size_t kMaxNameBytes = 255; // what a directory entry holds

bool IsUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80             ? 1
                     : (c & 0xE0) == 0xC0 ? 2
                     : (c & 0xF0) == 0xE0 ? 3
                     : (c & 0xF8) == 0xF0 ? 4
                                          : 0;
        if (len == 0 || i + len > s.size() || (len == 2 && c < 0xC2)) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// Everything after the last folder separator of either kind.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// UTF-8 with NUL, control characters and undecodable bytes (U+FFFD) as "_".
std::string Cleaned(const std::string& utf8) {
    static const std::string kReplacement = "\xEF\xBF\xBD";
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (utf8.compare(i, kReplacement.size(), kReplacement) == 0) {
            out += '_';
            i += kReplacement.size() - 1;
        } else {
            out += c < 0x20 || c == 0x7F ? '_' : static_cast<char>(c);
        }
    }
    return out;
}

// The longest start of `text` of at most `bytes` bytes that ends on a character boundary.
std::string CutUtf8(const std::string& text, size_t bytes) {
    if (text.size() <= bytes) return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// stem + extension within the limit; the extension is kept unless it alone is too long.
std::string Fitted(const std::string& name) {
    if (name.size() <= kMaxNameBytes) return name;
    size_t dot = name.rfind('.');
    std::string ext = dot != std::string::npos && dot > 0 && name.size() - dot <= 32 ? name.substr(dot) : "";
    return CutUtf8(name.substr(0, name.size() - ext.size()), kMaxNameBytes - ext.size()) + ext;
}

} // namespace

std::string ResponseFileName(const std::string& received, size_t index, std::set<std::string>& used) {
    // Decoded before the folder part is cut: a GBK trail byte may be "\", a UTF-8 one never.
    std::string name = Cleaned(BaseName(IsUtf8(received) ? received : rtl::Cp936ToUtf8(received)));
    if (name.empty() || name == "." || name == "..") name = "file" + std::to_string(index + 1);
    std::string candidate = Fitted(name);
    for (size_t n = 2; !used.insert(candidate).second; ++n)
        candidate = Fitted(std::to_string(n) + "_" + name);
    return candidate;
}

} // namespace host
