// Text forms: WideString (UTF-16) crosses interfaces, narrow text inside a module is
// UTF-8, and the ANSI code page is computed only where a file, body or byte count needs it.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

using WideString = std::u16string;

// Invalid input never throws: a bad sequence becomes U+FFFD.
WideString Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);
// For text that leaves the process (request bodies, stored fields): a lone surrogate, which
// no UTF-8 can carry, raises EConvertError instead of becoming different text.
std::string WideToUtf8Strict(std::u16string_view text);

// The ANSI code page: GB18030 through iconv. It gives every character of code page 936
// (GBK) the same bytes and carries the others too (a name as 刘䶮), which 936 would turn
// into "?". Files that declare GBK are written by their own writer, not through this.
std::string Utf8ToCp936(std::string_view text);
std::string Cp936ToUtf8(std::string_view bytes);
inline std::string WideToCp936(std::u16string_view text) {
    return Utf8ToCp936(WideToUtf8(text));
}
inline WideString Cp936ToWide(std::string_view bytes) {
    return Utf8ToWide(Cp936ToUtf8(bytes));
}

// Shorthands for the common crossing of a UTF-8 literal into an interface.
inline WideString W(std::string_view text) {
    return Utf8ToWide(text);
}
inline std::string U8(std::u16string_view text) {
    return WideToUtf8(text);
}

} // namespace rtl
