// Opening the tripartite-agreement view on 10,000 and 100,000 payment items through the real
// Brisco plug-in on a database file, beside LoadTaxPayItems of the same items alone; then
// every row ticked, the grid scrolled to its end and painted, counting the cell texts asked.
// The items wait for feedback, so the view's owed-tax refresh asks the bureau nothing and
// the figure is the view's own work: the load, the refresh loop, the grid.
// Goals: the view within 2x of the load alone; a paint asks texts of the visible rows only.
// Build the plug-in first: ninja brisco views_bench. Run with QT_QPA_PLATFORM=offscreen.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "HostServices.h"
#include "HostShareData.h"
#include "HostViewWindow.h"
#include "f_BusinessIntf.h"
#include "f_FrmSFXYJSView.h"
#include "f_frmVST.h"
#include "vcl/Forms.h"
#include "winapi/Window.h"

namespace {

using bench::Books;
using bench::Nsrid;

constexpr int kPeriodsEach = 5;

// Payment items sent and waiting for feedback, with their agreements and stored arrears.
std::string FillScript(int investors) {
    std::string sql = "INSERT INTO QOR_HOST_SETTINGS VALUES('SCJY','DownloadXY1','1');";
    for (int i = 0; i < investors; ++i) {
        const std::string uuid = "A" + std::to_string(100000000 + i);
        sql += "INSERT INTO QOR_SCJY_SFXY (KJYWRID, NSRID, SFXYDJUUID, YHHBMC, JKZH) VALUES(1,'" + Nsrid(i) +
               "','" + uuid + "','中国工商银行','6222021602" + std::to_string(100000 + i) + "');";
        for (int p = 0; p < kPeriodsEach; ++p) {
            const std::string sbxh = "1001512" + std::to_string(1000000 + i) + std::to_string(p);
            sql += "INSERT INTO QOR_SCJY_JKZB (KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH, JKLX, JKZT, "
                   "SFXYDJUUID) VALUES(1,'" +
                   Nsrid(i) + "','202" + std::to_string(p) + "-01-01','202" + std::to_string(p) +
                   "-12-31',1,1,'" + sbxh + "',1,5,'" + uuid + "');";
            sql += "INSERT INTO QOR_SCJY_QSXX VALUES(1,'" + sbxh + "','" + sbxh +
                   "01','13701020000','20240105',1.25,1234.56);";
        }
    }
    return sql;
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "views_bench: %s\n", why.c_str());
    std::exit(1);
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct TRun {
    double load = 0, view = 0;
    uint32_t rows = 0;
    int texts = 0, visibleRows = 0;
};

TRun Measure(const std::filesystem::path& folder, int items) {
    TRun run;
    auto host = std::make_unique<host::THost>();
    host::THostServiceOptions options;
    options.databasePath = (folder / ("views_" + std::to_string(items) + ".db")).string();
    options.books = Books(items / kPeriodsEach);
    auto services = std::make_unique<host::THostServices>(host::THostServices::Install(*host, options));
    services->Funcs().SetShareData(new host::THostShareData());
    {
        com::ComPtr<IDBCommand> fill;
        services->Database().CreateCommand(nullptr, &fill);
        if (!fill->ExecuteSQL(rtl::W(FillScript(items / kPeriodsEach)))) {
            WideString error;
            fill->GetLastError(error);
            Fail("cannot fill the tables: " + rtl::U8(error));
        }
    }
    host->Load(host::THost::ExecutableFolder() + "libbrisco.so");
    com::ComPtr<ISCJYTaxPayManager> manager;
    GetSCJYTaxPayManager(manager);
    if (!manager) Fail("no payment manager");

    std::vector<double> loads, views;
    for (int round = 0; round < 5; ++round) {
        com::ComPtr<ISCJYTaxPayCondition> condition;
        manager->CreateCondition(&condition);
        condition->SetJKLXList({0, 1});
        com::ComPtr<ISCJYTaxPayItems> list;
        auto start = std::chrono::steady_clock::now();
        // The same call the view makes: with the host's progress window.
        host::THostProgressView& progress = host->GlobalAccess().UIService().ProgressView();
        if (manager->LoadTaxPayItems(list, condition.Get(), &progress) != 0) Fail("LoadTaxPayItems failed");
        progress.ClearCalls();
        loads.push_back(Seconds(start));
        run.rows = static_cast<uint32_t>(list->Count());
    }

    auto* window = vcl::NewForm<host::THostViewWindow>(vcl::Application);
    window->SetBounds(0, 0, 1300, 700);
    window->Show();
    auto* view = vcl::NewForm<TfrmSFXYJSView>(vcl::Application);
    window->Embed(view->Handle());
    view->tmrLoadData->SetEnabled(false);
    for (int round = 0; round < 5; ++round) {
        auto start = std::chrono::steady_clock::now();
        view->tmrLoadDataTimer(nullptr);
        views.push_back(Seconds(start));
        host->GlobalAccess().UIService().ProgressView().ClearCalls();
    }
    if (std::getenv("VIEWS_BENCH_PARTS")) {
        auto t0 = std::chrono::steady_clock::now();
        view->LoadTaxPayItems();
        double a = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        view->DownloadQSXX();
        double b = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        view->ShowVSTGrid();
        double c = Seconds(t0);
        std::printf("  parts: load %.3f, arrears loop %.3f, grid %.3f\n", a, b, c);
    }
    run.load = Median(loads);
    run.view = Median(views);
    if (view->viewer->vstMain()->RootNodeCount() != run.rows) Fail("the view shows another number of rows");

    // Every row ticked, the last one scrolled into view, then one paint of the grid.
    TVirtualStringTree* tree = view->viewer->vstMain();
    for (PVirtualNode node = tree->GetFirst(); node; node = tree->GetNext(node))
        tree->SetCheckState(node, vtree::csCheckedNormal);
    PVirtualNode last = tree->GetFirst();
    while (PVirtualNode next = tree->GetNext(last))
        last = next;
    tree->ScrollIntoView(last);
    vcl::Application->ProcessMessages();
    auto getText = tree->OnGetText;
    tree->OnGetText = [&](TBaseVirtualTree* s, PVirtualNode n, TColumnIndex c, vtree::TVSTTextType t,
                          rtl::WideString& text) {
        ++run.texts;
        getText(s, n, c, t, text);
    };
    uint32_t first = 0, end = 0;
    tree->GetVisibleRange(first, end);
    run.visibleRows = static_cast<int>(end - first);
    tree->Invalidate();
    winapi::UpdateWindow(tree->Handle());
    tree->OnGetText = getText;

    view->Free();
    window->Free();
    vcl::Application->ProcessMessages();
    manager = nullptr;
    host->UnloadAll();
    return run;
}

} // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::InitializeApplication();
    std::string pattern = (std::filesystem::temp_directory_path() / "qor_views_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path folder = pattern;
    for (int items : {10000, 100000}) {
        FrameFinalize();
        TRun run = Measure(folder, items);
        std::printf(
            "%d items: LoadTaxPayItems %.3f s, view shown %.3f s, ratio %.2f (goal 2.00); "
            "paint after ticking all and scrolling to the end asked %d cell texts for %d visible rows "
            "of 12 columns\n",
            items, run.load, run.view, run.view / run.load, run.texts, run.visibleRows);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    vcl::FinalizeApplication();
    return 0;
}
