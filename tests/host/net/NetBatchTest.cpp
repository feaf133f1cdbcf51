#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "NetFixture.h"

using namespace nettest;

namespace {

// What one GetFinished call gave, copied out so that the request itself need not be kept.
struct Finished {
    std::string id;
    int32_t result;
    bool more;
    std::string response;
};

// Queues J099 for declarations 1..5 with ids "R1".."R5".
int32_t QueueFive(INetManager* manager) {
    int32_t batch = manager->OpenBatch();
    for (int i = 1; i <= 5; ++i) {
        auto request = NetFixture::Request(manager, "J099", ArrearsBody(i), "R" + std::to_string(i));
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this
        // function has to return the handle.
        EXPECT_EQ(manager->Enqueue(batch, request.Get()), 0);
    }
    return batch;
}

// Drains the batch until nothing is pending or a call gives no request. In the second case nothing
// is recorded for that call, and its error is still the manager's last error for the test to read.
std::vector<Finished> Collect(INetManager* manager, int32_t batch) {
    std::vector<Finished> done;
    bool more = false;
    do {
        com::ComPtr<INetRequest> request;
        int32_t result = manager->GetFinished(batch, &request, more);
        // Tested before the flag, because a failed batch gives no request even though some had
        // been pending.
        if (!request) break;
        done.push_back({NetFixture::Id(request.Get()), result, more, NetFixture::Response(request.Get())});
    } while (more);
    return done;
}

} // namespace

TEST(NetBatch, FiveFinishOneAtATimeInTheTransportsOrderOneFailedWithReadableAnswer) {
    NetFixture f;
    // The numbers are positions in the queue counted from zero: 3, 1, 4, 0, 2 makes R4, R2, R5,
    // R1, R3 finish in that order.
    f.bureau->SetOrder(bureau::order::Sequence({3, 1, 4, 0, 2}));
    f.bureau->ScriptIf(
        "J099", [](const bureau::TExchange& r) { return r.body.find("\"S2\"") != std::string::npos; },
        bureau::script::Refuse("申报已作废", "SB_ZF"));

    int32_t batch = QueueFive(f.json.Get());
    EXPECT_TRUE(f.bureau->Received().empty()) << "queued requests have not finished yet";

    auto done = Collect(f.json.Get(), batch);
    ASSERT_EQ(done.size(), 5u);
    const char* order[] = {"R4", "R2", "R5", "R1", "R3"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(done[i].id, order[i]);
        // The flag is already false together with the fifth request, so a caller needs no extra
        // call to learn that the batch is drained.
        EXPECT_EQ(done[i].more, i < 4) << i;
        // A refused request is still handed out, with a result other than 0, and does not stop the
        // ones after it.
        EXPECT_EQ(done[i].result != 0, done[i].id == "R2") << done[i].id;
    }
    // The failed request still carries the bureau's answer.
    auto refused = bureau::ParseJson(done[1].response);
    ASSERT_TRUE(refused);
    EXPECT_EQ(bureau::TextOf(*refused, "errorMessage"), "申报已作废");
    // An answered one carries its own arrears.
    auto answered = bureau::ParseJson(done[0].response);
    ASSERT_TRUE(answered);
    // done[0] is R4, so S4 and 400 show that the answer was matched to its own request although it
    // was queued fourth and finished first.
    EXPECT_EQ(bureau::TextOf((*answered)["data"][0], "sbxh"), "S4");
    EXPECT_EQ((*answered)["data"][0]["ybtye"], 400);

    ASSERT_EQ(f.bureau->Received().size(), 5u);
    EXPECT_EQ(f.bureau->Received()[0].requestId, "R4");

    // Nothing left: nil, not pending, no error.
    com::ComPtr<INetRequest> none;
    // Starts as true so that the check below proves that the call writes the flag.
    bool more = true;
    EXPECT_EQ(f.json->GetFinished(batch, &none, more), 0);
    EXPECT_FALSE(none);
    EXPECT_FALSE(more);
    EXPECT_EQ(NetFixture::LastError(f.json.Get()).text, "");
    f.json->CloseBatch(batch);
    EXPECT_EQ(f.json->OpenBatchCount(), 0u);
}

TEST(NetBatch, FailedRequestLeavesItsErrorAndTheNextFinishedClearsIt) {
    NetFixture f;
    // The script is used up by the first J099 to finish; the second one is answered normally.
    f.bureau->Script("J099", bureau::script::Fail(9001, "网关签名校验失败"));
    int32_t batch = QueueFive(f.json.Get());
    com::ComPtr<INetRequest> request;
    bool more = false;
    // A failure in transport returns its own code as the result, and the same code is kept in the
    // last error until the next call replaces it.
    EXPECT_EQ(f.json->GetFinished(batch, &request, more), 9001);
    EXPECT_EQ(NetFixture::LastError(f.json.Get()).code, 9001);
    EXPECT_EQ(NetFixture::LastError(f.json.Get()).text, "网关签名校验失败");
    EXPECT_EQ(f.json->GetFinished(batch, &request, more), 0);
    EXPECT_EQ(NetFixture::LastError(f.json.Get()).text, "");
    f.json->CloseBatch(batch);
}

TEST(NetBatch, BatchFailureGivesNilWhileOthersArePending) {
    NetFixture f;
    f.bureau->FailBatchAfter(2, {8001, "请求超时"});
    int32_t batch = QueueFive(f.json.Get());
    auto done = Collect(f.json.Get(), batch);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(done[1].more) << "three were still pending when the batch failed";
    EXPECT_EQ(NetFixture::LastError(f.json.Get()).code, 8001);
    EXPECT_EQ(NetFixture::LastError(f.json.Get()).text, "请求超时");
    // The batch stays failed until it is closed.
    com::ComPtr<INetRequest> request;
    bool more = true;
    EXPECT_NE(f.json->GetFinished(batch, &request, more), 0);
    EXPECT_FALSE(request);
    EXPECT_FALSE(more);
    EXPECT_EQ(NetFixture::LastError(f.json.Get()).text, "请求超时");
    EXPECT_EQ(f.bureau->Received().size(), 5u) << "the batch was sent whole";
    f.json->CloseBatch(batch);
    EXPECT_EQ(f.json->OpenBatchCount(), 0u);
}

TEST(NetBatch, EnqueueRefusals) {
    NetFixture f;
    // The first two enqueues pass and the third is refused, which is why the request refused below
    // is number 3.
    f.bureau->RefuseEnqueue(2, {9999, "税务局繁忙，请稍后再试"});
    int32_t batch = f.json->OpenBatch();
    auto make = [&](int i) {
        return NetFixture::Request(f.json.Get(), "J099", ArrearsBody(i), std::to_string(i));
    };
    auto first = make(1);
    EXPECT_EQ(f.json->Enqueue(batch, first.Get()), 0);
    // The temporary pointer ends with this statement, so the batch has to hold a reference of its
    // own until the request finishes.
    EXPECT_EQ(f.json->Enqueue(batch, make(2).Get()), 0);
    auto refused = make(3);
    EXPECT_EQ(f.json->Enqueue(batch, refused.Get()), -1);
    EXPECT_EQ(NetFixture::LastError(f.json.Get()).text, "税务局繁忙，请稍后再试");
    // The refused request must not have been marked as waiting, or this would fail as queued
    // twice.
    EXPECT_EQ(f.json->Enqueue(batch, refused.Get()), 0) << "the refusal was for that once";

    // A fourth request that is in no batch, so that the unknown handle is the only reason left to
    // refuse it. The expected 101 is batch + 100, with 1 as the handle of the manager's first
    // batch.
    auto other = make(4);
    struct Case {
        const char* what;
        int32_t batch;
        INetRequest* request;
        const char* text;
    } cases[] = {
        {"queued twice", batch, first.Get(), "该请求已在请求批次中等待"},
        {"nil request", batch, nullptr, "请求对象为空"},
        {"unknown batch", batch + 100, other.Get(), "请求批次[101]不存在或已关闭"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.json->Enqueue(c.batch, c.request), -1) << c.what;
        EXPECT_EQ(NetFixture::LastError(f.json.Get()).text, c.text) << c.what;
    }

    auto done = Collect(f.json.Get(), batch);
    // The first, the second and the once refused third. The refused calls in the table added
    // nothing.
    EXPECT_EQ(done.size(), 3u);
    f.json->CloseBatch(batch);
}

TEST(NetBatch, RequestOfAnotherMakerIsRefused) {
    struct Foreign : com::Implements<INetRequest> {
        void STDCALL GetFiles(INetFileItems** f) override { *f = nullptr; }
        void STDCALL GetParams(INetParams** p) override { *p = nullptr; }
        void STDCALL GetResponseFiles(INetFileItems** f) override { *f = nullptr; }
        void STDCALL GetResponseText(WideString& t) override { t.clear(); }
        void STDCALL GetRequestText(WideString& t) override { t = u"{}"; }
        void STDCALL SetRequestText(const WideString&) override {}
        void STDCALL GetRequestId(WideString& t) override { t.clear(); }
        void STDCALL SetRequestId(const WideString&) override {}
        void STDCALL GetCode(WideString& c) override { c = u"J099"; }
        void STDCALL SetRequestUtf8(const std::string&) override {}
        void STDCALL GetResponseUtf8(std::string& t) override { t.clear(); }
    };
    NetFixture f;
    com::ComPtr<INetRequest> foreign(new Foreign());
    EXPECT_EQ(f.json->Send(foreign.Get()), -1);
    EXPECT_EQ(NetFixture::LastError(f.json.Get()).text, "请求对象不是由本服务创建的");
    EXPECT_TRUE(f.bureau->Received().empty());
}

TEST(NetBatch, CloseBatchOnEveryWayOut) {
    NetFixture f;
    // Closed with requests still pending: they are sent all the same, their answers dropped,
    // and they may be queued again.
    auto request = NetFixture::Request(f.json.Get(), "J099", ArrearsBody(1), "R1");
    {
        TNetBatchGuard batch(f.json.Get());
        EXPECT_EQ(f.json->Enqueue(batch.Handle(), request.Get()), 0);
        EXPECT_EQ(f.json->OpenBatchCount(), 1u);
        EXPECT_TRUE(f.bureau->Received().empty());
    }
    EXPECT_EQ(f.json->OpenBatchCount(), 0u);
    EXPECT_EQ(f.bureau->Received().size(), 1u);
    EXPECT_EQ(NetFixture::Response(request.Get()), "");

    // Left by an exception.
    int32_t handle = 0;
    try {
        TNetBatchGuard batch(f.json.Get());
        handle = batch.Handle();
        EXPECT_EQ(f.json->Enqueue(handle, request.Get()), 0) << "free again after its batch closed";
        throw std::runtime_error("caller failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(f.json->OpenBatchCount(), 0u);

    // A closed handle is refused from then on.
    com::ComPtr<INetRequest> finished;
    bool more = true;
    EXPECT_EQ(f.json->GetFinished(handle, &finished, more), -1);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(more);
    EXPECT_EQ(f.json->Enqueue(handle, request.Get()), -1);
    f.json->CloseBatch(handle); // closing twice does nothing
}

// A batch leaves the host whole, in one call to the transport, when it is first collected or
// closed; what is queued after that goes with the next collection. A transport that fails with
// the batch out is an answer lost (9999), not a request that never left.
TEST(NetBatch, SentWholeWhenFirstCollectedOrClosed) {
    struct TCounting : bureau::ITransport {
        std::shared_ptr<bureau::TBureau> bureau;
        std::vector<size_t> sends; // requests per call
        bool broken = false;
        bureau::TReply Exchange(const bureau::TExchange& r) override { return bureau->Exchange(r); }
        bool Admit(const bureau::TExchange& r, bureau::TError& e) override { return bureau->Admit(r, e); }
        bureau::TPick Pick(const bureau::TPendingList& p, size_t n) override { return bureau->Pick(p, n); }
        std::vector<bureau::TReply> ExchangeBatch(const bureau::TPendingList& pending) override {
            sends.push_back(pending.size());
            if (broken) throw std::runtime_error("连接中断");
            return bureau->ExchangeBatch(pending);
        }
    };
    struct Case {
        const char* what;
        int collectBefore; // GetFinished calls before the last two are queued; -1: none at all
        bool broken;
        std::vector<size_t> sends;
        size_t handedBack;
        int32_t firstResult;
    } cases[] = {
        {"collected", 0, false, {5}, 5, 0},
        {"closed uncollected", -1, false, {5}, 0, 0},
        {"two queued after the first collection", 1, false, {3, 2}, 5, 0},
        {"the line breaks with the batch out", 0, true, {5}, 0, 9999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto transport = std::make_shared<TCounting>();
        transport->bureau = std::make_shared<bureau::TBureau>(FiveDeclarations());
        transport->broken = c.broken;
        auto net = host::NewNetManager(transport);
        int32_t batch = net->OpenBatch();
        std::vector<com::ComPtr<INetRequest>> requests;
        auto queue = [&](int from, int to) {
            for (int i = from; i <= to; ++i) {
                requests.push_back(
                    NetFixture::Request(net.Get(), "J099", ArrearsBody(i), "R" + std::to_string(i)));
                EXPECT_EQ(net->Enqueue(batch, requests.back().Get()), 0);
            }
        };
        queue(1, 3);
        size_t handedBack = 0;
        std::vector<int32_t> results;
        auto collect = [&](int times) {
            bool more = true;
            for (int i = 0; (times < 0 || i < times) && more; ++i) {
                com::ComPtr<INetRequest> done;
                results.push_back(net->GetFinished(batch, &done, more));
                if (!done) break;
                ++handedBack;
            }
        };
        if (c.collectBefore > 0) collect(c.collectBefore);
        queue(4, 5);
        EXPECT_EQ(transport->bureau->Received().size(), c.collectBefore > 0 ? 3u : 0u);
        if (c.collectBefore >= 0) collect(-1);
        net->CloseBatch(batch);
        EXPECT_EQ(transport->sends, c.sends);
        EXPECT_EQ(handedBack, c.handedBack);
        if (!results.empty()) {
            EXPECT_EQ(results.front(), c.firstResult);
        }
        if (c.broken) {
            EXPECT_EQ(NetFixture::LastError(net.Get()).text, "未收到税务局的应答：连接中断");
        } else {
            EXPECT_EQ(transport->bureau->Received().size(), 5u);
        }
    }
}

// A UTF-8 body waits in the batch's exchange, not beside it: it must read the same from the
// request while queued and after, reach the bureau, and a body set while queued must stay.
TEST(NetBatch, AQueuedBodyReadsTheSameAndOneSetWhileQueuedIsKept) {
    NetFixture f;
    INetManager* net = f.json.Get();
    auto bodyOf = [](INetRequest* r) {
        rtl::WideString text;
        r->GetRequestText(text);
        return rtl::U8(text);
    };
    const std::string first = ArrearsBody(1), second = ArrearsBody(2), later = ArrearsBody(3);
    int32_t batch = net->OpenBatch();
    auto queue = [&](const std::string& body) {
        com::ComPtr<INetRequest> r;
        net->NewRequest(u"J099", r.ClearAndGetAddressOf());
        r->SetRequestUtf8(body);
        EXPECT_EQ(net->Enqueue(batch, r.Get()), 0);
        return r;
    };
    com::ComPtr<INetRequest> kept = queue(first), changed = queue(second);
    EXPECT_EQ(bodyOf(kept.Get()), first);
    changed->SetRequestUtf8(later);
    EXPECT_EQ(bodyOf(changed.Get()), later);

    auto done = Collect(net, batch);
    net->CloseBatch(batch);
    ASSERT_EQ(done.size(), 2u);
    ASSERT_EQ(f.bureau->Received().size(), 2u);
    EXPECT_EQ(f.bureau->Received()[0].body, first);
    EXPECT_EQ(f.bureau->Received()[1].body, second) << "the bureau got the body as it was queued";
    EXPECT_EQ(bodyOf(kept.Get()), first);
    EXPECT_EQ(bodyOf(changed.Get()), later);

    // Handed back, the request owns its body again and can be queued once more.
    int32_t again = net->OpenBatch();
    ASSERT_EQ(net->Enqueue(again, kept.Get()), 0);
    EXPECT_EQ(Collect(net, again).size(), 1u);
    net->CloseBatch(again);
    EXPECT_EQ(f.bureau->Received().back().body, first);
    EXPECT_EQ(bodyOf(kept.Get()), first);
}
