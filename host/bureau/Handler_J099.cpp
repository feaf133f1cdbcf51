// J099: what is still owed on business-income declarations of one investor. Only lines
// with something owed are answered; a settled or unknown declaration gives an empty list.
#include "BureauHandlers.h"

namespace bureau {
namespace {

TReply ArrearsOf(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto body = ReadObjectBody(request, rejection);
    if (!body) return rejection;
    std::string nsrdah = TextOf(*body, "nsrdah");
    if (!ledger.FindInvestor(nsrdah)) return Refusal("未找到纳税人档案号[" + nsrdah + "]对应的投资者");
    auto sbxhs = body->find("sbxhs");
    if (sbxhs == body->end() || !sbxhs->is_array()) return Refusal("请求参数sbxhs不是数组");

    Json data = Json::array();
    for (const auto& sbxh : *sbxhs) {
        const TDeclaration* declaration = ledger.FindDeclaration(nsrdah, AsText(sbxh));
        if (!declaration) continue;
        for (const auto& line : declaration->lines) {
            if (line.ybtye + line.znj <= rtl::Currency()) continue;
            data.push_back({{"sbxh", declaration->sbxh},
                            {"ybtskxh", line.ybtskxh},
                            {"ybtye", AmountJson(line.ybtye)},
                            {"znj", AmountJson(line.znj)},
                            {"skssswjgDm", line.skssswjgDm},
                            {"version", line.version}});
        }
    }
    return Answer(std::move(data));
}

} // namespace

void AddJ099(TRouter& router) {
    router.Add(EChannel::Json, "J099", ArrearsOf);
}

} // namespace bureau
