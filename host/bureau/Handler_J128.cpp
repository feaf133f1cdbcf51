// J128: a card-network payment order for one declaration. The bureau refuses a declaration
// that owes nothing, one with an open bank-side voucher, and one whose card page is locked;
// otherwise it opens an order (or hands back the open one) whose content the payment page
// takes. A later result query (J147) settles the order.
#include "BureauHandlers.h"

namespace bureau {
namespace {

TReply OpenCardOrder(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto body = ReadObjectBody(request, rejection);
    if (!body) return rejection;
    const std::string nsrdah = TextOf(*body, "nsrdah");
    if (!ledger.FindInvestor(nsrdah))
        return Refusal("未找到纳税人档案号[" + nsrdah + "]对应的投资者", "LW_WBJR_KP_NSR");
    if (TextOf(*body, "jyqdDm") != "13") return Refusal("交易渠道代码不正确", "LW_WBJR_KP_JYQD");
    auto dtos = body->find("kpSkDTOs");
    if (dtos == body->end() || !dtos->is_array() || dtos->size() != 1)
        return Refusal("请求参数kpSkDTOs须有一个元素", "LW_WBJR_KP_PARAM");
    const Json& dto = (*dtos)[0];
    const std::string sbxh = TextOf(dto, "sbxh");
    TDeclaration* declaration = ledger.FindDeclaration(nsrdah, sbxh);
    TLevyLine* line = FindLine(declaration, TextOf(dto, "ybtskxh"));
    if (!line) return Refusal("未找到申报序号[" + sbxh + "]的欠税信息", "LW_WBJR_KP_NOT_FOUND");
    if (declaration->Owed() <= rtl::Currency()) return Refusal("该笔记录已缴款成功", "LW_WBJR_KP_PAYED");
    for (const auto& v : ledger.vouchers)
        if (v.owner == nsrdah && v.sbxh == sbxh && !v.voided && !v.paid)
            return Refusal("该笔申报已打印银行端缴款凭证", "LW_WBJR_KP_EXISTS_SP");
    for (const auto& locked : ledger.cardLocked)
        if (locked == sbxh) return Refusal("银联端已锁定", "LW_WBJR_KP_UNION_PAY_LOCKED");
    if (AmountOf(dto, "sjje") != line->ybtye || AmountOf(dto, "znj") != line->znj ||
        TextOf(dto, "version") != line->version)
        return Refusal("缴款金额与欠税金额不一致，请重新获取欠税信息", "LW_WBJR_KP_AMOUNT");

    for (const auto& order : ledger.cardOrders)
        if (order.owner == nsrdah && order.sbxh == sbxh && order.state == "open")
            return Answer(Json(order.orderNo));
    TCardOrder order;
    order.orderNo = "YL" + ledger.NewTicketNumber();
    order.owner = nsrdah;
    order.sbxh = sbxh;
    order.amount = line->ybtye + line->znj;
    order.znj = line->znj;
    ledger.cardOrders.push_back(order);
    ledger.Save(ledger.cardOrders.back());
    return Answer(Json(order.orderNo));
}

} // namespace

void AddJ128(TRouter& router) {
    router.Add(EChannel::Json, "J128", OpenCardOrder);
}

} // namespace bureau
