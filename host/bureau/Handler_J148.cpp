// J148: the tax-payment certificate of a paid e-ticket of the investor, as PNG images in
// Base64 (drawn once and kept in the ledger, so a second ask gets the same picture).
#include "BureauHandlers.h"
#include "BureauQrCode.h"
#include "paint/Paint.h"
#include "rtl/Format.h"

namespace bureau {
namespace {

std::string CertificateImage(const TLedger& ledger, const TPayment& payment) {
    // The investor may be missing from the ledger; the name and document rows then stay empty and
    // the certificate is still drawn.
    const TInvestor* investor = ledger.FindInvestor(payment.owner);
    paint::TSheet sheet;
    sheet.title = "中华人民共和国税收完税证明";
    sheet.rows = {{"证明编号", "WSZM" + payment.dzsphm},
                  {"电子税票号码", payment.dzsphm},
                  {"纳税人名称", investor ? investor->xm : ""},
                  {"证件号码", investor ? investor->zjhm : ""},
                  {"缴款日期", payment.jkrq},
                  {"实缴金额", rtl::FormatMoney(payment.amount, 2)}};
    // The footer names only the first declaration of the payment, or none when sbxhs is empty.
    sheet.footer = "申报序号：" + (payment.sbxhs.empty() ? std::string() : payment.sbxhs[0]);
    const std::string png = paint::SheetPng(sheet, 640);
    return Base64(png);
}

TReply CertificateOf(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto body = ReadObjectBody(request, rejection);
    if (!body) return rejection;
    const std::string nsrdah = TextOf(*body, "nsrdah");
    const std::string dzsphm = TextOf(*body, "dzsphm");
    // The comparison is exact, so "PNG" is refused as well.
    if (TextOf(*body, "suffix") != "png") return Refusal("仅支持png格式的完税证明");
    const TPayment* paid = nullptr;
    for (const auto& p : ledger.payments)
        if (p.dzsphm == dzsphm && p.owner == nsrdah && p.state == "paid") paid = &p;
    // An empty number is refused even if a paid payment with an empty dzsphm matched in the loop
    // above.
    if (!paid || dzsphm.empty()) return Refusal("未找到电子税票号码[" + dzsphm + "]对应的已缴税款");
    // Certificates are looked up by ticket number alone. That the ticket belongs to the asking
    // investor was settled by the payment search, so that search has to stay first.
    const TCertificate* kept = nullptr;
    for (const auto& c : ledger.certificates)
        if (c.dzsphm == dzsphm) kept = &c;
    if (!kept) {
        ledger.certificates.push_back({dzsphm, {CertificateImage(ledger, *paid)}});
        // The pointer is taken after push_back, so Save and the answer both use the stored entry.
        kept = &ledger.certificates.back();
        ledger.Save(*kept);
    }
    return Answer({{"mxList", Json::array({{{"imgBase64List", kept->imgBase64List}}})}});
}

} // namespace

void AddJ148(TRouter& router) {
    router.Add(EChannel::Json, "J148", CertificateOf);
}

} // namespace bureau
