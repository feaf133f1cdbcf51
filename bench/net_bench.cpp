// Batches of 1,000 and 20,000 requests through the request service, beside the bureau's
// handlers called directly for the same bodies: the service's own cost (requests, text
// conversion, queueing, picking, recording) on top of the handlers'. The two sides run in
// turns within one run, so the machine's load falls on both alike.
// Goal: a batch of 20,000 within 1.5x of the handlers alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Bureau.h"
#include "HostNetManager.h"
#include "rtl/WideString.h"

namespace {

struct Setup {
    std::shared_ptr<bureau::TBureau> bureau = std::make_shared<bureau::TBureau>();
    com::ComPtr<host::THostNetManager> manager = host::NewNetManager(bureau);
    std::vector<std::string> bodies;
    std::vector<rtl::WideString> wide;

    explicit Setup(int requests) {
        const auto& ledger = bureau->Ledger();
        std::vector<const bureau::TDeclaration*> owned;
        for (const auto& d : ledger.declarations)
            if (ledger.FindInvestor(d.owner)) owned.push_back(&d);
        for (int i = 0; i < requests; ++i) {
            const auto* d = owned[i % owned.size()];
            bodies.push_back(R"({"nsrdah":")" + d->owner + R"(","sbxhs":[")" + d->sbxh + R"("]})");
            wide.push_back(rtl::W(bodies.back()));
        }
    }

    size_t Batch() {
        bureau->ClearReceived();
        size_t answered = 0;
        TNetBatchGuard batch(manager.Get());
        for (const auto& body : wide) {
            com::ComPtr<INetRequest> request;
            manager->NewRequest(u"J099", &request);
            request->SetRequestText(body);
            request->SetRequestId(u"R");
            manager->Enqueue(batch.Handle(), request.Get());
        }
        bool more = false;
        do {
            com::ComPtr<INetRequest> request;
            if (manager->GetFinished(batch.Handle(), &request, more) == 0 && request) {
                rtl::WideString text;
                request->GetResponseText(text);
                answered += !text.empty();
            }
        } while (more);
        return answered;
    }

    size_t Direct() {
        size_t answered = 0;
        for (const auto& body : bodies) {
            bureau::TExchange e;
            e.code = "J099";
            e.body = body;
            answered += !bureau->Answer(e).text.empty();
        }
        return answered;
    }
};

void BM_Batch(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.Batch());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HandlersDirect(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.Direct());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Batch)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandlersDirect)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// The fastest of several runs of each side, taken in turns: other work on the machine only
// ever slows a run down, and taking turns spreads it over both.
double Ratio(int requests, int rounds) {
    Setup s(requests);
    double batch = 1e9, direct = 1e9;
    for (int round = 0; round < rounds; ++round) {
        double start = ThreadSeconds();
        benchmark::DoNotOptimize(s.Batch());
        batch = std::min(batch, ThreadSeconds() - start);
        start = ThreadSeconds();
        benchmark::DoNotOptimize(s.Direct());
        direct = std::min(direct, ThreadSeconds() - start);
    }
    std::printf("fastest of %d: batch of %d %.2f ms, handlers alone %.2f ms\n", rounds, requests, batch * 1e3,
                direct * 1e3);
    return batch / direct;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    double small = Ratio(1000, 30);
    double large = Ratio(20000, 7);
    std::printf("batch of 1000 / handlers alone = %.2f (goal <= 1.50)\n", small);
    std::printf("batch of 20000 / handlers alone = %.2f (goal <= 1.50)\n", large);
    benchmark::Shutdown();
    return 0;
}
