// J015: voids the tax-receipt numbers of withholding bank-side vouchers, one result per number
// asked. A paid number cannot be voided; one voided already is answered as voided again, so
// that a host that died before storing the void can ask once more.
#include "BureauHandlers.h"

namespace bureau {
namespace {

Json VoidOne(TLedger& ledger, const std::string& dzsphm) {
    auto result = [&](const char* code, const std::string& text) {
        return Json{{"dzsphm", dzsphm}, {"kkfhDm", code}, {"kkfhmc", text}};
    };
    for (auto& v : ledger.vouchers) {
        if (v.dzsphm != dzsphm || !ledger.FindAgent(v.owner)) continue;
        if (v.paid) return result("002", "电子税票号码[" + dzsphm + "]已缴款，不可作废");
        if (!v.voided) {
            v.voided = true;
            ledger.Save(v);
        }
        return result("000", "作废成功");
    }
    return result("001", "未找到电子税票号码[" + dzsphm + "]的缴款凭证");
}

TReply VoidNumbers(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto body = ReadObjectBody(request, rejection);
    if (!body) return rejection;
    auto grid = body->find("pzzfxxGrid");
    if (grid == body->end() || !grid->is_array() || grid->empty())
        return Refusal("请求参数pzzfxxGrid不能为空");
    Json data = Json::array();
    for (const Json& element : *grid)
        data.push_back(VoidOne(ledger, TextOf(element, "dzsphm")));
    return Answer(data);
}

} // namespace

void AddJ015(TRouter& router) {
    router.Add(EChannel::Json, "J015", VoidNumbers);
}

} // namespace bureau
