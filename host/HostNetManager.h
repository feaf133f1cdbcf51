// The host's request service over a transport (by default the simulated tax bureau). The
// JSON manager answers a request on 0; the file-exchange manager fails on -1, 8001, 9001,
// 9002 and 9999 and otherwise hands back response files, written to a private folder
// that goes with the manager.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BureauTransport.h"
#include "HostNetRequest.h"
#include "com/ComPtr.h"
#include "f_NetIntf.h"

namespace bureau {
class TBureau;
}

namespace host {

class THostNetManager : public com::Implements<INetManager> {
public:
    // Without a transport the manager talks to a simulated bureau of its own.
    THostNetManager(bureau::EChannel channel, std::shared_ptr<bureau::ITransport> transport);
    ~THostNetManager() override;

    void STDCALL GetLastError(IErrorInfo** error) override;
    int32_t STDCALL Send(INetRequest* request) override;
    void STDCALL NewRequest(const WideString& code, INetRequest** request) override;
    int32_t STDCALL OpenBatch() override;
    int32_t STDCALL Enqueue(int32_t batch, INetRequest* request) override;
    int32_t STDCALL GetFinished(int32_t batch, INetRequest** request, bool& morePending) override;
    void STDCALL CloseBatch(int32_t batch) override;

    bureau::EChannel Channel() const { return channel_; }
    const bureau::TError& LastError() const { return lastError_; }
    // Batches opened and not closed.
    size_t OpenBatchCount() const { return batches_.size(); }
    // Where response files go; empty until the first one arrives.
    const std::string& ResponseFolder() const { return folder_; }
    // The folder under which that one is made (the host's temporary folder); the system's
    // temporary folder until set.
    void SetTempBase(const std::string& base) { base_ = base; }

    // Whether a send result is a failure on this manager.
    bool IsFailure(int32_t result) const;

private:
    struct TQueued {
        ~TQueued() {
            if (request) request->ReturnRequestUtf8(exchange.body);
        }
        com::ComPtr<THostNetRequest> request;
        bureau::TExchange exchange;
        bureau::TReply reply; // once the batch is sent
    };
    // A batch is sent whole when it is first collected or closed, so its requests leave only
    // after the caller is done queueing (and has stored what it must before they go). Requests
    // queued after that go with the next collection.
    struct TBatch {
        std::deque<std::unique_ptr<TQueued>> queued; // parallel to pending
        bureau::TPendingList pending;
        size_t nextSeq = 0;
        size_t finished = 0;
        size_t unsent = 0; // the last ones queued
        bool failed = false;
        bureau::TError failure;
    };

    int32_t SendImpl(INetRequest* request);
    int32_t EnqueueImpl(int32_t batch, INetRequest* request);
    int32_t GetFinishedImpl(int32_t batchId, INetRequest** request, bool& morePending);
    void SendBatch(TBatch& batch);
    void FailBatch(TBatch& batch, bureau::TError failure);

    THostNetRequest* Own(INetRequest* request);
    // `lend`: the body moves to the exchange while the request waits in a batch.
    bool ToExchange(THostNetRequest& request, bureau::TExchange& exchange, bool lend = false);
    // Hands the answer to the request (its text and files move there); false when its files
    // could not be kept.
    bool Deliver(THostNetRequest& request, bureau::TReply& reply);
    void WriteResponseFiles(THostNetRequest& request, const std::vector<bureau::TFile>& files);
    int32_t Fail(int32_t code, const std::string& text);
    void ClearError() { lastError_ = {}; }

    bureau::EChannel channel_;
    std::shared_ptr<bureau::ITransport> transport_;
    bureau::TError lastError_;
    std::map<int32_t, TBatch> batches_;
    int32_t nextBatch_ = 1;
    std::string base_, folder_;
    size_t exchanges_ = 0;
};

// The simulated bureau that both managers of a host share, seeded with the built-in ledger.
std::shared_ptr<bureau::TBureau> NewDefaultBureau();

// The managers of GetNetManager (JSON) and GetFileNetManager (file exchange).
com::ComPtr<THostNetManager> NewNetManager(std::shared_ptr<bureau::ITransport> transport);
com::ComPtr<THostNetManager> NewFileNetManager(std::shared_ptr<bureau::ITransport> transport);

} // namespace host
