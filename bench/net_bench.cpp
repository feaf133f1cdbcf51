// 1,000 requests through a batch of the request service, beside the bureau's handlers
// called directly: the service's own cost (requests, text conversion, queueing, picking,
// recording) should stay within twice the handlers' cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Bureau.h"
#include "HostNetManager.h"
#include "rtl/WideString.h"

namespace {

constexpr int kRequests = 1000;

struct Setup {
    std::shared_ptr<bureau::TBureau> bureau = std::make_shared<bureau::TBureau>();
    std::vector<std::string> bodies;
    Setup() {
        const auto& ledger = bureau->Ledger();
        std::vector<const bureau::TDeclaration*> owned;
        for (const auto& d : ledger.declarations)
            if (ledger.FindInvestor(d.owner)) owned.push_back(&d);
        for (int i = 0; i < kRequests; ++i) {
            const auto* d = owned[i % owned.size()];
            bodies.push_back(R"({"nsrdah":")" + d->owner + R"(","sbxhs":[")" + d->sbxh + R"("]})");
        }
    }
};

void BM_BatchOf1000(benchmark::State& state) {
    Setup s;
    auto manager = host::NewNetManager(s.bureau);
    std::vector<rtl::WideString> wide;
    for (const auto& b : s.bodies)
        wide.push_back(rtl::W(b));
    size_t answered = 0;
    for (auto _ : state) {
        s.bureau->ClearReceived();
        TNetBatchGuard batch(manager.Get());
        for (int i = 0; i < kRequests; ++i) {
            com::ComPtr<INetRequest> request;
            manager->NewRequest(u"J099", &request);
            request->SetRequestText(wide[i]);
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
    }
    benchmark::DoNotOptimize(answered);
}

void BM_HandlersDirect1000(benchmark::State& state) {
    Setup s;
    size_t answered = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            bureau::TExchange e;
            e.code = "J099";
            e.body = s.bodies[i];
            answered += !s.bureau->Answer(e).text.empty();
        }
    }
    benchmark::DoNotOptimize(answered);
}

BENCHMARK(BM_BatchOf1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandlersDirect1000)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double batch = reporter.Time("BM_BatchOf1000");
    double direct = reporter.Time("BM_HandlersDirect1000");
    if (batch > 0 && direct > 0)
        std::printf("batch / direct handlers = %.2f (goal: within 2.00)\n", batch / direct);
    benchmark::Shutdown();
    return 0;
}
