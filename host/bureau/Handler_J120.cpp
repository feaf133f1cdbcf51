// J120: the tripartite agreements of one investor, who must be known by registration
// number and identity document.
#include "BureauHandlers.h"

namespace bureau {
namespace {

Json AgreementJson(const TAgreement& a) {
    // The status sfxyztDm goes out as held; J100 debits only under an agreement where it is "02".
    return {{"sfxydjuuid", a.sfxydjuuid},
            {"djxh", a.djxh},
            {"skssswjgDm", a.skssswjgDm},
            {"sfxyh", a.sfxyh},
            {"yhhbDm", a.yhhbDm},
            {"yhhbMc", a.yhhbMc},
            {"yhyywdDm", a.yhyywdDm},
            {"xzqhszDm", a.xzqhszDm},
            {"qsyhhh", a.qsyhhh},
            {"khyhhh", a.khyhhh},
            {"jkzh", a.jkzh},
            {"jkzhmc", a.jkzhmc},
            {"sfxyztDm", a.sfxyztDm},
            {"sfxyyzxx", a.sfxyyzxx},
            {"sfxyyztgRq", a.sfxyyztgRq},
            {"pkbz", a.pkbz},
            {"sjtbSj", a.sjtbSj}};
}

// The investor is looked up by djxh here, whereas J100 and J099 start from nsrdah.
TReply AgreementsOf(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto body = ReadObjectBody(request, rejection);
    if (!body) return rejection;
    std::string djxh = TextOf(*body, "djxh");
    const TInvestor* investor = ledger.FindInvestorByDjxh(djxh);
    if (!investor) return Refusal("未找到登记序号[" + djxh + "]对应的纳税人");
    // Document type and number must both match, and the refusal does not tell which of them
    // differs.
    if (investor->zjlxdm != TextOf(*body, "zjlxdm") || investor->zjhm != TextOf(*body, "zjhm"))
        return Refusal("身份证件信息与登记信息不一致");

    Json data = Json::array();
    // No filter on status, so agreements that J100 would refuse are listed as well; an investor
    // without agreements gets an empty array.
    for (const TAgreement* agreement : ledger.AgreementsOf(djxh))
        data.push_back(AgreementJson(*agreement));
    return Answer(std::move(data));
}

} // namespace

void AddJ120(TRouter& router) {
    router.Add(EChannel::Json, "J120", AgreementsOf);
}

} // namespace bureau
