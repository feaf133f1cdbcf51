// J101: what became of an agreement payment (J100), by its serial number: paid, failed,
// undetermined ("ZTBM"), or still processing (error code 10042); an unknown serial number
// gets error code 10043.
#include "BureauHandlers.h"

namespace bureau {
namespace {

// Answered, but without a result: the envelope with the error code and no data.
TReply Unsettled(const std::string& errorCode, const std::string& message) {
    TReply reply;
    reply.text = DumpJson(Json{{"type", "FAIL"}, {"errorCode", errorCode}, {"errorMessage", message}});
    return reply;
}

const char* ResultCode(const std::string& state) {
    if (state == "paid") return "SUCCESS";
    if (state == "undetermined") return "ZTBM";
    return "FAIL";
}

TReply FeedbackOf(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto body = ReadObjectBody(request, rejection);
    if (!body) return rejection;
    TPayment* payment = ledger.FindPayment("J100", TextOf(*body, "yblsh"));
    if (!payment) return Unsettled("10043", "未找到该笔缴款请求");
    if (payment->pendingAsks > 0) {
        --payment->pendingAsks;
        ledger.Save(*payment);
        return Unsettled("10042", "扣款处理中，请稍后再试");
    }
    std::string data = R"([{"code":")";
    data.append(ResultCode(payment->state)).append(R"(","message":)");
    AppendJsonString(data, payment->message);
    data += "}]";
    return AnswerText(data);
}

} // namespace

void AddJ101(TRouter& router) {
    router.Add(EChannel::Json, "J101", FeedbackOf);
}

} // namespace bureau
