// The grid viewer with 100,000 rows beside 1,000: ShowData (goal: at most 120x, i.e. linear),
// one paint of the visible rows (goal: within 1.5x, independent of the row count), and the
// memory a row costs beyond its business object (goal: under 256 bytes).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "controls/MorvPanel.h"
#include "f_BusinessIntf_ObjectProps.h"
#include "f_VstGridView.h"
#include "f_frmVST.h"
#include "vcl/Forms.h"

namespace {

class TBenchRow : public TBusinessObjectOf<IBusinessObject> {
public:
    QOR_BUSINESS_CLASS(TBenchRow, TBusinessObjectOf<IBusinessObject>)
    WideString XM;
    int32_t JKZT = 0;
    rtl::Currency YBTSE;
};

} // namespace

QOR_DEFINE_BUSINESS_CLASS(TBenchRow, QOR_FIELD(XM), QOR_FIELD(JKZT), QOR_FIELD(YBTSE))

namespace {

constexpr int kSmall = 1000;
constexpr int kLarge = 100000;

// A payment view's grid: style 4, check boxes, the select-all box, twelve columns.
struct Grid {
    vcl::TForm* form = nullptr;
    TVSTGridViewer* viewer = nullptr;
    std::map<int, std::vector<com::ComPtr<IBusinessObject>>> rows;

    Grid() {
        form = vcl::NewForm<vcl::TForm>(vcl::Application);
        form->SetBounds(0, 0, 1200, 700);
        auto* panel = new controls::TMorvPanel(form);
        panel->SetParent(form);
        panel->SetAlign(vcl::TAlign::alClient);
        viewer = new TVSTGridViewer(panel);
        viewer->SetStyle(4);
        viewer->Options->SetCheckBoxes(true);
        viewer->Options->SetShowSelectAll(true);
        TVstUtils::SetVSTStyle(viewer->vstMain(), 0);
        TVSTColumn* check = viewer->Columns->Add();
        check->SetWidth(30);
        check->SetFixed(true);
        const char* fields[] = {"XM", "JKZT", "YBTSE"};
        for (int i = 0; i < 11; ++i) {
            TVSTColumn* c = viewer->Columns->Add();
            c->SetCaption("列" + std::to_string(i));
            c->SetFieldName(fields[i % 3]);
            c->SetWidth(90);
        }
        viewer->BuildColumns();
        form->Show();
        vcl::Application->ProcessMessages();
        for (int n : {kSmall, kLarge}) {
            auto& list = rows[n];
            for (int i = 0; i < n; ++i) {
                auto* row = new TBenchRow();
                row->XM = rtl::W("纳税人" + std::to_string(i));
                row->JKZT = i % 7;
                row->YBTSE = rtl::Currency::FromRaw(1234500 + i);
                list.emplace_back(row);
            }
        }
    }
    ~Grid() {
        delete viewer;
        form->Free();
    }

    void Show(int n) {
        viewer->BeginUpdate();
        viewer->Rows.Clear();
        for (const auto& r : rows[n])
            viewer->Rows.Add(r);
        viewer->ShowData();
        viewer->EndUpdate();
    }
    void Paint() {
        viewer->vstMain()->Invalidate();
        viewer->vstMain()->PaintNow();
    }
};

Grid* g_grid = nullptr;

void BM_ShowData(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
        g_grid->Show(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ShowData)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void BM_PaintVisibleRows(benchmark::State& state) {
    g_grid->Show(static_cast<int>(state.range(0)));
    for (auto _ : state)
        g_grid->Paint();
}
BENCHMARK(BM_PaintVisibleRows)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

template <class Work> double Fastest(int rounds, Work&& work) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const double start = ThreadSeconds();
        work();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

// The ratios from the fastest of many runs: other work on the machine only slows a run down.
void PrintRatios() {
    const double showSmall = Fastest(200, [] { g_grid->Show(kSmall); });
    const double showLarge = Fastest(20, [] { g_grid->Show(kLarge); });
    g_grid->Show(kSmall);
    const double paintSmall = Fastest(100, [] { g_grid->Paint(); });
    g_grid->Show(kLarge);
    const double paintLarge = Fastest(100, [] { g_grid->Paint(); });

    // What a fresh grid takes for its rows once they are made: the row list, the nodes
    // (every one initialised and selected, so each has its data and tick) and their order.
    auto* fresh = new Grid();
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    fresh->Show(kLarge);
    fresh->viewer->vstMain()->SelectAll();
    const size_t after = mallinfo2().uordblks;
    const double perRow = static_cast<double>(after - before) / kLarge;
    delete fresh;

    std::printf("ShowData: %d rows %.3f ms, %d rows %.3f ms, ratio %.1f (goal at most 120)\n", kSmall,
                showSmall * 1e3, kLarge, showLarge * 1e3, showLarge / showSmall);
    std::printf(
        "paint of the visible rows: %d rows %.3f ms, %d rows %.3f ms, ratio %.2f (goal at most 1.5)\n",
        kSmall, paintSmall * 1e3, kLarge, paintLarge * 1e3, paintLarge / paintSmall);
    std::printf("memory per row beyond the business object: %.1f bytes (goal under 256)\n", perRow);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    vcl::InitializeApplication();
    g_grid = new Grid();
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    delete g_grid;
    vcl::FinalizeApplication();
    benchmark::Shutdown();
    return 0;
}
