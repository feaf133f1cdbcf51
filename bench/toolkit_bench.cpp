// The UI toolkit's two goals: the type-ahead search filters 100,000 candidates per key
// within 20x of a plain substring scan of the same texts (and 1,000,000 at 10x), and an idle
// balloon watcher wakes no more often than its 100 ms polling interval.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "QORControlMsgHint.h"
#include "f_IntelligentSearch.h"
#include "vcl/Forms.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

namespace {

// The number stands between one of four place names and a tail that ends in "Shop": i = 5 gives
// 上海浦东新区5号科技有限公司Shop. No digits ever follow "Shop", which decides what the queries below can
// match.
std::vector<rtl::WideString> Texts(int n) {
    std::vector<rtl::WideString> out;
    out.reserve(static_cast<size_t>(n));
    const char16_t* names[] = {u"北京市朝阳区", u"上海浦东新区", u"深圳南山区", u"杭州西湖区"};
    for (int i = 0; i < n; ++i)
        out.push_back(names[i % 4] + rtl::Utf8ToWide(std::to_string(i)) + u"号科技有限公司Shop");
    return out;
}

// Keeps the minimum rather than the mean, so runs slowed by other work on the machine drop out.
// With runs at 0 the starting 1e9 seconds comes back.
double Fastest(int runs, const std::function<void()>& f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// A form with the search box already filled and dropped down once the constructor returns, so
// timed calls of Key leave the setup out. The candidates also stay in texts, which gives PlainScan
// the same data to search.
struct Search {
    vcl::TForm* form = nullptr;
    TIntelligentSearch* box = nullptr;
    std::vector<rtl::WideString> texts;
    explicit Search(int n) : texts(Texts(n)) {
        form = vcl::NewForm<vcl::TForm>(vcl::Application);
        form->SetBounds(10, 10, 400, 300);
        // The form is the box's owner, so the destructor frees the box by freeing the form.
        box = new TIntelligentSearch(form);
        box->SetParent(form);
        box->SetWidth(300);
        form->Show();
        TStringListW& c = box->Pop()->Candidates();
        c.BeginUpdate();
        for (const auto& t : texts)
            c.Add(t);
        c.EndUpdate();
        box->DropDown();
    }
    ~Search() { form->Free(); }
    // One key: the text changes, the drop-down filters and fills its list.
    void Key(const char16_t* typed) { box->Pop()->edit->SetWideText(typed); }
    size_t PlainScan(const rtl::WideString& typed) const {
        size_t hits = 0;
        for (const auto& t : texts)
            hits += t.find(typed) != rtl::WideString::npos;
        return hits;
    }
};

// The timer starts with the range loop, so building Search is not in the figure. The typed text
// alternates because setting the text already there would be no change to filter for.
void BM_SearchKey(benchmark::State& state) {
    Search s(static_cast<int>(state.range(0)));
    bool flip = false;
    for (auto _ : state) {
        s.Key(flip ? u"12" : u"123");
        flip = !flip;
    }
}
BENCHMARK(BM_SearchKey)->Arg(100000)->Unit(benchmark::kMillisecond);

void PrintSearchRatio(int n) {
    Search s(n);
    bool flip = false;
    // The first key runs before the timing, so any one-time work it causes stays out of the ratio.
    s.Key(u"1");
    const double search = Fastest(20, [&] {
        s.Key(flip ? u"shop12" : u"SHOP123");
        flip = !flip;
    });
    size_t sink = 0;
    // "Shop" ends each text, so "Shop123" is found in none and the scan has to search every
    // candidate in full. Printing sink afterwards keeps the compiler from dropping the scan as
    // unused.
    const double plain = Fastest(20, [&] { sink += s.PlainScan(u"Shop123"); });
    std::printf("type-ahead search, %d candidates: %.3f ms per key, plain substring scan %.3f ms, ratio %.1f "
                "(goal at most 20) [%zu]\n",
                n, search * 1e3, plain * 1e3, search / plain, sink % 10);
}

void PrintWatcherWakes() {
    vcl::TForm* form = vcl::NewForm<vcl::TForm>(vcl::Application);
    form->SetBounds(100, 100, 300, 200);
    auto* anchor = vcl::NewForm<vcl::TForm>(form);
    anchor->SetBounds(120, 120, 100, 30);
    form->Show();
    anchor->Show();
    // The balloon and the anchor both have form as owner, so the single Free at the end releases
    // them too.
    auto* balloon = new TControlMsgHint(form);
    balloon->ShowBalloonFollowing(u"请输入", anchor->Handle(), 0, TArrowDirection::adTop);
    // The first report of the control's place is followed by a check at once; what is
    // idle starts after it settles.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < settle) {
        vcl::Application->ProcessMessages();
        winapi::WaitMessage(20);
    }
    const auto seconds = 3;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Read after the settling loop, so the difference taken below counts only the polls of the
    // idle period.
    const uint64_t before = balloon->Watcher()->Polls();
    while (std::chrono::steady_clock::now() < end) {
        vcl::Application->ProcessMessages();
        winapi::WaitMessage(20);
    }
    const uint64_t polls = balloon->Watcher()->Polls() - before;
    // Polling each 100 ms gives about 30 wake-ups in 3 s, printed as 3 * 1000 / 30 = 100.0 ms
    // apart.
    std::printf("idle balloon watcher: %llu wake-ups in %d s, %.1f ms apart (goal at least %u ms)\n",
                static_cast<unsigned long long>(polls), seconds,
                seconds * 1000.0 / static_cast<double>(polls), TPostionCheckThread::kPollMs);
    form->Free();
}

} // namespace

int main(int argc, char** argv) {
    // Must come before InitializeApplication, as Qt picks its platform when the application is
    // created. The last argument 0 keeps a value the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    vcl::InitializeApplication();
    // Benchmark filters on the command line choose among registered benchmarks only; the three
    // reports below run regardless.
    benchmark::RunSpecifiedBenchmarks();
    PrintSearchRatio(100000);
    PrintSearchRatio(1000000);
    PrintWatcherWakes();
    vcl::FinalizeApplication();
    benchmark::Shutdown();
    return 0;
}
