// J100: payment of business-income arrears by tripartite agreement. The bureau takes the
// request only when the agreement, the declaration, the amounts and the arrears version all
// match what it holds; the debit then turns out as the ledger's plan says, and a paid
// declaration owes nothing from then on.
#include "BureauHandlers.h"

namespace bureau {
namespace {

// One owed line that a payment names, checked against the ledger.
struct TDebitLine {
    // Both pointers lead into records the ledger holds, so clearing amounts through line in
    // PayByAgreement changes the declaration that is saved afterwards.
    TDeclaration* declaration;
    TLevyLine* line;
};

// A failed debit does not block, so the same arrears can be tried again under a new serial number.
// Payments with another code are ignored.
bool BlocksNewPayment(const TPayment& p) {
    return p.code == "J100" && (p.pendingAsks > 0 || p.state == "undetermined");
}

// The owed line of one kpSkDTOs element; an empty text, or the refusal.
std::string CheckLine(const Json& dto, const TInvestor& investor, const TAgreement& agreement,
                      TLedger& ledger, TDebitLine& found) {
    std::string sbxh = TextOf(dto, "sbxh");
    std::string ybtskxh = TextOf(dto, "ybtskxh");
    found.declaration = ledger.FindDeclaration(investor.nsrdah, sbxh);
    // Stays null when the declaration or the line is unknown; one refusal covers both cases.
    found.line = nullptr;
    if (found.declaration)
        for (auto& line : found.declaration->lines)
            if (line.ybtskxh == ybtskxh) found.line = &line;
    if (!found.line) return "未找到申报序号[" + sbxh + "]的欠税信息";
    TLevyLine& line = *found.line;
    // The sum decides: a line with ybtye 0.00 and znj 5.00 is still owed and goes on to the later
    // checks.
    if (line.ybtye + line.znj <= rtl::Currency()) return "申报序号[" + sbxh + "]已缴款，无需重复缴款";
    // The search is by declaration, not by line, so an unsettled debit of one line holds up its
    // sister lines too.
    for (const TPayment* p : ledger.PaymentsOf(sbxh))
        if (BlocksNewPayment(*p)) return "申报序号[" + sbxh + "]有一笔缴款尚未确定结果，请先获取缴款反馈";
    if (TextOf(dto, "version") != line.version) return "欠税信息已变更，请重新获取欠税信息";
    std::string office = TextOf(dto, "skssswjgDm");
    if (office != agreement.skssswjgDm || office != line.skssswjgDm)
        return "三方协议的主管税务机关与税款所属税务机关不一致，无法扣款";
    // Both amounts must match exactly, each on its own. For a line of 100.00 with znj 5.00, a
    // request of 105.00 and 0.00 is refused although the total agrees.
    if (AmountOf(dto, "sjje") != line.ybtye || AmountOf(dto, "znj") != line.znj)
        return "缴款金额与欠税金额不一致，请重新获取欠税信息";
    return "";
}

// Fallback text for a plan without a message; a state other than the two named counts as failed.
const char* StandardMessage(const std::string& state) {
    if (state == "paid") return "扣款成功";
    if (state == "undetermined") return "银行扣款状态不明";
    return "扣款失败";
}

// The members a payment reads; the rest of the agreement it carries is not built.
bool ReadByPayment(std::string_view object, std::string_view member) {
    if (object.empty())
        return member == "yblsh" || member == "nsrdah" || member == "jyqdDm" || member == "sfxyInfoDTO" ||
               member == "kpSkDTOs";
    if (object == "/sfxyInfoDTO") return member == "sfxyh" || member == "djxh";
    if (object == "/kpSkDTOs[]")
        return member == "sbxh" || member == "ybtskxh" || member == "version" || member == "skssswjgDm" ||
               member == "sjje" || member == "znj";
    return true;
}

TReply PayByAgreement(const TExchange& request, TLedger& ledger) {
    auto body = ParseJsonKeeping(request.body, ReadByPayment);
    if (!body || !body->is_object()) {
        // The whole text is no object either: the refusal every request body gets.
        TReply rejection;
        ReadObjectBody(request, rejection);
        return rejection;
    }

    std::string yblsh = TextOf(*body, "yblsh");
    if (yblsh.empty()) return Refusal("缴款流水号不能为空");
    if (ledger.FindPayment("J100", yblsh)) return Refusal("缴款流水号[" + yblsh + "]已使用，请勿重复提交");
    std::string nsrdah = TextOf(*body, "nsrdah");
    const TInvestor* investor = ledger.FindInvestor(nsrdah);
    if (!investor) return Refusal("未找到纳税人档案号[" + nsrdah + "]对应的投资者");
    std::string channel = TextOf(*body, "jyqdDm");
    if (channel != "13") return Refusal("交易渠道代码[" + channel + "]不正确");

    auto dto = body->find("sfxyInfoDTO");
    if (dto == body->end() || !dto->is_object()) return Refusal("请求参数sfxyInfoDTO不是对象");
    std::string sfxyh = TextOf(*dto, "sfxyh");
    const TAgreement* agreement = nullptr;
    for (const TAgreement* a : ledger.AgreementsOf(investor->djxh))
        if (a->sfxyh == sfxyh && a->djxh == TextOf(*dto, "djxh")) agreement = a;
    if (!agreement) return Refusal("未找到三方协议[" + sfxyh + "]");
    if (agreement->sfxyztDm != "02") return Refusal("三方协议[" + sfxyh + "]状态异常，无法扣款");

    auto dtos = body->find("kpSkDTOs");
    if (dtos == body->end() || !dtos->is_array() || dtos->empty()) return Refusal("请求参数kpSkDTOs不能为空");
    std::vector<TDebitLine> lines;
    TPayment payment;
    for (const auto& element : *dtos) {
        TDebitLine line{};
        std::string refusal = CheckLine(element, *investor, *agreement, ledger, line);
        if (!refusal.empty()) return Refusal(refusal);
        lines.push_back(line);
        payment.sbxhs.push_back(line.declaration->sbxh);
        payment.amount += line.line->ybtye + line.line->znj;
        payment.znj += line.line->znj;
    }

    const TDebitPlan& plan = ledger.DebitPlanFor(yblsh, payment.sbxhs);
    payment.yblsh = yblsh;
    payment.code = "J100";
    payment.owner = nsrdah;
    payment.sfxyh = sfxyh;
    payment.state = plan.state;
    payment.message = plan.message.empty() ? StandardMessage(plan.state) : plan.message;
    payment.pendingAsks = plan.pendingAsks;
    if (payment.state == "paid") {
        payment.dzsphm = ledger.NewTicketNumber();
        payment.jkrq = BureauToday();
        for (auto& line : lines)
            line.line->ybtye = line.line->znj = rtl::Currency();
    }
    ledger.payments.push_back(std::move(payment));
    ledger.Save(ledger.payments.back());
    for (size_t i = 0; i < lines.size(); ++i)
        if (i == 0 || lines[i].declaration != lines[i - 1].declaration) ledger.Save(*lines[i].declaration);
    std::string data = R"({"yblsh":)";
    AppendJsonString(data, yblsh);
    data += '}';
    return AnswerText(data);
}

} // namespace

void AddJ100(TRouter& router) {
    router.Add(EChannel::Json, "J100", PayByAgreement);
}

} // namespace bureau
