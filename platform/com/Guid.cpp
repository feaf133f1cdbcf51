/*
 * Converts GUIDs to and from text; the wide versions go through UTF-8 and the narrow functions, so
 * both share one parser and one format.
 */
#include "com/Guid.h"

#include <cstdio>

#include "rtl/SysUtils.h"
#include "rtl/WideString.h"

namespace com {

TGUID StringToGUID(std::string_view text) {
    bool ok = false;
    TGUID g = detail::ParseGuid(text, ok);
    if (!ok) throw rtl::EConvertError("'" + std::string(text) + "' is not a valid GUID value");
    return g;
}

TGUID StringToGUID(std::u16string_view text) {
    return StringToGUID(rtl::WideToUtf8(text));
}

std::string GUIDToString(const TGUID& g) {
    // The text has 32 digits, 4 hyphens and 2 braces, so with the terminator it takes 39 bytes.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2, g.D3,
                  g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
    return buf;
}

std::u16string GUIDToWideString(const TGUID& guid) {
    return rtl::Utf8ToWide(GUIDToString(guid));
}

} // namespace com
