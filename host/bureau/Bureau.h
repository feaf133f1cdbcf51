// The simulated tax bureau: answers every request from its ledger through the router,
// records what it received, and can be scripted by tests for any code.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BureauLedger.h"
#include "BureauRouter.h"
#include "BureauScript.h"
#include "BureauTransport.h"

namespace bureau {

class TBureau : public ITransport {
public:
    // With every handler of BureauHandlers.h.
    explicit TBureau(TLedger ledger = TLedger::Seed());

    TLedger& Ledger() { return ledger_; }
    TRouter& Router() { return router_; }

    // The next `times` requests of the code (every one when times < 0) get the action
    // instead of the plain answer. Rules are tried in the order they were given.
    void Script(const std::string& code, TAction action, int times = 1);
    void ScriptIf(const std::string& code, std::function<bool(const TExchange&)> match, TAction action,
                  int times = 1);
    void SetOrder(TOrder order);
    // Once `finished` requests of a batch are handed back, the next pick fails the batch. The
    // batch was sent whole: the requests not handed back were answered and booked all the same.
    void FailBatchAfter(size_t finished, TError error);
    // After `admitted` more requests have joined batches, the next one is refused.
    void RefuseEnqueue(size_t admitted, TError error);
    void ClearScripts();

    // Every request that reached the bureau, in order, while it keeps them (from its start on):
    // a host that runs for long keeps none, only how many of each code came.
    void KeepReceived(bool keep) { keepReceived_ = keep; }
    const std::vector<TExchange>& Received() const { return received_; }
    std::vector<TExchange> Received(std::string_view code) const;
    size_t ReceivedCount(std::string_view code) const;
    void ClearReceived();

    // The handlers' answer alone: no scripting, no recording.
    TReply Answer(const TExchange& request);

    TReply Exchange(const TExchange& request) override;
    bool Admit(const TExchange& request, TError& error) override;
    TPick Pick(const TPendingList& pending, size_t finished) override;
    // Answers the requests in the order they finish (the order Pick gives them) and books all
    // their answers in one commit of the ledger before any answer goes back.
    std::vector<TReply> ExchangeBatch(const TPendingList& pending) override;

private:
    struct TRule {
        std::string code;
        std::function<bool(const TExchange&)> match;
        TAction action;
        int remaining;
    };
    struct TArmed {
        size_t count;
        TError error;
    };

    TRule* FindRule(const TExchange& request);
    // The answer with scripting and recording; the caller decides when the ledger commits.
    TReply Respond(const TExchange& request);
    // Positions into `pending` in the order the requests finish.
    std::vector<size_t> FinishOrder(const TPendingList& pending) const;

    TLedger ledger_;
    TRouter router_;
    std::vector<TRule> rules_;
    TOrder order_;
    std::optional<TArmed> batchFailure_;
    std::optional<TArmed> enqueueRefusal_;
    std::vector<TExchange> received_;
    bool keepReceived_ = true;
    std::map<std::string, size_t, std::less<>> receivedCounts_;
};

} // namespace bureau
