// J026: the asynchronous debit of plain withholding declarations by tripartite agreement. The
// bureau accepts it when agent, agreement and levy vouchers match its ledger; the debit then
// turns out as the ledger's plan says and J023 reports it.
#include "BureauWithholding.h"

namespace bureau {
namespace {

TReply PayPlain(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto body = ReadObjectBody(request, rejection);
    if (!body) return rejection;
    return AcceptPlainPayment(*body, TextOf(*body, "yblsh"), ledger);
}

} // namespace

void AddJ026(TRouter& router) {
    router.Add(EChannel::Json, "J026", PayPlain);
}

} // namespace bureau
