// From request code or business code to the handler that answers it, and the answer
// shapes the handlers share.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "BureauJson.h"
#include "BureauLedger.h"
#include "BureauTransport.h"

namespace bureau {

using THandler = std::function<TReply(const TExchange&, TLedger&)>;

// Gateway codes of the simulated bureau.
inline constexpr int32_t kRefused = 1;     // answered with a business refusal
inline constexpr int32_t kRejected = 9002; // the gateway would not take the request

class TRouter {
public:
    void Add(EChannel channel, std::string code, THandler handler);
    bool Has(EChannel channel, const std::string& code) const;
    // An unknown code is rejected with a text that names it.
    TReply Route(const TExchange& request, TLedger& ledger) const;

private:
    std::map<std::pair<EChannel, std::string>, THandler> routes_;
};

// {"type":"SUCCESS","errorCode":"","errorMessage":"","data":data}, result 0.
TReply Answer(Json data);
// The same with `data` already in its compact JSON text (no value tree for a small answer).
TReply AnswerText(std::string_view data);
// A text as a JSON string, appended in the form DumpJson gives it.
void AppendJsonString(std::string& out, const std::string& text);
// {"type":"FAIL","errorCode":code,"errorMessage":message}, result 1, last error (1, message).
TReply Refusal(const std::string& message, const std::string& errorCode = "");
// No answer text; the gateway's failure with the text as the last error.
TReply Rejected(const std::string& text);

// The request body as a JSON object, or nullopt with `rejection` filled.
std::optional<Json> ReadObjectBody(const TExchange& request, TReply& rejection);

} // namespace bureau
