// J023: the result of a plain asynchronous payment (J026 / J053) by its serial number: one
// kkfkLb element per declaration with its levy lines; 10042 while the bank still works on it
// (or its result is undetermined), 10043 for a serial number the bureau never received.
#include "BureauWithholding.h"

namespace bureau {

// Answered, but without a result: the envelope with the error code and no data.
TReply Unsettled(const std::string& errorCode, const std::string& message) {
    TReply reply;
    reply.text = DumpJson(Json{{"type", "FAIL"}, {"errorCode", errorCode}, {"errorMessage", message}});
    return reply;
}

// The payment a feedback asks for; nil with the answer to give instead.
TPayment* SettledPayment(const TExchange& request, TLedger& ledger, const char* code, TReply& instead) {
    auto body = ReadObjectBody(request, instead);
    if (!body) return nullptr;
    TPayment* payment = ledger.FindPayment(code, TextOf(*body, "yblsh"));
    if (!payment || payment->owner != TextOf(*body, "nsrdah")) {
        instead = Unsettled("10043", "未找到该笔缴款请求");
        return nullptr;
    }
    if (payment->pendingAsks > 0) {
        --payment->pendingAsks;
        ledger.Save(*payment);
        instead = Unsettled("10042", "扣款处理中，请稍后再试");
        return nullptr;
    }
    return payment;
}

namespace {

TReply PlainFeedback(const TExchange& request, TLedger& ledger) {
    TReply instead;
    TPayment* payment = SettledPayment(request, ledger, kPlainPayment, instead);
    if (!payment) return instead;
    if (payment->state == "undetermined") return Unsettled("10042", payment->message);
    const bool paid = payment->state == "paid";
    Json list = Json::array();
    for (const auto& d : ParseJson(payment->detail).value_or(Json::array()))
        list.push_back({{"dzsphm", paid ? d.value("dzsphm", "") : ""},
                        {"kkfhdm", paid ? "000" : "002"},
                        {"kkfhmc", payment->message},
                        {"sjse", paid ? d.value("sjse", "0.00") : "0.00"},
                        {"szmxLb", d.value("szmxLb", Json::array())}});
    return Answer(Json{{"kkfkLb", list}});
}

} // namespace

void AddJ023(TRouter& router) {
    router.Add(EChannel::Json, "J023", PlainFeedback);
}

} // namespace bureau
