// J140: a bank-side payment voucher for one declaration: one levy line of an investor, or every
// owed line a withholding agent names (nsrlx "1"). The voucher names what is owed and the
// deadline; an open voucher of the declaration is handed back again rather than a second one
// issued.
#include "BureauHandlers.h"

#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"

namespace bureau {
namespace {

// Serves both a new voucher and one handed back. The total comes from the voucher, the detail rows
// from the declaration's lines.
Json VoucherData(const TVoucher& voucher, const TDeclaration& declaration) {
    Json details = Json::array();
    for (const auto& line : declaration.lines) {
        // A withholding voucher (no line number of its own) covers every line it was asked for.
        if (!voucher.ybtskxh.empty() && line.ybtskxh != voucher.ybtskxh) continue;
        details.push_back({{"zsxmMc", line.zsxmMc.empty() ? "个人所得税" : line.zsxmMc},
                           {"zspmMc", line.zspmMc.empty() ? "经营所得" : line.zspmMc},
                           {"sjje", AmountJson(line.ybtye)}});
        // The surcharge gets a row of its own, so ybtye 100.00 with znj 5.00 gives two rows under
        // a total of 105.00.
        if (line.znj > rtl::Currency())
            details.push_back(
                {{"zsxmMc", "滞纳金"}, {"zspmMc", "个人所得税滞纳金"}, {"sjje", AmountJson(line.znj)}});
    }
    return {{"dzsphm", voucher.dzsphm},
            {"sjzje", rtl::FormatMoney(voucher.amount, 2)},
            {"spXjqx", voucher.spXjqx},
            {"sbxh", voucher.sbxh},
            {"spMxInfoDTOs", std::move(details)}};
}

// A withholding agent (nsrlx "1") asks one voucher for all owed levy lines of a declaration.
TReply IssueAgentVoucher(const Json& body, TLedger& ledger) {
    // For an agent the field nsrdah carries the registration number, which is what FindAgent is
    // given.
    const std::string djxh = TextOf(body, "nsrdah");
    if (!ledger.FindAgent(djxh)) return Refusal("未找到登记序号[" + djxh + "]对应的扣缴义务人");
    if (TextOf(body, "jyqdDm") != "13") return Refusal("交易渠道代码不正确");
    auto dtos = body.find("kpSkDTOs");
    if (dtos == body.end() || !dtos->is_array() || dtos->empty()) return Refusal("请求参数kpSkDTOs不能为空");
    // The first element fixes the declaration; the loop below refuses an element that names
    // another one.
    const std::string sbxh = TextOf((*dtos)[0], "sbxh");
    TDeclaration* declaration = ledger.FindDeclaration(djxh, sbxh);
    if (!declaration) return Refusal("未找到申报序号[" + sbxh + "]的欠税信息");
    rtl::Currency amount, znj;
    // Checks and sums in one pass; a single mismatch refuses the request before a ticket number is
    // drawn.
    for (const Json& dto : *dtos) {
        TLevyLine* line = FindLine(declaration, TextOf(dto, "ybtskxh"));
        if (TextOf(dto, "sbxh") != sbxh || !line) return Refusal("未找到申报序号[" + sbxh + "]的欠税信息");
        if (AmountOf(dto, "sjje") != line->ybtye || AmountOf(dto, "znj") != line->znj ||
            TextOf(dto, "version") != line->version)
            return Refusal("缴款金额与欠税金额不一致，请重新获取欠税信息");
        amount += line->ybtye + line->znj;
        znj += line->znj;
    }
    if (declaration->Owed() <= rtl::Currency())
        return Refusal("申报序号[" + sbxh + "]已缴款，无需开具缴款凭证");
    // Comes after the amount checks, so a request with stale figures is refused even when an open
    // voucher exists. Voided and paid vouchers are passed over: once J015 has voided the number,
    // the next request gets a new one.
    for (const auto& v : ledger.vouchers)
        if (v.owner == djxh && v.sbxh == sbxh && !v.voided && !v.paid)
            return Answer(VoucherData(v, *declaration));
    TVoucher voucher;
    voucher.dzsphm = ledger.NewTicketNumber();
    voucher.owner = djxh;
    voucher.sbxh = sbxh;
    // The 6060 handler looks for an open voucher by owner and wysbh, so this value lets it find
    // the one issued here. ybtskxh stays empty, which makes VoucherData list the declaration's
    // lines without filtering.
    voucher.wysbh = declaration->wysbh;
    voucher.amount = amount;
    voucher.znj = znj;
    // Fifteen days from today: a voucher issued on 2024-03-20 carries 2024-04-04.
    voucher.spXjqx = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date() + 15);
    ledger.vouchers.push_back(voucher);
    ledger.Save(ledger.vouchers.back());
    return Answer(VoucherData(voucher, *declaration));
}

// Only nsrlx "1" takes the agent path; another value, or none, is treated as an investor's request
// for exactly one line.
TReply IssueVoucher(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto body = ReadObjectBody(request, rejection);
    if (!body) return rejection;
    if (TextOf(*body, "nsrlx") == "1") return IssueAgentVoucher(*body, ledger);
    const std::string nsrdah = TextOf(*body, "nsrdah");
    if (!ledger.FindInvestor(nsrdah)) return Refusal("未找到纳税人档案号[" + nsrdah + "]对应的投资者");
    if (TextOf(*body, "jyqdDm") != "13") return Refusal("交易渠道代码不正确");
    auto dtos = body->find("kpSkDTOs");
    if (dtos == body->end() || !dtos->is_array() || dtos->size() != 1)
        return Refusal("请求参数kpSkDTOs须有一个元素");
    const Json& dto = (*dtos)[0];
    const std::string sbxh = TextOf(dto, "sbxh");
    TDeclaration* declaration = ledger.FindDeclaration(nsrdah, sbxh);
    TLevyLine* line = FindLine(declaration, TextOf(dto, "ybtskxh"));
    if (!line) return Refusal("未找到申报序号[" + sbxh + "]的欠税信息");
    // Tests the declaration as a whole, not just the line named.
    if (declaration->Owed() <= rtl::Currency())
        return Refusal("申报序号[" + sbxh + "]已缴款，无需开具缴款凭证");
    // The amounts travel as text in this request.
    if (AmountOf(dto, "sjje") != line->ybtye || AmountOf(dto, "znj") != line->znj ||
        TextOf(dto, "version") != line->version)
        return Refusal("缴款金额与欠税金额不一致，请重新获取欠税信息");

    // The match is by declaration, not by line: an open voucher for another line of it is handed
    // back with that line's details. While such a voucher is open, J128 refuses a card order for
    // the declaration.
    for (const auto& v : ledger.vouchers)
        if (v.owner == nsrdah && v.sbxh == sbxh && !v.voided && !v.paid)
            return Answer(VoucherData(v, *declaration));
    TVoucher voucher;
    voucher.dzsphm = ledger.NewTicketNumber();
    voucher.owner = nsrdah;
    voucher.sbxh = sbxh;
    // Ties the voucher to one line; VoucherData then leaves the declaration's other lines out.
    voucher.ybtskxh = line->ybtskxh;
    voucher.amount = line->ybtye + line->znj;
    voucher.znj = line->znj;
    voucher.spXjqx = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date() + 15);
    ledger.vouchers.push_back(voucher);
    // Saves the element stored in the ledger; the local voucher is a copy, used only for the
    // answer.
    ledger.Save(ledger.vouchers.back());
    return Answer(VoucherData(voucher, *declaration));
}

} // namespace

void AddJ140(TRouter& router) {
    router.Add(EChannel::Json, "J140", IssueVoucher);
}

} // namespace bureau
