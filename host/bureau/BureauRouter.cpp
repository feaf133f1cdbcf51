#include "BureauRouter.h"

namespace bureau {

void TRouter::Add(EChannel channel, std::string code, THandler handler) {
    // Adding the same channel and code again replaces the earlier handler.
    routes_[{channel, std::move(code)}] = std::move(handler);
}

bool TRouter::Has(EChannel channel, const std::string& code) const {
    return routes_.count({channel, code}) != 0;
}

TReply TRouter::Route(const TExchange& request, TLedger& ledger) const {
    auto it = routes_.find({request.channel, request.code});
    if (it == routes_.end()) {
        // The text calls the code by the name its channel uses for it.
        const char* what = request.channel == EChannel::Json ? "请求编码" : "业务编码";
        return Rejected(std::string("税务局不支持的") + what + "[" + request.code + "]");
    }
    return it->second(request, ledger);
}

TReply Answer(Json data) {
    TReply reply;
    reply.text = DumpJson(
        Json{{"type", "SUCCESS"}, {"errorCode", ""}, {"errorMessage", ""}, {"data", std::move(data)}});
    return reply;
}

TReply AnswerText(std::string_view data) {
    // Members in the order of the value tree's dump (by name).
    static constexpr std::string_view head = R"({"data":)";
    static constexpr std::string_view tail = R"(,"errorCode":"","errorMessage":"","type":"SUCCESS"})";
    TReply reply;
    reply.text.reserve(head.size() + data.size() + tail.size());
    reply.text.append(head).append(data).append(tail);
    return reply;
}

void AppendJsonString(std::string& out, const std::string& text) {
    for (char c : text) {
        // Anything but plain printable ASCII is left to the dump's escaping and replacement.
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            out += DumpJson(Json(text));
            return;
        }
    }
    out.append(1, '"').append(text).append(1, '"');
}

// The message goes into both the gateway error and the answer text, unlike Rejected, which leaves
// the text unset.
TReply Refusal(const std::string& message, const std::string& errorCode) {
    TReply reply;
    reply.result = kRefused;
    reply.error = {kRefused, message};
    reply.text = DumpJson(Json{{"type", "FAIL"}, {"errorCode", errorCode}, {"errorMessage", message}});
    return reply;
}

TReply Rejected(const std::string& text) {
    TReply reply;
    reply.result = kRejected;
    reply.error = {kRejected, text};
    return reply;
}

// On success the rejection is left untouched, so callers test the returned optional. Valid JSON
// that is not an object, such as an array, is rejected too.
std::optional<Json> ReadObjectBody(const TExchange& request, TReply& rejection) {
    auto body = ParseJson(request.body);
    if (body && body->is_object()) return body;
    rejection = Rejected("请求报文格式错误，不是JSON对象");
    return std::nullopt;
}

} // namespace bureau
