// J143: the tripartite agreements of a withholding agent by its registration number.
#include "BureauHandlers.h"

namespace bureau {
namespace {

TReply AgentAgreements(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto body = ReadObjectBody(request, rejection);
    if (!body) return rejection;
    const std::string djxh = TextOf(*body, "djxh");
    // An unknown agent is refused, while a known agent without agreements gets an empty array, so
    // a caller can tell the two apart.
    if (!ledger.FindAgent(djxh)) return Refusal("未找到登记序号[" + djxh + "]对应的扣缴义务人");
    Json data = Json::array();
    // Agreements are not filtered by state here; sfxyztDm and sfxyyzxx go out as stored, and the
    // caller has to look at them. The djxh and sfxyh of an element are the two values J144 expects
    // in its sfxyInfoDTO to find the agreement again.
    for (const TAgreement* a : ledger.AgreementsOf(djxh))
        data.push_back({{"sfxydjuuid", a->sfxydjuuid},
                        {"djxh", a->djxh},
                        {"skssswjgDm", a->skssswjgDm},
                        {"sfxyh", a->sfxyh},
                        {"yhhbDm", a->yhhbDm},
                        {"yhhbMc", a->yhhbMc},
                        {"yhyywdDm", a->yhyywdDm},
                        {"yhyywdMc", a->yhyywdMc},
                        {"xzqhszDm", a->xzqhszDm},
                        {"qsyhhh", a->qsyhhh},
                        {"khyhhh", a->khyhhh},
                        {"jkzh", a->jkzh},
                        {"jkzhmc", a->jkzhmc},
                        {"sfxyztDm", a->sfxyztDm},
                        {"sfxyyzxx", a->sfxyyzxx},
                        {"sfxyyztgRq", a->sfxyyztgRq},
                        {"pkbz", a->pkbz},
                        {"sjtbSj", a->sjtbSj}});
    return Answer(data);
}

} // namespace

void AddJ143(TRouter& router) {
    router.Add(EChannel::Json, "J143", AgentAgreements);
}

} // namespace bureau
