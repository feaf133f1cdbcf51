/*
 * Builds the scripted actions and finishing orders of the simulated bureau as small closures.
 * Actions either fill in a reply themselves or, through Edit, parse the handler's answer, change
 * it and write it back as JSON. The changes to "data" go through EditData and so through Edit, and
 * those that reach nested values walk them with ForEachUnder. The order functions turn the pending
 * list into the index of the request to finish next.
 */
#include "BureauScript.h"

#include <algorithm>

namespace bureau {
namespace script {
namespace {

// Visits a value before its children, so the visitor may replace it or erase members first; the
// walk then goes on over what is left.
void ForEachUnder(Json& value, const std::function<void(Json&)>& visit) {
    visit(value);
    if (value.is_structured())
        for (auto& child : value)
            ForEachUnder(child, visit);
}

TAction EditData(std::function<void(Json&)> edit) {
    return Edit([edit = std::move(edit)](Json& answer) {
        // An answer without a "data" member is left alone; operator[] would otherwise add one.
        if (answer.is_object() && answer.contains("data")) edit(answer["data"]);
    });
}

} // namespace

TAction Fail(int32_t result, const std::string& errorText, const std::string& text) {
    return {false, [=](TReply& reply) {
                reply.result = result;
                reply.error = {result, errorText};
                reply.text = text;
            }};
}

TAction Refuse(const std::string& message, const std::string& errorCode) {
    return {false, [=](TReply& reply) {
                reply.result = 1;
                reply.error = {1, message};
                reply.text =
                    DumpJson(Json{{"type", "FAIL"}, {"errorCode", errorCode}, {"errorMessage", message}});
            }};
}

TAction ErrorCode(const std::string& code, const std::string& message) {
    return {false, [=](TReply& reply) {
                reply.text = DumpJson(Json{{"errorCode", code}, {"errorMessage", message}});
            }};
}

TAction Raw(const std::string& text, int32_t result) {
    return {false, [=](TReply& reply) {
                reply.result = result;
                if (result != 0) reply.error = {result, "税务局返回异常"};
                reply.text = text;
            }};
}

TAction Edit(std::function<void(Json&)> edit) {
    return {true, [edit = std::move(edit)](TReply& reply) {
                auto answer = ParseJson(reply.text);
                if (!answer) return;
                edit(*answer);
                reply.text = DumpJson(*answer);
            }};
}

TAction DataNull() {
    return EditData([](Json& data) { data = nullptr; });
}

TAction DataText(const std::string& text) {
    return EditData([text](Json& data) { data = text; });
}

TAction DropMember(const std::string& key) {
    return EditData([key](Json& data) {
        ForEachUnder(data, [&](Json& v) {
            if (v.is_object()) v.erase(key);
        });
    });
}

TAction NumbersAsStrings() {
    return EditData([](Json& data) {
        ForEachUnder(data, [](Json& v) {
            if (v.is_number()) v = v.dump();
        });
    });
}

TAction ReplyFiles(std::vector<TFile> files) {
    // Copied, not moved, into the reply, so the same action can answer more than once.
    return {false, [files = std::move(files)](TReply& reply) { reply.files = files; }};
}

} // namespace script

namespace order {

TOrder Fifo() {
    return [](const TPendingList&) { return size_t{0}; };
}

TOrder Lifo() {
    return [](const TPendingList& pending) { return pending.size() - 1; };
}

// Matches on seq because indexes shift as requests finish. With {2, 0} and requests 0, 1, 2
// pending, it picks index 2, then index 0, then falls back to index 0 for request 1.
TOrder Sequence(std::vector<size_t> seqs) {
    return [seqs = std::move(seqs)](const TPendingList& pending) {
        for (size_t seq : seqs)
            for (size_t i = 0; i < pending.size(); ++i)
                if (pending[i].seq == seq) return i;
        return size_t{0};
    };
}

} // namespace order
} // namespace bureau
