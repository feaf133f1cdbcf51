// PayTax_SFXY followed by FeedBack_SFXY of 100 and of 1,000 payment items through the real
// Brisco plug-in loaded by the host, against the in-process simulated bureau: every item is
// saved, sent in one batch (J100), asked for feedback in another (J101) and saved again.
// Goal: the road is linear in the number of items (1,000 items cost at most 12x of 100).
// Each run starts from a fresh host whose items are loaded with arrears and agreements;
// only the payment and its feedback are timed, in thread CPU time. The time spent inside
// the simulated bureau's handlers is measured apart, so the ratio is also given without it.
// Build the plug-in first: ninja brisco scjy_pay_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "../scjy_pay/f_QOR_SCJY_TaxPayMgrIntf.h"
#include "HostNetManager.h"
#include "HostServices.h"

namespace {

constexpr char kOffice[] = "13701020000";

std::string Numbered(const char* prefix, int i) {
    char text[40];
    std::snprintf(text, sizeof text, "%s%016d", prefix, i);
    return text;
}

// n investors, each with one agreement and one declaration owing 100.00 at the same office.
bureau::TLedger Ledger(int n) {
    bureau::TLedger ledger = bureau::TLedger::Seed();
    ledger.investors.clear();
    ledger.agreements.clear();
    ledger.declarations.clear();
    for (int i = 0; i < n; ++i) {
        bureau::TInvestor investor{Numbered("37", i),     Numbered("1021", i),          "201",
                                   Numbered("370102", i), "投资人" + std::to_string(i), "156"};
        bureau::TAgreement agreement;
        agreement.sfxydjuuid = Numbered("A000000000000000", i);
        agreement.djxh = investor.djxh;
        agreement.skssswjgDm = kOffice;
        agreement.sfxyh = Numbered("3701", i);
        agreement.yhhbDm = "102";
        agreement.yhhbMc = "中国工商银行";
        agreement.jkzh = Numbered("6222", i);
        agreement.jkzhmc = investor.xm;
        agreement.sfxyztDm = "02";
        bureau::TLevyLine line;
        line.ybtskxh = Numbered("2001", i);
        line.ybtye = rtl::Currency::FromInt(100);
        line.skssswjgDm = kOffice;
        line.version = "1";
        ledger.declarations.push_back({investor.nsrdah, Numbered("1001", i), "", "", {line}});
        ledger.investors.push_back(investor);
        ledger.agreements.push_back(agreement);
    }
    return ledger;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// The bureau behind the request service, with the time its handlers take.
class TTimedBureau : public bureau::ITransport {
public:
    explicit TTimedBureau(std::shared_ptr<bureau::TBureau> bureau) : bureau_(std::move(bureau)) {}
    // On the monotonic clock: it is read without a system call, which the thread's CPU
    // clock is not, and the exchange does not wait.
    bureau::TReply Exchange(const bureau::TExchange& request) override {
        auto start = std::chrono::steady_clock::now();
        bureau::TReply reply = bureau_->Exchange(request);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return reply;
    }
    bool Admit(const bureau::TExchange& request, bureau::TError& error) override {
        return bureau_->Admit(request, error);
    }
    bureau::TPick Pick(const bureau::TPendingList& pending, size_t finished) override {
        return bureau_->Pick(pending, finished);
    }

    double seconds = 0;

private:
    std::shared_ptr<bureau::TBureau> bureau_;
};

struct TCost {
    double total = 0, bureau = 0;
};

// A fresh host with the plug-in and n items ready to pay.
struct Road {
    std::unique_ptr<host::THost> host = std::make_unique<host::THost>();
    std::unique_ptr<host::THostServices> services;
    com::ComPtr<ISCJYTaxPayManager> manager;
    com::ComPtr<ISCJYTaxPayItems> items;
    std::shared_ptr<TTimedBureau> timed;
    com::ComPtr<host::THostNetManager> net;
    int count;

    explicit Road(int n) : count(n) {
        host::THostServiceOptions options;
        options.ledger = Ledger(n);
        services = std::make_unique<host::THostServices>(host::THostServices::Install(*host, options));
        timed = std::make_shared<TTimedBureau>(services->BureauPtr());
        net = host::NewNetManager(timed);
        host->GlobalAccess().SetNetManager(net.Get());
        // The books number the investors "1001", "1002"... in ledger order.
        std::string fill;
        for (int i = 0; i < n; ++i)
            fill +=
                "INSERT INTO QOR_SCJY_JKZB (KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH) VALUES(1,'" +
                std::to_string(1001 + i) + "','2024-01-01','2024-03-31',1,1,'" + Numbered("1001", i) + "');";
        com::ComPtr<IDBCommand> command;
        services->Database().CreateCommand(nullptr, &command);
        if (!command->ExecuteSQL(rtl::W(fill))) std::abort();

        host->Load(host::THost::ExecutableFolder() + "libbrisco.so");
        com::ComPtr<com::IInterface> made;
        if (!host->Factory().CreateSingleton(com::GUIDToWideString(ISCJYTaxPayManager::IID),
                                             ISCJYTaxPayManager::IID, &made))
            std::abort();
        manager = made.As<ISCJYTaxPayManager>();
        com::ComPtr<ISCJYTaxPayCondition> condition;
        manager->CreateCondition(&condition);
        condition->SetJKLXList({0, 1});
        if (manager->LoadTaxPayItems(items, condition.Get(), nullptr) != 0 || items->Count() != n)
            std::abort();
        if (manager->DownLoadQSXX(items, nullptr) != 0 || manager->DownloadSFXY(items, nullptr) != 0)
            std::abort();
    }
    ~Road() {
        items = nullptr;
        manager = nullptr;
        host->UnloadAll();
    }

    // Every item is sent and reported paid; anything else is a broken run.
    TCost PayAndFetch() {
        timed->seconds = 0;
        double start = ThreadSeconds();
        if (manager->PayTax_SFXY(items.Get(), nullptr) != -1) std::abort();
        if (manager->FeedBack_SFXY(items.Get(), nullptr) != 0) std::abort();
        TCost cost{ThreadSeconds() - start, timed->seconds};
        if (services->Bureau().Received("J101").size() != static_cast<size_t>(count)) std::abort();
        return cost;
    }
};

// Resident set in KiB from /proc/self/status ("VmRSS", "VmHWM").
long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = 0;
    while (status >> name) {
        if (name == std::string(key) + ":") {
            status >> value;
            return value;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

// Starts a new peak: the kernel resets VmHWM to the current resident set.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_PayAndFeedback(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    long peakGrowth = 0;
    double bureau = 0;
    for (auto _ : state) {
        Road road(n);
        ResetPeak();
        long before = StatusKiB("VmRSS");
        TCost cost = road.PayAndFetch();
        peakGrowth = std::max(peakGrowth, StatusKiB("VmHWM") - before);
        state.SetIterationTime(cost.total);
        bureau += cost.bureau;
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["bureau_ms"] = bureau * 1e3 / static_cast<double>(state.iterations());
    state.counters["peak_growth_KiB"] = static_cast<double>(peakGrowth);
    state.counters["peak_rss_KiB"] = static_cast<double>(StatusKiB("VmHWM"));
}

BENCHMARK(BM_PayAndFeedback)
    ->Name("PayTax_SFXY+FeedBack_SFXY")
    ->Arg(100)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayAndFeedback)
    ->Name("PayTax_SFXY+FeedBack_SFXY")
    ->Arg(1000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The goal from interleaved rounds, so that a busy machine slows both sizes alike.
void PrintGoal() {
    constexpr int kRounds = 7;
    TCost fastest100{1e9, 0}, fastest1000{1e9, 0};
    for (int round = 0; round < kRounds; ++round) {
        for (int n : {100, 1000}) {
            Road road(n);
            TCost cost = road.PayAndFetch();
            TCost& fastest = n == 100 ? fastest100 : fastest1000;
            if (cost.total < fastest.total) fastest = cost;
        }
    }
    std::printf(
        "fastest of %d (thread CPU): 100 items %.2f ms (bureau %.2f), 1,000 items %.2f ms (bureau %.2f)\n",
        kRounds, fastest100.total * 1e3, fastest100.bureau * 1e3, fastest1000.total * 1e3,
        fastest1000.bureau * 1e3);
    std::printf("1,000 / 100 items = %.2f (goal: at most 12.00); without the bureau's handlers %.2f\n",
                fastest1000.total / fastest100.total,
                (fastest1000.total - fastest1000.bureau) / (fastest100.total - fastest100.bureau));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintGoal();
    benchmark::Shutdown();
    return 0;
}
