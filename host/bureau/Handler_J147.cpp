// J147: the settlement state of a business-income declaration: what is still owed, and a
// line per owed levy line ("A1" to pay, "A3" while an agreement debit is undetermined) and
// per payment booked ("A2" with its day). An open card-network order is settled first when
// the ledger says the payer finished the page.
#include "BureauHandlers.h"

namespace bureau {
namespace {

TReply SettlementOf(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto body = ReadObjectBody(request, rejection);
    if (!body) return rejection;
    const std::string nsrdah = TextOf(*body, "nsrdah");
    const std::string sbxh = TextOf(*body, "sbxh");
    TDeclaration* declaration = ledger.FindDeclaration(nsrdah, sbxh);
    if (!declaration) return Refusal("未找到申报序号[" + sbxh + "]的申报信息");

    if (ledger.settleCardOnResult) {
        for (auto& order : ledger.cardOrders) {
            if (order.owner != nsrdah || order.sbxh != sbxh || order.state != "open") continue;
            order.state = "paid";
            ledger.Save(order);
            if (declaration->Owed() > rtl::Currency())
                ledger.BookPayment(*declaration, "J128", order.orderNo, ledger.NewTicketNumber(),
                                   BureauToday());
        }
    }
    bool undetermined = false;
    Json spList = Json::array();
    for (const TPayment* p : ledger.PaymentsOf(sbxh)) {
        if (p->owner != nsrdah) continue;
        if (p->state == "undetermined") undetermined = true;
        if (p->state == "paid")
            spList.push_back({{"jsztDm", "A2"}, {"jkrq", p->jkrq}, {"dzsphm", p->dzsphm}});
    }
    for (const auto& line : declaration->lines)
        if (line.ybtye + line.znj > rtl::Currency())
            spList.push_back(
                {{"jsztDm", undetermined ? "A3" : "A1"}, {"jkrq", nullptr}, {"ybtskxh", line.ybtskxh}});
    rtl::Currency owed = declaration->Owed();
    return Answer({{"ybtye", AmountJson(owed).dump()}, {"spList", std::move(spList)}});
}

} // namespace

void AddJ147(TRouter& router) {
    router.Add(EChannel::Json, "J147", SettlementOf);
}

} // namespace bureau
