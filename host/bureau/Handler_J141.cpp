// J141: voids a bank-side payment voucher of the investor; a paid voucher cannot be voided.
// A voucher voided already is answered as voided again without a change, so that a host
// that died before storing the void can ask once more.
#include "BureauHandlers.h"

namespace bureau {
namespace {

TReply VoidVoucher(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto body = ReadObjectBody(request, rejection);
    if (!body) return rejection;
    const std::string nsrdah = TextOf(*body, "nsrdah");
    const std::string dzsphm = TextOf(*body, "dzsphm");
    for (auto& v : ledger.vouchers) {
        if (v.dzsphm != dzsphm || v.owner != nsrdah) continue;
        if (v.voided) return Answer(Json());
        if (v.paid) return Refusal("电子税票号码[" + dzsphm + "]已缴款，不可作废");
        v.voided = true;
        ledger.Save(v);
        return Answer(Json());
    }
    return Refusal("未找到电子税票号码[" + dzsphm + "]的缴款凭证");
}

} // namespace

void AddJ141(TRouter& router) {
    router.Add(EChannel::Json, "J141", VoidVoucher);
}

} // namespace bureau
