// The later roads of Brisco's payment manager through the real plug-in, on a database file:
//   1. GetTaxPaymentResultsWithThread of 100 and 1,000 items (one J147 batch): at most 12x.
//   2. DownLoadJKJLCXItems of 2,500 items (100 J160 requests of 25, the load of the local items
//      included): within 2x of the time the bureau's handlers take alone for the same requests,
//      on a ledger that builds its indexes again as it did in the download.
//   3. ExportObjects of 10,000 records: within 3x of libxlsxwriter writing the same cells
//      directly (both stream rows, constant memory), under 2 KiB of memory per record.
// Each goal is measured at its size and at 10x; times are wall clock, the fastest of a few
// rounds, each round on a new database file in a folder of its own. Build the plug-in first:
// ninja brisco scjy_rest_bench.
#include <malloc.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../scjy_pay/f_QOR_SCJY_TaxPayMgrIntf.h"
#include "BenchSupport.h"
#include "HostExcel.h"
#include "HostNetManager.h"
#include "HostServices.h"

namespace {

namespace fs = std::filesystem;
constexpr char kOffice[] = "13701020000";

std::string Numbered(const char* prefix, int i) {
    char text[40];
    std::snprintf(text, sizeof text, "%s%016d", prefix, i);
    return text;
}

using bench::TempFolder;
using bench::WallSeconds;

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

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// n investors with one declaration each, each paid once (a payment with a ticket); every other
// one still owes.
bureau::TLedger Ledger(int n) {
    bureau::TLedger ledger = bureau::TLedger::Seed();
    ledger.investors.clear();
    ledger.declarations.clear();
    ledger.payments.clear();
    for (int i = 0; i < n; ++i) {
        bureau::TInvestor investor{Numbered("37", i),     Numbered("1021", i),          "201",
                                   Numbered("370102", i), "投资人" + std::to_string(i), "156"};
        bureau::TLevyLine line;
        line.ybtskxh = Numbered("2001", i);
        line.ybtye = rtl::Currency::FromInt(i % 2 ? 0 : 100);
        line.skssswjgDm = kOffice;
        line.version = "1";
        ledger.declarations.push_back({investor.nsrdah, Numbered("1001", i), "", "", {line}});
        bureau::TPayment paid;
        paid.code = "J100";
        paid.yblsh = Numbered("Y", i);
        paid.owner = investor.nsrdah;
        paid.sbxhs = {Numbered("1001", i)};
        paid.state = "paid";
        paid.dzsphm = Numbered("3370", i);
        paid.amount = rtl::Currency::FromRaw(1234500);
        paid.jkrq = "2024-04-10";
        ledger.payments.push_back(paid);
        ledger.investors.push_back(investor);
    }
    return ledger;
}

class TTimedBureau : public bureau::ITransport {
public:
    explicit TTimedBureau(std::shared_ptr<bureau::TBureau> bureau) : bureau_(std::move(bureau)) {}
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

// A fresh host on a new database file with the plug-in and n payment rows.
struct Road {
    TempFolder folder{"scjy_rest_bench"};
    std::string dbPath = folder.File("host.db");
    std::unique_ptr<host::THost> host = std::make_unique<host::THost>();
    std::unique_ptr<host::THostServices> services;
    com::ComPtr<ISCJYTaxPayManager> manager;
    std::shared_ptr<TTimedBureau> timed;
    com::ComPtr<host::THostNetManager> net;

    explicit Road(int n) {
        host::THostServiceOptions options;
        options.databasePath = dbPath;
        options.ledger = Ledger(n);
        services = std::make_unique<host::THostServices>(host::THostServices::Install(*host, options));
        timed = std::make_shared<TTimedBureau>(services->BureauPtr());
        net = host::NewNetManager(timed);
        host->GlobalAccess().SetNetManager(net.Get());
        std::string fill;
        for (int i = 0; i < n; ++i)
            fill +=
                "INSERT INTO QOR_SCJY_JKZB (KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH) VALUES(1,'" +
                std::to_string(1001 + i) + "','2024-01-01','2024-03-31',1,1,'" + Numbered("1001", i) + "');";
        com::ComPtr<IDBCommand> command;
        services->Database().CreateCommand(nullptr, &command);
        if (!services->Database().BeginTrans() || !command->ExecuteSQL(rtl::W(fill)) ||
            !services->Database().Commit())
            std::abort();
        host->Load(host::THost::ExecutableFolder() + "libbrisco.so");
        com::ComPtr<com::IInterface> made;
        if (!host->Factory().CreateSingleton(com::GUIDToWideString(ISCJYTaxPayManager::IID),
                                             ISCJYTaxPayManager::IID, &made))
            std::abort();
        manager = made.As<ISCJYTaxPayManager>();
    }
    ~Road() {
        manager = nullptr;
        host->UnloadAll();
        services.reset();
        host.reset();
    }
    com::ComPtr<ISCJYTaxPayItems> Items() {
        com::ComPtr<ISCJYTaxPayItems> items;
        if (manager->LoadTaxPayItems(items, nullptr, nullptr) != 0) std::abort();
        return items;
    }
    com::ComPtr<ISCJYJKJLCXItems> Records() {
        com::ComPtr<ISCJYJKJLCXItems> records;
        if (manager->DownLoadJKJLCXItems(records, nullptr, nullptr) != 0) std::abort();
        return records;
    }
};

double Results(int n) {
    double fastest = 1e9;
    for (int round = 0; round < 3; ++round) {
        Road road(n);
        auto items = road.Items();
        double start = WallSeconds();
        if (road.manager->GetTaxPaymentResultsWithThread(items.Get(), nullptr) != 1) std::abort();
        fastest = std::min(fastest, WallSeconds() - start);
    }
    return fastest;
}

struct TDownload {
    double total = 1e9, bureau = 0, handlers = 1e9, load = 1e9;
};

TDownload Download(int n) {
    TDownload best;
    for (int round = 0; round < 3; ++round) {
        Road road(n);
        road.timed->seconds = 0;
        auto start = std::chrono::steady_clock::now();
        auto records = road.Records();
        double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (records->Count() != n) std::abort();
        // The handlers alone: the same requests answered again straight by the bureau's router,
        // without the request service, the recording or the plug-in. The download's first
        // request made the ledger build its indexes; the replay starts without them too, so that
        // it does the same work and not less.
        bureau::TBureau& b = road.services->Bureau();
        const std::vector<bureau::TExchange> sent = b.Received("J160");
        b.Ledger().Reindex();
        auto again = std::chrono::steady_clock::now();
        for (const auto& exchange : sent)
            if (b.Answer(exchange).result != 0) std::abort();
        double handlers = std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count();
        // The exchanges are a share of the fastest run; the handlers alone are timed on their
        // own and their fastest replay is the baseline, so that one slow replay on a busy
        // machine does not swing the ratio.
        if (total < best.total) {
            best.total = total;
            best.bureau = road.timed->seconds;
        }
        best.handlers = std::min(best.handlers, handlers);
        // The download's first step alone, for the share of it that is the local load.
        auto load = std::chrono::steady_clock::now();
        if (road.Items()->Count() != n) std::abort();
        best.load = std::min(best.load,
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - load).count());
    }
    return best;
}

// The same cells written by libxlsxwriter alone, rows streamed.
double Direct(const std::vector<std::vector<std::string>>& rows, const std::string& file) {
    double start = WallSeconds();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    std::string tmp = fs::path(file).parent_path().string();
    options.tmpdir = tmp.data();
    lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].empty())
                worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                       rows[r][c].c_str(), nullptr);
    if (workbook_close(book) != LXW_NO_ERROR) std::abort();
    return WallSeconds() - start;
}

struct TExport {
    double plugin = 1e9, direct = 1e9;
    double bytesPerRecord = 0; // growth of the resident peak
    double heldPerRecord = 0;  // heap the export still holds after it (the workbook's cells)
};

TExport Export(int n) {
    TExport best;
    TempFolder out("scjy_rest_bench_export");
    const std::string file = out.File("records.xlsx");
    for (int round = 0; round < 3; ++round) {
        Road road(n);
        auto records = road.Records();
        com::ComPtr<host::THostExportJob> job(new host::THostExportJob());
        job->SetDataSet(records.Get());
        job->SetFileName(rtl::W(file));
        malloc_trim(0);
        ResetPeak();
        long before = StatusKiB("VmRSS");
        const size_t heapBefore = mallinfo2().uordblks;
        double start = WallSeconds();
        if (road.manager->ExportObjects(job.Get(), nullptr) != 0) std::abort();
        best.plugin = std::min(best.plugin, WallSeconds() - start);
        best.bytesPerRecord = std::max(best.bytesPerRecord, (StatusKiB("VmHWM") - before) * 1024.0 / n);
        best.heldPerRecord =
            std::max(best.heldPerRecord, (static_cast<double>(mallinfo2().uordblks) - heapBefore) / n);
        std::vector<std::vector<std::string>> rows = road.services->Excel().Workbook().sheets.at(0).rows;
        best.direct = std::min(best.direct, Direct(rows, file + ".direct.xlsx"));
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    // One part alone when named: results, download or export; a download size alone when given.
    const std::string only = argc > 1 ? argv[1] : "";
    const int size = argc > 2 ? std::atoi(argv[2]) : 0;
    if (only.empty() || only == "results") {
        const double r100 = Results(100), r1000 = Results(1000), r10000 = Results(10000);
        std::printf("GetTaxPaymentResultsWithThread, wall clock: 100 items %.2f ms, 1,000 %.2f ms, 10,000 "
                    "%.2f ms\n",
                    r100 * 1e3, r1000 * 1e3, r10000 * 1e3);
        std::printf("  1,000 / 100 = %.2f (goal: at most 12.00); 10,000 / 1,000 = %.2f\n", r1000 / r100,
                    r10000 / r1000);
    }
    if (only.empty() || only == "download")
        for (int n : {2500, 25000}) {
            if (size != 0 && n != size) continue;
            TDownload d = Download(n);
            std::printf(
                "DownLoadJKJLCXItems of %d local items (%d J160 requests of 25, every "
                "declaration paid once, one record each): %.2f ms wall clock, its load of the local items "
                "included; the "
                "bureau's exchanges within it %.2f ms, ratio %.2f; the bureau's handlers alone on the "
                "same requests, the ledger's indexes built again as in the download, %.2f ms, ratio %.2f "
                "(goal: at most 2.00); LoadTaxPayItems of the same "
                "items alone %.2f ms\n",
                n, (n + 24) / 25, d.total * 1e3, d.bureau * 1e3, d.total / d.bureau, d.handlers * 1e3,
                d.total / d.handlers, d.load * 1e3);
        }
    if (only.empty() || only == "export")
        for (int n : {10000, 100000}) {
            TExport e = Export(n);
            std::printf("ExportObjects %d records, wall clock: %.2f ms, libxlsxwriter alone on the same "
                        "cells %.2f ms, ratio %.2f (goal: "
                        "at most 3.00); "
                        "resident peak +%.0f and heap held %.0f bytes per record (goal: under 2048)\n",
                        n, e.plugin * 1e3, e.direct * 1e3, e.plugin / e.direct, e.bytesPerRecord,
                        e.heldPerRecord);
        }
    return 0;
}
