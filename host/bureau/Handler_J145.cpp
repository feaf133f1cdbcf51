// J145: the result of a cloud asynchronous payment (J144) by its serial number, one data
// element per declaration: code "SUCCESS", "ERROR" or "ZTBM" (undetermined).
#include "BureauWithholding.h"

namespace bureau {

TReply Unsettled(const std::string& errorCode, const std::string& message);
TPayment* SettledPayment(const TExchange& request, TLedger& ledger, const char* code, TReply& instead);

namespace {

const char* CloudCode(const std::string& state) {
    if (state == "paid") return "SUCCESS";
    if (state == "undetermined") return "ZTBM";
    return "ERROR";
}

TReply CloudFeedback(const TExchange& request, TLedger& ledger) {
    TReply instead;
    TPayment* payment = SettledPayment(request, ledger, kCloudPayment, instead);
    if (!payment) return instead;
    Json data = Json::array();
    for (const auto& d : ParseJson(payment->detail).value_or(Json::array()))
        data.push_back({{"code", CloudCode(payment->state)},
                        {"sbxhs", Json::array({d.value("key", "")})},
                        {"message", payment->message},
                        {"dzsphm", payment->state == "paid" ? d.value("dzsphm", "") : ""}});
    return Answer(data);
}

} // namespace

void AddJ145(TRouter& router) {
    router.Add(EChannel::Json, "J145", CloudFeedback);
}

} // namespace bureau
