/*
 * Checks withholding payments against the ledger and records the accepted ones. AcceptPlainPayment
 * validates the agent, the agreement and the listed vouchers, then passes the declarations to
 * AcceptWithholdingPayment. That builds the payment from the ledger's debit plan, stores its
 * outcome and detail, and clears the debts when the plan says paid. Refusals return before any
 * debt is changed, so the checks must stay ahead of the changes.
 */
#include "BureauWithholding.h"

#include "BureauHandlers.h"
#include "rtl/StrUtils.h"

namespace bureau {
namespace {

// Turns a fraction into a percentage: "0.03" becomes 3. Empty or unreadable text counts as 0,
// because a throw here would break off a payment whose lines are already being cleared.
std::string Rate(const std::string& fraction) {
    double value = 0;
    try {
        value = fraction.empty() ? 0 : std::stod(fraction) * 100;
    } catch (...) {
        value = 0;
    }
    return rtl::FormatDecimal(value, 2);
}

std::string Money(rtl::Currency value) {
    return rtl::FormatMoney(value, 2);
}

const char* StandardMessage(const std::string& state) {
    if (state == "paid") return "扣款成功";
    if (state == "undetermined") return "银行扣款状态不明";
    return "扣款失败";
}

} // namespace

// Only an agreement in state "02" is returned; refusal is written on failure alone.
const TAgreement* DebitAgreement(TLedger& ledger, const std::string& djxh, const std::string& sfxyh,
                                 std::string& refusal) {
    const TAgreement* agreement = ledger.FindAgreement(djxh, sfxyh);
    if (!agreement)
        refusal = "未找到三方协议[" + sfxyh + "]";
    else if (agreement->sfxyztDm != "02")
        refusal = "三方协议[" + sfxyh + "]状态异常，无法扣款";
    else
        return agreement;
    return nullptr;
}

// The key has to be the kind the payment stored in sbxhs: wysbh for J026, sbxh for J144. A payment
// already marked "paid" still counts as open while pendingAsks is above 0.
bool HasOpenPayment(TLedger& ledger, const std::string& key) {
    for (const TPayment* p : ledger.PaymentsOf(key))
        if ((p->code == kPlainPayment || p->code == kCloudPayment) &&
            (p->pendingAsks > 0 || p->state == "processing" || p->state == "undetermined"))
            return true;
    return false;
}

TReply AcceptPlainPayment(const Json& body, const std::string& yblsh, TLedger& ledger) {
    const std::string djxh = TextOf(body, "zzdjxh");
    const TWithholdingAgent* agent = ledger.FindAgent(djxh);
    if (!agent) return Refusal("未找到登记序号[" + djxh + "]对应的扣缴义务人");
    if (TextOf(body, "nsrsbh") != agent->nsrsbh) return Refusal("纳税人识别号与登记序号不一致");
    if (TextOf(body, "lrrDm") != "99999999999") return Refusal("录入人代码不正确");
    std::string refusal;
    const TAgreement* agreement = DebitAgreement(ledger, djxh, TextOf(body, "sfxyh"), refusal);
    if (!agreement) return Refusal(refusal);
    if (TextOf(body, "zgswjgDm") != agreement->skssswjgDm) return Refusal("主管税务机关与三方协议不一致");
    auto grid = body.find("yzpzxhGridlb");
    if (grid == body.end() || !grid->is_array() || grid->empty())
        return Refusal("请求参数yzpzxhGridlb不能为空");
    // Vouchers are all checked before the payment is made, so one bad row refuses the whole
    // request.
    std::vector<TDeclaration*> declarations;
    for (const auto& row : *grid) {
        const std::string yzpzxh = TextOf(row, "yzpzxh");
        TDeclaration* d = ledger.FindDeclarationByYzpzxh(djxh, yzpzxh);
        if (!d) return Refusal("未找到应征凭证[" + yzpzxh + "]");
        if (d->Owed() <= rtl::Currency()) return Refusal("应征凭证[" + yzpzxh + "]已缴款，无需重复缴款");
        if (HasOpenPayment(ledger, d->wysbh))
            return Refusal("应征凭证[" + yzpzxh + "]有一笔缴款尚未确定结果，请先获取缴款反馈");
        declarations.push_back(d);
    }
    return AcceptWithholdingPayment(ledger, kPlainPayment, yblsh, djxh, declarations, agreement->sfxyh);
}

TReply AcceptWithholdingPayment(TLedger& ledger, const std::string& code, const std::string& yblsh,
                                const std::string& owner, const std::vector<TDeclaration*>& declarations,
                                const std::string& sfxyh) {
    if (yblsh.empty()) return Refusal("缴款流水号不能为空");
    // Serial numbers are looked up per payment code; a resend is refused and not debited again.
    if (ledger.FindPayment(code, yblsh)) return Refusal("缴款流水号[" + yblsh + "]已使用，请勿重复提交");
    const bool cloud = code == kCloudPayment;
    TPayment payment;
    for (TDeclaration* d : declarations)
        payment.sbxhs.push_back(cloud ? d->sbxh : d->wysbh);
    // The plan is looked up by serial number and declaration keys, so the keys are collected
    // first.
    const TDebitPlan& plan = ledger.DebitPlanFor(yblsh, payment.sbxhs);
    payment.code = code;
    payment.yblsh = yblsh;
    payment.owner = owner;
    payment.sfxyh = sfxyh;
    payment.state = plan.state;
    // The plan's own message wins; the standard text only fills a gap.
    payment.message = plan.message.empty() ? StandardMessage(plan.state) : plan.message;
    payment.pendingAsks = plan.pendingAsks;
    const bool paid = plan.state == "paid";
    Json detail = Json::array();
    for (TDeclaration* d : declarations) {
        // One ticket per declaration, drawn only when paid; the payment joins them with commas.
        const std::string ticket = paid ? ledger.NewTicketNumber() : std::string();
        Json lines = Json::array();
        rtl::Currency owed;
        for (TLevyLine& line : d->lines) {
            lines.push_back({{"yzpzmxxh", line.ybtskxh},
                             {"yzpzxh", d->yzpzxh},
                             {"ybtse", Money(line.ybtye)},
                             {"skgkDm", line.skssswjgDm},
                             {"zsswjgDm", line.zgswjgDm},
                             {"zspmDm", line.zspmDm},
                             {"zspmMc", line.zspmMc},
                             {"sl", Rate(line.sl)},
                             {"skssqq", line.skssqq},
                             {"skssqz", line.skssqz}});
            // Summed before the line is cleared: with ybtye 100.00 and znj 5.00, ybtse reads
            // 100.00, sjse 105.00, and a paid line then holds 0 in both.
            owed += line.ybtye + line.znj;
            if (paid) line.ybtye = line.znj = rtl::Currency();
        }
        payment.amount += owed;
        if (paid) payment.dzsphm += (payment.dzsphm.empty() ? "" : ",") + ticket;
        detail.push_back({{"key", cloud ? d->sbxh : d->wysbh},
                          {"dzsphm", ticket},
                          {"sjse", Money(owed)},
                          {"szmxLb", lines}});
    }
    if (paid) payment.jkrq = BureauToday();
    payment.detail = DumpJson(detail);
    ledger.payments.push_back(std::move(payment));
    // The local payment was moved from, so the copy in the ledger is the one to save.
    ledger.Save(ledger.payments.back());
    for (TDeclaration* d : declarations)
        ledger.Save(*d);
    return Answer(Json{{"yblsh", yblsh}});
}

} // namespace bureau
