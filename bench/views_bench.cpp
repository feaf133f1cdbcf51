// Opening the tripartite-agreement view through the real Brisco plug-in on a database file,
// beside LoadTaxPayItems of the same items alone, at 10,000 and 100,000 payment items, in two
// states of the items:
//   - unpaid, as a user opens the view to pay them: every item qualifies for the owed-tax
//     refresh, and the bureau knows each declaration and answers its arrears (J099). Goal:
//     the view within 2x of LoadTaxPayItems plus the bureau's J099 handlers alone (the same
//     requests answered again straight by the bureau, without the request service or the
//     plug-in);
//   - waiting for feedback (status 5): the refresh asks the bureau nothing, and the figure is
//     the load, the loop and the grid. Goal: the view within 2x of LoadTaxPayItems.
// Then every row ticked, the grid scrolled to its end and painted, counting the cell texts
// asked: a paint asks texts of the visible rows only. Times are wall clock, medians of the
// rounds. Build the plug-in first: ninja brisco views_bench. Run with QT_QPA_PLATFORM=offscreen.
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
#include "Bureau.h"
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
constexpr char kOffice[] = "13701020000";

enum class TState { Unpaid, Waiting };

const char* StateName(TState state) {
    return state == TState::Unpaid ? "unpaid, their arrears answered by the bureau"
                                   : "waiting for feedback (status 5)";
}

std::string Nsrdah(int investor) {
    return "D" + std::to_string(1000000 + investor);
}

std::string Sbxh(int investor, int period) {
    return "1001512" + std::to_string(1000000 + investor) + std::to_string(period);
}

// The investors of the host's books, each with its bureau file number.
host::THostBooks InvestorBooks(int investors) {
    host::THostBooks books = Books(investors);
    for (int i = 0; i < investors; ++i)
        books.taxpayers[static_cast<size_t>(i)].NSRDAH = Nsrdah(i);
    return books;
}

// The bureau's ledger: the same investors, and each item's declaration with tax still owed.
bureau::TLedger Ledger(int investors) {
    bureau::TLedger ledger = bureau::TLedger::Seed();
    ledger.investors.clear();
    ledger.declarations.clear();
    ledger.payments.clear();
    for (int i = 0; i < investors; ++i) {
        ledger.investors.push_back({Nsrdah(i), "1021" + std::to_string(1000000 + i), "201",
                                    "3701021980010" + std::to_string(10000 + i), "投资人" + std::to_string(i),
                                    "156"});
        for (int p = 0; p < kPeriodsEach; ++p) {
            bureau::TLevyLine line;
            line.ybtskxh = Sbxh(i, p) + "01";
            line.ybtye = rtl::Currency::FromRaw(12345600);
            line.znj = rtl::Currency::FromRaw(12500);
            line.skssswjgDm = kOffice;
            line.version = "1";
            ledger.declarations.push_back({Nsrdah(i), Sbxh(i, p), "", "", {line}});
        }
    }
    return ledger;
}

// Payment items with their agreements and stored arrears, in the state asked for.
std::string FillScript(int investors, TState state) {
    const std::string jkzt = state == TState::Unpaid ? "0" : "5";
    std::string sql = "INSERT INTO QOR_HOST_SETTINGS VALUES('SCJY','DownloadXY1','1');";
    for (int i = 0; i < investors; ++i) {
        const std::string uuid = "A" + std::to_string(100000000 + i);
        sql += "INSERT INTO QOR_SCJY_SFXY (KJYWRID, NSRID, SFXYDJUUID, YHHBMC, JKZH) VALUES(1,'" + Nsrid(i) +
               "','" + uuid + "','中国工商银行','6222021602" + std::to_string(100000 + i) + "');";
        for (int p = 0; p < kPeriodsEach; ++p) {
            const std::string sbxh = Sbxh(i, p);
            sql += "INSERT INTO QOR_SCJY_JKZB (KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH, JKLX, JKZT, "
                   "SFXYDJUUID) VALUES(1,'" +
                   Nsrid(i) + "','202" + std::to_string(p) + "-01-01','202" + std::to_string(p) +
                   "-12-31',1,1,'" + sbxh + "',1," + jkzt + ",'" + uuid + "');";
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
    double load = 0, view = 0, handlers = 0;
    size_t requests = 0;
    uint32_t rows = 0;
    int texts = 0, visibleRows = 0;
};

TRun Measure(const std::filesystem::path& folder, int items, TState state) {
    TRun run;
    auto host = std::make_unique<host::THost>();
    host::THostServiceOptions options;
    options.databasePath = (folder / ("views_" + std::to_string(items) +
                                      (state == TState::Unpaid ? "_unpaid" : "_waiting") + ".db"))
                               .string();
    options.books = InvestorBooks(items / kPeriodsEach);
    options.ledger = Ledger(items / kPeriodsEach);
    auto services = std::make_unique<host::THostServices>(host::THostServices::Install(*host, options));
    services->Funcs().SetShareData(new host::THostShareData());
    {
        com::ComPtr<IDBCommand> fill;
        services->Database().CreateCommand(nullptr, &fill);
        if (!fill->ExecuteSQL(rtl::W(FillScript(items / kPeriodsEach, state)))) {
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
    bureau::TBureau& bureau = services->Bureau();
    std::vector<bureau::TExchange> asked;
    for (int round = 0; round < 5; ++round) {
        bureau.ClearReceived();
        // The first round's requests make the handlers' baseline; the others run as a user's do.
        bureau.KeepReceived(round == 0);
        auto start = std::chrono::steady_clock::now();
        view->tmrLoadDataTimer(nullptr);
        views.push_back(Seconds(start));
        if (std::getenv("VIEWS_BENCH_PARTS")) std::printf("  view round %d: %.3f s\n", round, views.back());
        host->GlobalAccess().UIService().ProgressView().ClearCalls();
        if (round == 0) asked = bureau.Received("J099");
    }
    run.requests = asked.size();
    if (state == TState::Unpaid && run.requests != static_cast<size_t>(items))
        Fail("the view asked not every arrears");
    // The handlers alone: the J099 requests of one view answered again straight by the bureau.
    std::vector<double> handlers;
    for (int round = 0; round < 5 && !asked.empty(); ++round) {
        auto start = std::chrono::steady_clock::now();
        for (const auto& exchange : asked)
            if (bureau.Answer(exchange).result != 0) Fail("the bureau refused an arrears request");
        handlers.push_back(Seconds(start));
    }
    run.handlers = handlers.empty() ? 0 : Median(handlers);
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
        for (int k = 0; k < 3; ++k) {
            com::ComPtr<ISCJYTaxPayCondition> condition;
            manager->CreateCondition(&condition);
            condition->SetJKLXList({0, 1});
            com::ComPtr<ISCJYTaxPayItems> list;
            t0 = std::chrono::steady_clock::now();
            manager->LoadTaxPayItems(list, condition.Get(), nullptr);
            double fresh = Seconds(t0);
            t0 = std::chrono::steady_clock::now();
            manager->LoadTaxPayItems(list, condition.Get(), nullptr);
            double again = Seconds(t0);
            t0 = std::chrono::steady_clock::now();
            list = nullptr;
            std::printf("  load into a fresh list %.3f, into the same list again %.3f, list freed %.3f\n",
                        fresh, again, Seconds(t0));
        }
    }
    run.load = Median(loads);
    run.view = Median(views);
    if (view->viewer->vstMain()->RootNodeCount() != run.rows) Fail("the view shows another number of rows");

    // Every row ticked, the last one scrolled into view, then one paint of the grid. The ticks
    // go in under one update, as the grid's own "select all" puts them: each tick outside one
    // recounts the ticked rows.
    TVirtualStringTree* tree = view->viewer->vstMain();
    tree->BeginUpdate();
    for (PVirtualNode node = tree->GetFirst(); node; node = tree->GetNext(node))
        tree->SetCheckState(node, vtree::csCheckedNormal);
    tree->EndUpdate();
    if (view->viewer->Frame->chkSelectAll->Checked() != (run.rows > 0)) Fail("not every row is ticked");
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

// Arguments: the sizes to run (10000 100000 when none), "unpaid" or "waiting" for one state only.
int main(int argc, char** argv) {
    std::vector<int> sizes;
    std::vector<TState> states;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "unpaid")
            states.push_back(TState::Unpaid);
        else if (arg == "waiting")
            states.push_back(TState::Waiting);
        else if (std::atoi(argv[i]) >= kPeriodsEach)
            sizes.push_back(std::atoi(argv[i]));
        else
            Fail("unknown argument " + arg);
    }
    if (sizes.empty()) sizes = {10000, 100000};
    if (states.empty()) states = {TState::Unpaid, TState::Waiting};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::InitializeApplication();
    std::string pattern = (std::filesystem::temp_directory_path() / "qor_views_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path folder = pattern;
    for (TState state : states) {
        for (int items : sizes) {
            FrameFinalize();
            TRun run = Measure(folder, items, state);
            std::printf(
                "%d items %s: LoadTaxPayItems %.3f s, %zu J099 requests answered by the handlers alone "
                "%.3f s, view shown %.3f s; view / (load + handlers) = %.2f (goal 2.00); "
                "paint after ticking all and scrolling to the end asked %d cell texts for %d "
                "visible rows of 12 columns\n",
                items, StateName(state), run.load, run.requests, run.handlers, run.view,
                run.view / (run.load + run.handlers), run.texts, run.visibleRows);
            std::fflush(stdout);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    vcl::FinalizeApplication();
    return 0;
}
