// 6044: the synchronous debit of withholding declarations by tripartite agreement over the
// file exchange. The package holds "kkqq.xml" (agent, levy vouchers, agreement); the bank
// debits each owed levy line while the account's balance covers it, and the answer is
// "SB_HEAD.xml" with the debit feedback file, one voucher element per levy line.
#include <string>
#include <vector>

#include "BureauHandlers.h"
#include "rtl/StrUtils.h"
#include "xml/Document.h"
#include "xml/Writer.h"
#include "zip/Archive.h"

namespace bureau {
namespace {

constexpr char kFeedbackFile[] = "kkfk.xml";

// What DebitVoucher works from. Once ReadRequest succeeds, djxh, sfxyh and each voucher number are
// non-empty, and there is at least one voucher.
struct TDebitRequest {
    std::string djxh, sfxyh, zgswjgDm;
    std::vector<std::string> yzpzxhs;
};

// The request file of the first package, read; an empty text, or why the request is refused.
std::string ReadRequest(const TExchange& request, TDebitRequest& out) {
    if (request.packages.empty()) return "扣款请求缺少请求文件包";
    std::vector<qorzip::TEntry> entries;
    std::string error;
    if (!qorzip::Unpack(request.packages.front().archive, entries, error))
        return "扣款请求文件包无法解压：" + error;
    // Points into entries, which has to stay alive and unchanged while it is used. The name
    // matches in any letter case, and the last match wins.
    const qorzip::TEntry* kkqq = nullptr;
    for (const auto& e : entries)
        if (rtl::SameText(e.name, "kkqq.xml")) kkqq = &e;
    if (!kkqq) return "扣款请求文件包中没有kkqq.xml";
    xml::Document doc = xml::Document::Parse(kkqq->bytes);
    if (!doc.HasRoot() || doc.Root().Name() != "kkqq") return "扣款请求文件格式错误";
    const xml::Node root = doc.Root();
    out.djxh = root.Child("djxh").Text();
    out.sfxyh = root.Child("sfxyh").Text();
    out.zgswjgDm = root.Child("zgswjgDm").Text();
    for (const xml::Node& row : root.Child("yzpzxhGrid").Children())
        out.yzpzxhs.push_back(row.Child("yzpzxh").Text());
    if (out.djxh.empty() || out.sfxyh.empty() || out.yzpzxhs.empty()) return "扣款请求文件格式错误";
    // Checked before any debit starts, so one blank voucher number refuses the whole request while
    // the ledger is still untouched.
    for (const auto& y : out.yzpzxhs)
        if (y.empty()) return "扣款请求文件格式错误";
    return "";
}

std::string Money(rtl::Currency value) {
    return rtl::FormatMoney(value, 2);
}

// The rate of a ledger line (a fraction) as the percentage the feedback carries.
std::string Percent(const std::string& fraction) {
    double value = 0;
    try {
        value = fraction.empty() ? 0 : std::stod(fraction) * 100;
    } catch (...) {
        value = 0;
    }
    return rtl::FormatDecimal(value, 2);
}

// Without a line the detail holds just the voucher number, which is how refusals not tied to a
// levy line are reported.
void AddDetail(xml::Element& voucher, const std::string& yzpzxh, const TLevyLine* line, rtl::Currency owed) {
    xml::Element& detail = voucher.AddChild("szmxGrid").AddChild("szmxGridlb");
    if (!line) {
        detail.AddTextChild("yzpzxh", yzpzxh);
        return;
    }
    detail.AddTextChild("yzpzmxxh", line->ybtskxh)
        .AddTextChild("yzpzxh", yzpzxh)
        .AddTextChild("ybtse", Money(owed))
        .AddTextChild("skgkDm", line->skssswjgDm)
        .AddTextChild("zsswjgDm", line->zgswjgDm)
        .AddTextChild("zspmDm", line->zspmDm)
        .AddTextChild("zspmMc", line->zspmMc)
        .AddTextChild("sl", Percent(line->sl))
        .AddTextChild("skssqq", line->skssqq)
        .AddTextChild("skssqz", line->skssqz);
}

// Adds a new element on each call, so a voucher with three owed lines appears three times. The
// returned reference lets the caller hang the detail under it.
xml::Element& AddVoucher(xml::Element& grid, const std::string& yzpzxh, const std::string& dzsphm,
                         const std::string& code, const std::string& text, rtl::Currency amount) {
    xml::Element& voucher = grid.AddChild("yzxxGridlb");
    voucher.AddTextChild("yzpzxh", yzpzxh)
        .AddTextChild("dzsphm", dzsphm)
        .AddTextChild("kkfhDm", code)
        .AddTextChild("kkfhmc", text)
        .AddTextChild("sjse", Money(amount));
    return voucher;
}

constexpr char kGrid[] = "yzxxGrid";

// What the writer makes of the children of `parent`, appended to `out`: its bytes without the
// declaration and without the parent's own tags.
void AppendChildrenBytes(std::string& out, const xml::Element& parent) {
    const std::string bytes = xml::ToBytes(parent);
    const std::string open = "<" + parent.Name() + ">", close = "</" + parent.Name() + ">";
    const size_t start = bytes.find(open, bytes.find("?>") + 2);
    if (start == std::string::npos) return; // no children: written "<name/>"
    out.append(bytes, start + open.size(), bytes.size() - start - open.size() - close.size());
}

// Debits one levy voucher: every owed line that the balance still covers.
void DebitVoucher(TLedger& ledger, const TDebitRequest& req, const TAgreement* agreement,
                  const std::string& yzpzxh, xml::Element& grid) {
    TDeclaration* declaration = ledger.FindDeclarationByYzpzxh(req.djxh, yzpzxh);
    // This refusal and the next become "002" entries in the feedback instead of rejecting the
    // request, so the voucher still gets an answer.
    if (!agreement || agreement->sfxyztDm != "02") {
        AddDetail(AddVoucher(grid, yzpzxh, "", "002", "三方协议不存在或未通过验证", {}), yzpzxh, nullptr, {});
        return;
    }
    if (!declaration) {
        AddDetail(AddVoucher(grid, yzpzxh, "", "002", "未找到应征凭证", {}), yzpzxh, nullptr, {});
        return;
    }
    TPayment payment;
    payment.code = "6044";
    payment.owner = req.djxh;
    // One entry per levy line debited (wysbh/line number): a line is never debited twice.
    payment.sfxyh = req.sfxyh;
    bool any = false;
    for (TLevyLine& line : declaration->lines) {
        const rtl::Currency owed = line.ybtye + line.znj;
        if (owed <= rtl::Currency()) continue;
        // Set before the balance check, so a voucher refused for lack of money is not also
        // reported as having nothing owed.
        any = true;
        // An account without a balance record has no limit here.
        TAccountBalance* balance = ledger.FindBalance(agreement->jkzh);
        // A line is debited whole or not at all, and later lines still get their turn. With a
        // balance of 100 and lines of 80, 50 and 20, 80 is debited, 50 is refused against the
        // remaining 20, then 20 is debited and 0 remains.
        if (balance && balance->balance < owed) {
            AddDetail(AddVoucher(grid, yzpzxh, "", "002", "账户余额不足", owed), yzpzxh, &line, owed);
            continue;
        }
        if (balance) {
            balance->balance -= owed;
            ledger.Save(*balance);
        }
        const std::string ticket = ledger.NewTicketNumber();
        AddDetail(AddVoucher(grid, yzpzxh, ticket, "000", "扣款成功", owed), yzpzxh, &line, owed);
        // With both amounts cleared the line owes nothing, so the same voucher listed again in the
        // request skips it.
        line.ybtye = {};
        line.znj = {};
        payment.amount += owed;
        payment.sbxhs.push_back(declaration->wysbh + "/" + line.ybtskxh);
        payment.dzsphm += (payment.dzsphm.empty() ? "" : ",") + ticket;
    }
    if (!any) {
        AddDetail(AddVoucher(grid, yzpzxh, "", "002", "该凭证无应缴税款", {}), yzpzxh, nullptr, {});
        return;
    }
    // No ticket means no line was debited: the declaration is unchanged and there is no payment to
    // record.
    if (payment.dzsphm.empty()) return;
    ledger.Save(*declaration);
    payment.state = "paid";
    payment.message = "扣款成功";
    // ReadRequest takes no serial number from the request, so the joined tickets fill that place.
    payment.yblsh = payment.dzsphm;
    ledger.payments.push_back(std::move(payment));
    ledger.Save(ledger.payments.back());
}

TReply Debit(const TExchange& request, TLedger& ledger) {
    TDebitRequest req;
    if (std::string refusal = ReadRequest(request, req); !refusal.empty()) return Rejected(refusal);
    const TAgreement* agreement = ledger.FindAgreement(req.djxh, req.sfxyh);

    // The feedback is written voucher by voucher into one text: a tree of the whole answer (tens
    // of thousands of levy lines) would be the largest block of memory of the exchange.
    xml::Element frame("taxML");
    frame.AddChild(kGrid);
    const std::string empty = xml::ToBytes(frame), emptyGrid = std::string("<") + kGrid + "/>";
    const size_t at = empty.find(emptyGrid);
    std::vector<qorzip::TEntry> entries{{"SB_HEAD.xml", HeadFile("6044", "处理成功")}, {kFeedbackFile, {}}};
    std::string& text = entries.back().bytes;
    text.assign(empty, 0, at).append("<").append(kGrid).append(">");
    for (const std::string& yzpzxh : req.yzpzxhs) {
        xml::Element grid(kGrid);
        DebitVoucher(ledger, req, agreement, yzpzxh, grid);
        AppendChildrenBytes(text, grid);
    }
    text.append("</").append(kGrid).append(">").append(empty, at + emptyGrid.size());

    TReply reply;
    reply.package = qorzip::Pack(entries);
    return reply;
}

} // namespace

void Add6044(TRouter& router) {
    router.Add(EChannel::File, "6044", Debit);
}

} // namespace bureau
