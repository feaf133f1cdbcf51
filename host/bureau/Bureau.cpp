/*
 * Answers requests from a ledger through a router, and lets tests replace or alter those answers.
 * Exchange records a request, looks for a rule that fits and otherwise hands it to Answer, while
 * Admit and Pick steer batches and can each be armed to fail once. ClearScripts drops rules, order
 * and armed failures but leaves the ledger and the received requests alone.
 */
#include "Bureau.h"

#include <exception>

#include "BureauHandlers.h"

namespace bureau {

TBureau::TBureau(TLedger ledger) : ledger_(std::move(ledger)), order_(order::Fifo()) {
    AddDefaultRoutes(router_);
}

void TBureau::Script(const std::string& code, TAction action, int times) {
    ScriptIf(code, nullptr, std::move(action), times);
}

void TBureau::ScriptIf(const std::string& code, std::function<bool(const TExchange&)> match, TAction action,
                       int times) {
    rules_.push_back({code, std::move(match), std::move(action), times});
}

void TBureau::SetOrder(TOrder order) {
    order_ = order ? std::move(order) : order::Fifo();
}

void TBureau::FailBatchAfter(size_t finished, TError error) {
    batchFailure_ = TArmed{finished, std::move(error)};
}

void TBureau::RefuseEnqueue(size_t admitted, TError error) {
    enqueueRefusal_ = TArmed{admitted, std::move(error)};
}

void TBureau::ClearScripts() {
    rules_.clear();
    order_ = order::Fifo();
    batchFailure_.reset();
    enqueueRefusal_.reset();
}

std::vector<TExchange> TBureau::Received(std::string_view code) const {
    std::vector<TExchange> found;
    for (const auto& r : received_)
        if (r.code == code) found.push_back(r);
    return found;
}

TBureau::TRule* TBureau::FindRule(const TExchange& request) {
    for (auto& rule : rules_) {
        // A used-up rule stays in the list at 0 and is passed over; a negative count never runs
        // down.
        if (rule.remaining == 0 || rule.code != request.code) continue;
        if (rule.match && !rule.match(request)) continue;
        return &rule;
    }
    return nullptr;
}

TReply TBureau::Answer(const TExchange& request) {
    try {
        // Whatever the handler saved is one commit of the ledger's file.
        ledger_.BeginChanges();
        TReply reply;
        try {
            reply = router_.Route(request, ledger_);
        } catch (...) {
            // What the handler saved before it threw is still committed, closing the BeginChanges
            // above; the outer catch then makes the 9999 reply.
            ledger_.CommitChanges();
            throw;
        }
        ledger_.CommitChanges();
        return reply;
    } catch (const std::exception& e) {
        // A handler that trips over a request must not take the caller down with it.
        TReply reply;
        reply.result = 9999;
        reply.error = {9999, std::string("税务局服务异常：") + e.what()};
        return reply;
    }
}

TReply TBureau::Exchange(const TExchange& request) {
    received_.push_back(request);
    TRule* rule = FindRule(request);
    if (!rule) return Answer(request);
    if (rule->remaining > 0) --rule->remaining;
    // With answerFirst the handler runs and may change the ledger, even if the reply is then
    // altered. Without it, change starts from an empty reply.
    TReply reply = rule->action.answerFirst ? Answer(request) : TReply{};
    if (rule->action.change) rule->action.change(reply);
    return reply;
}

bool TBureau::Admit(const TExchange&, TError& error) {
    if (!enqueueRefusal_) return true;
    // With a count of 2, two requests pass, the third is refused and the fourth passes again.
    if (enqueueRefusal_->count > 0) {
        --enqueueRefusal_->count;
        return true;
    }
    error = enqueueRefusal_->error;
    enqueueRefusal_.reset();
    return false;
}

TPick TBureau::Pick(const TPendingList& pending, size_t finished) {
    TPick pick;
    if (batchFailure_ && finished >= batchFailure_->count) {
        pick.failed = true;
        pick.error = batchFailure_->error;
        batchFailure_.reset();
        return pick;
    }
    pick.index = pending.empty() ? 0 : order_(pending);
    // An index outside the list falls back to the first entry.
    if (pick.index >= pending.size()) pick.index = 0;
    return pick;
}

} // namespace bureau
