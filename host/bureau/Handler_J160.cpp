// J160: the paid details of up to 25 business-income declarations, one element per known
// declaration: its payments ("02" paid) and its open bank-side vouchers ("01" not paid).
#include "BureauHandlers.h"

namespace bureau {
namespace {

// A request of 25 elements passes and one of 26 is refused whole. The refusal text spells out the
// number itself and must be changed along with this constant.
constexpr size_t kMaxGroup = 25;

// Both fields point to string literals, so copies need no ownership.
struct TMethod {
    const char* dm;
    const char* mc;
};

// Any code other than J128 and J140 falls through to method "1", so a new kind of payment needs
// its own branch here.
TMethod MethodOf(const std::string& code) {
    if (code == "J128") return {"2", "银联缴款"};
    if (code == "J140") return {"3", "银行端缴款"};
    return {"1", "三方协议缴款"};
}

// The amount of a payment includes znj: an amount of 105.00 with znj 5.00 gives zfje 105.00, zsje
// 100.00 and znj 5.00.
Json Detail(const TPayment& p) {
    const TMethod m = MethodOf(p.code);
    return {{"dzsphm", p.dzsphm},
            {"zfztDm", "02"},
            {"zfztmc", "已支付"},
            {"jkfsDm", m.dm},
            {"jkfsMc", m.mc},
            {"zfje", AmountJson(p.amount)},
            {"zsje", AmountJson(p.amount - p.znj)},
            {"znj", AmountJson(p.znj)},
            {"payTime", p.jkrq},
            {"wszmztDm", "0"}};
}

TReply PaidDetails(const TExchange& request, TLedger& ledger) {
    // The body is an array at the top level, so it is parsed here and not by ReadObjectBody.
    auto body = ParseJson(request.body);
    if (!body || !body->is_array()) return Rejected("请求报文不是数组");
    if (body->size() > kMaxGroup) return Refusal("每次最多查询25条申报记录");
    Json data = Json::array();
    for (const auto& element : *body) {
        const std::string nsrdah = TextOf(element, "nsrdah");
        const std::string sbxh = TextOf(element, "sbxh");
        // Unknown declarations leave no element, so answers must be matched by sbxh and not by
        // position. A known one without payments or vouchers still gets an element with an empty
        // mxList.
        if (!ledger.FindDeclaration(nsrdah, sbxh)) continue;
        Json mxList = Json::array();
        for (const TPayment* p : ledger.PaymentsOf(sbxh))
            if (p->owner == nsrdah && p->state == "paid") mxList.push_back(Detail(*p));
        // Paid vouchers are left out, as the loop above lists what is paid. The method code and
        // name repeat those of J140 in MethodOf and must stay the same.
        for (const auto& v : ledger.vouchers)
            if (v.owner == nsrdah && v.sbxh == sbxh && !v.voided && !v.paid)
                mxList.push_back({{"dzsphm", v.dzsphm},
                                  {"zfztDm", "01"},
                                  {"zfztmc", "未支付"},
                                  {"jkfsDm", "3"},
                                  {"jkfsMc", "银行端缴款"},
                                  {"zfje", AmountJson(v.amount)},
                                  {"zsje", AmountJson(v.amount - v.znj)},
                                  {"znj", AmountJson(v.znj)},
                                  {"payTime", nullptr},
                                  {"wszmztDm", ""}});
        data.push_back({{"sbxh", sbxh}, {"mxList", std::move(mxList)}});
    }
    return Answer(std::move(data));
}

} // namespace

void AddJ160(TRouter& router) {
    router.Add(EChannel::Json, "J160", PaidDetails);
}

} // namespace bureau
