// Scripting of the simulated bureau for tests: answers that replace or change what a
// handler would say, and the order in which a batch finishes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "BureauJson.h"
#include "BureauTransport.h"

namespace bureau {

// What a scripted request gets. With answerFirst the handler answers and `change` edits
// that answer; otherwise `change` starts from an empty answer with result 0.
struct TAction {
    bool answerFirst = false;
    std::function<void(TReply&)> change;
};

namespace script {

// A failing send result with its last error; `text` stays readable as the answer.
TAction Fail(int32_t result, const std::string& errorText, const std::string& text = "");
// A business refusal: result 1, last error (1, message), a "FAIL" answer with the message.
TAction Refuse(const std::string& message, const std::string& errorCode = "");
// Answered (result 0) with only {"errorCode":code,"errorMessage":message}, e.g. 10042, 10043.
TAction ErrorCode(const std::string& code, const std::string& message);
// Answered with this text as it is: not JSON, empty, "null"...
TAction Raw(const std::string& text, int32_t result = 0);
// The handler's answer, changed as JSON (an answer that is not JSON stays as it is).
TAction Edit(std::function<void(Json&)> edit);
TAction DataNull();                           // "data": null
TAction DataText(const std::string& text);    // "data": "<text>", e.g. "null"
TAction DropMember(const std::string& key);   // the member leaves every object under "data"
TAction NumbersAsStrings();                   // every number under "data" becomes its text
TAction ReplyFiles(std::vector<TFile> files); // file exchange: answered with these files

} // namespace script

// Chooses the pending request (an index into the list) that finishes next.
using TOrder = std::function<size_t(const TPendingList& pending)>;

namespace order {
TOrder Fifo();
TOrder Lifo();
// By queueing number: the first listed that is still pending; then the earliest queued.
TOrder Sequence(std::vector<size_t> seqs);
} // namespace order

} // namespace bureau
