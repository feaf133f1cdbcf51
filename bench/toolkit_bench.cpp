// The UI toolkit's two goals:
//   - the type-ahead search, on 100,000 and 1,000,000 candidates, answers a key that matches
//     few of them ("123"), a quarter ("北京") and all ("shop", matched whatever its case)
//     within 3x of a plain scan of the same matches: a substring search of every text for
//     the key as the texts spell it, the places of the matches collected in a list. The
//     search's time is the key's whole work: filter and fill the drop-down's list;
//   - an idle balloon watcher wakes no more often than its 100 ms polling interval.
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

// The fastest of the runs; each run answers the seconds of its timed part.
double Fastest(int runs, const std::function<double()>& f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, f());
    return best;
}

struct Search {
    vcl::TForm* form = nullptr;
    TIntelligentSearch* box = nullptr;
    std::vector<rtl::WideString> texts;
    explicit Search(int n) : texts(Texts(n)) {
        form = vcl::NewForm<vcl::TForm>(vcl::Application);
        form->SetBounds(10, 10, 400, 300);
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
    size_t Hits() { return static_cast<size_t>(box->Pop()->Filtered().Count()); }
    size_t PlainScan(const rtl::WideString& typed) const {
        std::vector<size_t> matches;
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].find(typed) != rtl::WideString::npos) matches.push_back(i);
        return matches.size();
    }
};

// A key as typed, and as the candidates spell it.
struct TKey {
    const char* name;
    const char16_t* typed;
    const char16_t* spelled;
};
constexpr TKey kKeys[] = {
    {"few", u"123", u"123"}, {"a quarter", u"北京", u"北京"}, {"all", u"shop", u"Shop"}};

// One key of the table after a text that matches nothing, so that every key filters afresh.
void BM_SearchKey(benchmark::State& state) {
    Search s(static_cast<int>(state.range(0)));
    const TKey& key = kKeys[state.range(1)];
    for (auto _ : state) {
        state.PauseTiming();
        s.Key(u"~");
        state.ResumeTiming();
        s.Key(key.typed);
    }
    state.SetLabel(key.name);
}
BENCHMARK(BM_SearchKey)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Unit(benchmark::kMillisecond);

void PrintSearchRatios(int n) {
    for (const TKey& key : kKeys) {
        // A drop-down of its own per key, so that its first key is typed on it afresh.
        Search s(n);
        size_t hits = 0;
        double first = 0;
        const double search = Fastest(20, [&] {
            s.Key(u"~");
            const auto t0 = std::chrono::steady_clock::now();
            s.Key(key.typed);
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (first == 0) first = t;
            hits = s.Hits();
            return t;
        });
        size_t plainHits = 0;
        const double plain = Fastest(20, [&] {
            const auto t0 = std::chrono::steady_clock::now();
            plainHits = s.PlainScan(key.spelled);
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        });
        if (hits != plainHits) {
            std::fprintf(stderr, "toolkit_bench: the search found %zu, the plain scan %zu\n", hits,
                         plainHits);
            std::exit(1);
        }
        std::printf("type-ahead search, %d candidates, key \"%s\" (%s): %zu hits, %.3f ms per key (the first "
                    "time %.3f ms); plain scan of the same matches %.3f ms; ratio %.2f (goal at most 3)\n",
                    n, rtl::WideToUtf8(key.typed).c_str(), key.name, hits, search * 1e3, first * 1e3,
                    plain * 1e3, search / plain);
    }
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
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    vcl::InitializeApplication();
    benchmark::RunSpecifiedBenchmarks();
    PrintSearchRatios(100000);
    PrintSearchRatios(1000000);
    PrintWatcherWakes();
    vcl::FinalizeApplication();
    benchmark::Shutdown();
    return 0;
}
