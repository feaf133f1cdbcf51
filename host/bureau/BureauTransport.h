// What the request service hands to a tax-bureau endpoint and what comes back. The host's
// request service talks only to this interface; the simulated bureau is one implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace bureau {

// JSON requests go by request code ("J099"), file packages by business code ("6043").
enum class EChannel { Json, File };

struct TError {
    int32_t code = 0;
    std::string text; // UTF-8
};

struct TFile {
    std::string name;  // file name without folder
    std::string bytes; // content as sent or received
};

// One entry of an uploaded file package: its name and the zip archive of its files.
struct TPackage {
    std::string name;
    std::string archive;
};

struct TExchange {
    EChannel channel = EChannel::Json;
    std::string code;
    std::string body;      // UTF-8 request text
    std::string requestId; // the caller's identifier (never sent on a real wire)
    std::string wysbhList; // parameter object: comma-joined declaration numbers
    std::vector<TPackage> packages;
};

struct TReply {
    int32_t result = 0; // the send result; 0 = answered
    TError error;       // the last error when the result is a failure
    std::string text;   // the answer text, readable whatever the result
    std::vector<TFile> files;
    // A zip archive of further answer files, unpacked by the host after `files`.
    std::string package;
    // Set by a script: the request service hands the request back under this identifier
    // (a service that changes its case, say).
    std::string requestId;
};

// A request queued in a batch and not yet finished; seq counts from 0 in queueing order.
struct TPending {
    size_t seq = 0;
    const TExchange* exchange = nullptr;
};

// The pending requests of a batch in queueing order. A deque: the request that finishes
// next is mostly the first or the last, and taking either out costs the same at any size.
using TPendingList = std::deque<TPending>;

// Which pending request of a batch finishes next.
struct TPick {
    bool failed = false; // the batch fails: no request is handed back, `error` says why
    size_t index = 0;    // into the pending list
    TError error;
};

class ITransport {
public:
    virtual ~ITransport() = default;
    // Sends one request and waits for its answer.
    virtual TReply Exchange(const TExchange& request) = 0;
    // Whether a request may join a batch; a refusal fills `error`.
    virtual bool Admit(const TExchange& request, TError& error) = 0;
    // Chooses the next request of a batch to finish; `finished` counts those handed back so far.
    virtual TPick Pick(const TPendingList& pending, size_t finished) = 0;
    // Sends the requests of a batch together and waits for every answer: one per request, in
    // the order of the list. This one sends them one after the other.
    virtual std::vector<TReply> ExchangeBatch(const TPendingList& pending) {
        std::vector<TReply> replies;
        replies.reserve(pending.size());
        for (const TPending& p : pending)
            replies.push_back(Exchange(*p.exchange));
        return replies;
    }
};

} // namespace bureau
