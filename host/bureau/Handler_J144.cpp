// J144: the asynchronous debit of cloud withholding declarations by tripartite agreement, one
// kpSkDTOs element per owed levy line; J145 reports how it turned out.
#include "BureauWithholding.h"

namespace bureau {
namespace {

TReply PayCloud(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto body = ReadObjectBody(request, rejection);
    if (!body) return rejection;
    const std::string djxh = TextOf(*body, "nsrdah");
    if (TextOf(*body, "nsrlx") != "1" || !ledger.FindAgent(djxh))
        return Refusal("未找到登记序号[" + djxh + "]对应的扣缴义务人");
    if (TextOf(*body, "jyqdDm") != "13") return Refusal("交易渠道代码不正确");
    auto dto = body->find("sfxyInfoDTO");
    if (dto == body->end() || !dto->is_object()) return Refusal("请求参数sfxyInfoDTO不是对象");
    std::string refusal;
    // DebitAgreement answers null when the agreement cannot be used and puts the message for the
    // caller into refusal.
    const TAgreement* agreement =
        DebitAgreement(ledger, TextOf(*dto, "djxh"), TextOf(*dto, "sfxyh"), refusal);
    if (!agreement) return Refusal(refusal);
    auto dtos = body->find("kpSkDTOs");
    if (dtos == body->end() || !dtos->is_array() || dtos->empty()) return Refusal("请求参数kpSkDTOs不能为空");
    std::vector<TDeclaration*> declarations;
    // The loop only checks and collects. The first element that fails refuses the whole request
    // before AcceptWithholdingPayment is reached, so no part of a batch is accepted alone.
    for (const auto& e : *dtos) {
        const std::string sbxh = TextOf(e, "sbxh");
        TDeclaration* d = ledger.FindDeclaration(djxh, sbxh);
        // The declaration is not tested for null before this call, so FindLine has to cope with a
        // null d; the check below then covers both an unknown declaration and an unknown line.
        TLevyLine* line = FindLine(d, TextOf(e, "ybtskxh"));
        if (!line) return Refusal("未找到申报序号[" + sbxh + "]的欠税信息");
        if (line->ybtye + line->znj <= rtl::Currency())
            return Refusal("申报序号[" + sbxh + "]已缴款，无需重复缴款");
        // The payer must have seen the line as it stands now. If J142 gave out znj 1.00 and the
        // ledger now has 1.50, the request is refused and the arrears must be fetched again.
        if (TextOf(e, "version") != line->version) return Refusal("欠税信息已变更，请重新获取欠税信息");
        if (AmountOf(e, "sjje") != line->ybtye || AmountOf(e, "znj") != line->znj)
            return Refusal("缴款金额与欠税金额不一致，请重新获取欠税信息");
        if (HasOpenPayment(ledger, sbxh)) return Refusal("申报序号[" + sbxh + "]有一笔缴款尚未确定结果");
        // Consecutive elements of one declaration add it once: lines of A, A, B give the list A,
        // B.
        if (declarations.empty() || declarations.back() != d) declarations.push_back(d);
    }
    return AcceptWithholdingPayment(ledger, kCloudPayment, TextOf(*body, "yblsh"), djxh, declarations,
                                    agreement->sfxyh);
}

} // namespace

void AddJ144(TRouter& router) {
    router.Add(EChannel::Json, "J144", PayCloud);
}

} // namespace bureau
