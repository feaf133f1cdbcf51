// 6060: the bank-side payment voucher of a plain withholding declaration over the file
// exchange. The package holds "SKCX.xml" (agent and declaration id); the answer is
// "SB_HEAD.xml" with the voucher file, one voucher row with its levy lines and QR code. A
// declaration that is unknown or owes nothing is answered without any file. An open voucher
// of the declaration is handed back again rather than a second one issued.
#include <string>
#include <vector>

#include "BureauHandlers.h"
#include "BureauQrCode.h"
#include "rtl/ChineseMoney.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/StrUtils.h"
#include "xml/Document.h"
#include "xml/Writer.h"
#include "zip/Archive.h"

namespace bureau {
namespace {

constexpr char kQueryFile[] = "SKCX.xml";
constexpr char kVoucherFile[] = "yhjkpz.xml";
constexpr char kBadQuery[] = "缴款凭证查询文件格式错误";

struct TVoucherQuery {
    std::string djxh, swjgdm, nsrsbh, wysbh;
};

// The query file of the first package, read; an empty text, or why the request is refused.
std::string ReadQuery(const TExchange& request, TVoucherQuery& out) {
    if (request.packages.empty()) return "缴款凭证查询缺少请求文件包";
    std::vector<qorzip::TEntry> entries;
    std::string error;
    if (!qorzip::Unpack(request.packages.front().archive, entries, error))
        return "缴款凭证查询文件包无法解压：" + error;
    const qorzip::TEntry* query = nullptr;
    for (const auto& e : entries)
        if (rtl::SameText(e.name, kQueryFile)) query = &e;
    if (!query) return std::string("缴款凭证查询文件包中没有") + kQueryFile;
    // The root carries a default namespace; its children have no prefix, so they are found
    // by their local names.
    xml::Document doc = xml::Document::Parse(query->bytes);
    if (!doc.HasRoot() || doc.Root().Name() != "taxML") return kBadQuery;
    const xml::Node root = doc.Root();
    out.djxh = root.Child("djxh").Text();
    out.swjgdm = root.Child("swjgdm").Text();
    out.nsrsbh = root.Child("nsrsbh").Text();
    out.wysbh = root.Child("wysbh").Text();
    if (out.djxh.empty() || out.wysbh.empty()) return kBadQuery;
    return "";
}

std::string Money(rtl::Currency value) {
    return rtl::FormatMoney(value, 2);
}

TVoucher& VoucherFor(TLedger& ledger, const TDeclaration& declaration) {
    if (TVoucher* open = ledger.FindOpenVoucherByWysbh(declaration.owner, declaration.wysbh)) return *open;
    TVoucher voucher;
    voucher.dzsphm = ledger.NewTicketNumber();
    voucher.owner = declaration.owner;
    voucher.wysbh = declaration.wysbh;
    voucher.amount = declaration.Owed();
    for (const auto& line : declaration.lines)
        voucher.znj += line.znj;
    voucher.spXjqx = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date() + 15);
    ledger.vouchers.push_back(voucher);
    ledger.Save(ledger.vouchers.back());
    return ledger.vouchers.back();
}

// The voucher file: one jkxxGridlb per voucher, its levy lines under szxxGrid.
std::string VoucherFile(const TVoucher& voucher, const TDeclaration& declaration) {
    xml::Element file("taxML");
    xml::Element& row = file.AddChild("jkxxGrid").AddChild("jkxxGridlb");
    row.AddTextChild("dzsphm", voucher.dzsphm)
        .AddTextChild("yjse", Money(voucher.amount))
        .AddTextChild("cnyjse", rtl::U8(rtl::MoneyToChinese(voucher.amount)))
        .AddTextChild("jkqx", voucher.spXjqx);
    const std::string qr =
        QrCodeBmp(voucher.dzsphm + "|" + Money(voucher.amount) + "|" + voucher.spXjqx + "|" + voucher.owner);
    if (!qr.empty()) row.AddTextChild("qrCode", Base64(qr));
    xml::Element& levies = row.AddChild("szxxGrid");
    rtl::Currency znj;
    for (const TLevyLine& line : declaration.lines) {
        znj += line.znj;
        if (line.ybtye <= rtl::Currency()) continue;
        levies.AddChild("szxxGridlb")
            .AddTextChild("zsxmMc", line.zsxmMc.empty() ? "个人所得税" : line.zsxmMc)
            .AddTextChild("zspmMc", line.zspmMc.empty() ? "工资薪金所得" : line.zspmMc)
            .AddTextChild("sjje", Money(line.ybtye));
    }
    if (znj > rtl::Currency())
        levies.AddChild("szxxGridlb")
            .AddTextChild("zsxmMc", "滞纳金")
            .AddTextChild("zspmMc", "个人所得税滞纳金")
            .AddTextChild("sjje", Money(znj));
    return xml::ToBytes(file);
}

TReply IssueVoucher(const TExchange& request, TLedger& ledger) {
    TVoucherQuery query;
    if (std::string refusal = ReadQuery(request, query); !refusal.empty()) return Rejected(refusal);
    const TWithholdingAgent* agent = ledger.FindAgent(query.djxh);
    if (!agent) return Rejected("未找到登记序号[" + query.djxh + "]对应的扣缴义务人");
    if (!agent->nsrsbh.empty() && query.nsrsbh != agent->nsrsbh)
        return Rejected("纳税人识别号[" + query.nsrsbh + "]与登记序号[" + query.djxh + "]不一致");
    // Voided, printed elsewhere or paid: the client is told so by an answer without files.
    const TDeclaration* declaration = ledger.FindDeclarationByWysbh(query.djxh, query.wysbh);
    if (!declaration || declaration->Owed() <= rtl::Currency()) return TReply{};

    const TVoucher& voucher = VoucherFor(ledger, *declaration);
    TReply reply;
    reply.package = qorzip::Pack(
        {{"SB_HEAD.xml", HeadFile("6060", "处理成功")}, {kVoucherFile, VoucherFile(voucher, *declaration)}});
    return reply;
}

} // namespace

void Add6060(TRouter& router) {
    router.Add(EChannel::File, "6060", IssueVoucher);
}

} // namespace bureau
