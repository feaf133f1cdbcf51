// 6043: the arrears of withholding declarations over the file exchange. The request names the
// declarations (the parameter object's WYSBH list); the answer is "SB_HEAD.xml" with the
// arrears file, one yzxxGridlb per owed levy line. Nothing owed: the head alone.
#include <string>
#include <unordered_map>
#include <vector>

#include "BureauHandlers.h"
#include "xml/Writer.h"
#include "zip/Archive.h"

namespace bureau {
namespace {

// Empty pieces are dropped: "A1,,B2," gives A1 and B2. After the trailing comma the loop runs once
// more with start equal to the size, adds nothing, and ends as start moves past it.
std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) out.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

TReply Arrears(const TExchange& request, TLedger& ledger) {
    const std::vector<std::string> wanted = Split(request.wysbhList);
    // A list of nothing but commas counts as empty too.
    if (wanted.empty()) return Rejected("欠税查询缺少申报表列表");
    // Indexed once, so the ledger is not searched again for each wanted number. The pointers stay
    // valid because the declarations are not changed here. If a number repeats in the ledger,
    // emplace keeps the first declaration.
    std::unordered_map<std::string, const TDeclaration*> byWysbh;
    for (const TDeclaration& d : ledger.declarations)
        if (!d.wysbh.empty()) byWysbh.emplace(d.wysbh, &d);
    xml::Element file("taxML");
    xml::Element& grid = file.AddChild("yzxxGrid");
    size_t lines = 0;
    for (const std::string& wysbh : wanted) {
        auto found = byWysbh.find(wysbh);
        // An unknown number adds nothing and does not fail the request.
        if (found == byWysbh.end()) continue;
        const TDeclaration& d = *found->second;
        for (const TLevyLine& line : d.lines) {
            // Both amounts count: a line with ybtye 0 and znj 5 is still listed, with a ybtse of
            // zero.
            if (line.ybtye + line.znj <= rtl::Currency()) continue;
            ++lines;
            grid.AddChild("yzxxGridlb")
                .AddTextChild("wysbh", d.wysbh)
                .AddTextChild("yzpzxh", d.yzpzxh)
                .AddTextChild("yzpzmxxh", line.ybtskxh)
                .AddTextChild("ybtse", rtl::FormatMoney(line.ybtye, 2))
                .AddTextChild("zsswjgDm", line.zgswjgDm)
                .AddTextChild("zsxmDm", line.zsxmDm)
                .AddTextChild("zsxmMc", line.zsxmMc)
                .AddTextChild("zspmDm", line.zspmDm)
                .AddTextChild("zspmMc", line.zspmMc)
                .AddTextChild("sl1", line.sl)
                .AddTextChild("skssqq", line.skssqq)
                .AddTextChild("skssqz", line.skssqz)
                .AddTextChild("jkqx", line.jkqx)
                .AddTextChild("yjse", rtl::FormatMoney(line.yjse, 2))
                .AddTextChild("skssswjgDm", line.skssswjgDm)
                .AddTextChild("skssswjgMc", line.skssswjgMc);
        }
    }
    // With no owed line the answer is still a package, holding the head with its own text and no
    // qsxx.xml.
    std::vector<qorzip::TEntry> entries{
        {"SB_HEAD.xml", HeadFile("6043", lines ? "处理成功" : "未查询到欠税信息")}};
    if (lines) entries.push_back({"qsxx.xml", xml::ToBytes(file)});
    TReply reply;
    reply.package = qorzip::Pack(entries);
    return reply;
}

} // namespace

void Add6043(TRouter& router) {
    router.Add(EChannel::File, "6043", Arrears);
}

} // namespace bureau
