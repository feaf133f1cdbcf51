/*
 * Connects the request handlers to a router and gives them small shared helpers: today's date as
 * text, the head element of a file answer, and a lookup of a levy line inside a declaration.
 */
#include "BureauHandlers.h"

#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "xml/Writer.h"

namespace bureau {

void AddDefaultRoutes(TRouter& router) {
    AddJ099(router);
    AddJ100(router);
    AddJ101(router);
    AddJ120(router);
    Add6044(router);
    AddJ026(router);
    AddJ053(router);
    AddJ144(router);
    AddJ023(router);
    AddJ145(router);
    Add6043(router);
    Add6060(router);
    AddJ142(router);
    AddJ143(router);
    AddJ173(router);
    AddJ128(router);
    AddJ140(router);
    AddJ141(router);
    AddJ015(router);
    AddJ147(router);
    AddJ148(router);
    AddJ160(router);
}

std::string BureauToday() {
    return rtl::FormatDateTime("yyyy-mm-dd", rtl::Date());
}

// The fhdm code is "0000" whatever fhxx says, so a head for an empty result differs only in its
// text.
std::string HeadFile(const std::string& ywbm, const std::string& fhxx) {
    xml::Element head("head");
    head.AddTextChild("ywbm", ywbm)
        .AddTextChild("fhdm", "0000")
        .AddTextChild("fhxx", fhxx)
        .AddTextChild("sjc", rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", rtl::Now()));
    return xml::ToBytes(head);
}

// Accepts null, so a failed declaration lookup can be passed straight in; the result points into
// the declaration's own lines.
TLevyLine* FindLine(TDeclaration* declaration, const std::string& ybtskxh) {
    if (!declaration) return nullptr;
    for (auto& line : declaration->lines)
        if (line.ybtskxh == ybtskxh) return &line;
    return nullptr;
}

} // namespace bureau
