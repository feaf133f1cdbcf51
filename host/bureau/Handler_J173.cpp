// J173: the bank accounts registered for a withholding agent at its tax office.
#include "BureauHandlers.h"

namespace bureau {
namespace {

TReply BankAccounts(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto body = ReadObjectBody(request, rejection);
    if (!body) return rejection;
    const std::string djxh = TextOf(*body, "djxh");
    const TWithholdingAgent* agent = ledger.FindAgent(djxh);
    if (!agent) return Refusal("未找到登记序号[" + djxh + "]对应的扣缴义务人");
    // The office code is compared with the agent's own record, so this check can only come after
    // the agent was found.
    if (TextOf(*body, "swjgDm") != agent->swjgDm) return Refusal("税务机关代码与登记信息不一致");
    Json data = Json::array();
    // The ledger keeps the accounts of all agents in one list, hence the filter; an agent without
    // accounts gets an empty array.
    for (const TBankAccount& a : ledger.bankAccounts)
        if (a.djxh == djxh)
            data.push_back({{"yhzh", a.yhzh}, {"yhyywdMc", a.yhyywdMc}, {"yhzhmc", a.yhzhmc}});
    return Answer(data);
}

} // namespace

void AddJ173(TRouter& router) {
    router.Add(EChannel::Json, "J173", BankAccounts);
}

} // namespace bureau
