/*
 * Takes each request through one path, Respond: it is recorded, matched against the scripted rules
 * and, unless a rule replaces the answer, routed to a handler that works on the ledger. Exchange
 * runs that path once; ExchangeBatch runs it for a whole list inside one ledger change set, in the
 * order FinishOrder works out. Admit and Pick leave the ledger alone and consult only the armed
 * failures and the order function.
 */
#include "Bureau.h"

#include <deque>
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

// An empty order falls back to first-in order, so order_ can be called without a check.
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

size_t TBureau::ReceivedCount(std::string_view code) const {
    auto it = receivedCounts_.find(code);
    return it == receivedCounts_.end() ? 0 : it->second;
}

void TBureau::ClearReceived() {
    received_.clear();
    receivedCounts_.clear();
}

// The first live rule wins, and spent rules stay in the list with remaining at 0. With two
// one-time rules for a code, the first request gets the first rule and the second request the
// second. The pointer holds only until rules_ changes.
TBureau::TRule* TBureau::FindRule(const TExchange& request) {
    for (auto& rule : rules_) {
        if (rule.remaining == 0 || rule.code != request.code) continue;
        if (rule.match && !rule.match(request)) continue;
        return &rule;
    }
    return nullptr;
}

namespace {

// A handler that trips over a request must not take the caller down with it.
TReply ServiceFault(const std::exception& e) {
    TReply reply;
    reply.result = 9999;
    reply.error = {9999, std::string("税务局服务异常：") + e.what()};
    return reply;
}

} // namespace

TReply TBureau::Answer(const TExchange& request) {
    try {
        // Whatever the handler saved is one commit of the ledger's file (or part of the batch's).
        ledger_.BeginChanges();
        TReply reply;
        try {
            reply = router_.Route(request, ledger_);
        } catch (...) {
            // The change set opened above has to be closed on this path too. What the handler
            // saved before it threw is kept, since the ledger in memory is not rolled back either.
            ledger_.CommitChanges();
            throw;
        }
        ledger_.CommitChanges();
        return reply;
    } catch (const std::exception& e) {
        return ServiceFault(e);
    }
}

TReply TBureau::Respond(const TExchange& request) {
    if (keepReceived_) received_.push_back(request);
    auto counted = receivedCounts_.find(request.code);
    if (counted == receivedCounts_.end()) counted = receivedCounts_.emplace(request.code, 0).first;
    ++counted->second;
    TRule* rule = FindRule(request);
    if (!rule) return Answer(request);
    // A count of 3 reaches 0 after three requests; a negative count is left alone and never runs
    // out.
    if (rule->remaining > 0) --rule->remaining;
    // Without answerFirst no handler runs, so the ledger stays untouched and `change` starts from
    // a blank reply.
    TReply reply = rule->action.answerFirst ? Answer(request) : TReply{};
    if (rule->action.change) rule->action.change(reply);
    return reply;
}

TReply TBureau::Exchange(const TExchange& request) {
    return Respond(request);
}

// Plays the picks on a shrinking copy, while `at` remembers where each remaining request stood at
// first. For three requests and picks 1, 1, 0 the result is {1, 2, 0}.
std::vector<size_t> TBureau::FinishOrder(const TPendingList& pending) const {
    TPendingList left = pending;
    std::deque<size_t> at(pending.size());
    for (size_t i = 0; i < at.size(); ++i)
        at[i] = i;
    std::vector<size_t> order;
    order.reserve(pending.size());
    while (!left.empty()) {
        size_t k = order_(left);
        // The same fallback as in Pick, so both agree on the order; it also lets each round remove
        // one request.
        if (k >= left.size()) k = 0;
        order.push_back(at[k]);
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
        at.erase(at.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return order;
}

std::vector<TReply> TBureau::ExchangeBatch(const TPendingList& pending) {
    std::vector<TReply> replies(pending.size());
    ledger_.BeginChanges();
    try {
        for (size_t i : FinishOrder(pending))
            replies[i] = Respond(*pending[i].exchange);
    } catch (...) {
        // A scripted change or the order function can throw outside Answer's own handling, and the
        // change set must still be closed.
        ledger_.CommitChanges();
        throw;
    }
    try {
        ledger_.CommitChanges();
    } catch (const std::exception& e) {
        // Nothing of the batch was booked: no answer stands.
        for (TReply& reply : replies)
            reply = ServiceFault(e);
    }
    return replies;
}

bool TBureau::Admit(const TExchange&, TError& error) {
    if (!enqueueRefusal_) return true;
    // With a count of 2, two requests pass, the third is refused and the refusal is then disarmed,
    // so the fourth passes.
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
    // A count of 0 fails the very first pick. The failure fires once, and before the order
    // function is asked.
    if (batchFailure_ && finished >= batchFailure_->count) {
        pick.failed = true;
        pick.error = batchFailure_->error;
        batchFailure_.reset();
        return pick;
    }
    pick.index = pending.empty() ? 0 : order_(pending);
    if (pick.index >= pending.size()) pick.index = 0;
    return pick;
}

} // namespace bureau
