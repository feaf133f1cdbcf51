// PayTax_SFXY followed by FeedBack_SFXY of 100, 1,000 and 10,000 payment items through the
// real Brisco plug-in loaded by the host, against the in-process simulated bureau: each item
// is claimed, sent in one batch (J100), asked for feedback in another (J101) and its verdict
// saved. Runs on a database file in a temporary folder (WAL, synchronous=FULL, the bureau's
// ledger in its own file beside it, as the host program has them; the bureau books the answers
// of one batch in one commit of it) and, beside it, in memory.
// Goals: 10,000 items cost at most 11x of 1,000, and 1,000 at most 11x of 100; at most two
// syncs of the host database per batch and step (the claims, the verdicts), plus checkpoints,
// counted by a VFS that wraps the default one; 10,000 on a file within 3x of memory.
// Each run starts from a fresh host whose items are loaded with agreements and arrears; only
// the payment and its feedback are timed. Everything is measured on one clock (steady, wall
// time: a commit on a file waits for the disk), the bureau's handlers included, so that its
// share can be taken off the same figure (both steps, and the payment step's J100 alone).
// Medians of the rounds; the sizes take turns, so a busy machine slows them alike. Build the
// plug-in first: ninja brisco scjy_pay_bench.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../scjy_pay/f_QOR_SCJY_TaxPayMgrIntf.h"
#include "BureauStore.h"
#include "HostNetManager.h"
#include "HostServices.h"

namespace {

// Counts the syncs that reach the host database's files (its WAL: the commits; the database
// file itself: the checkpoints), through a VFS that wraps the default one.
namespace syncs {

int64_t walSyncs = 0, fileSyncs = 0;
sqlite3_vfs* real = nullptr;
sqlite3_vfs counting;
sqlite3_io_methods methods;

struct TFile {
    sqlite3_file base;
    sqlite3_file* real;
    int64_t* counter; // nil for files other than the host database's
};

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<TFile*>(f)->real;
}
const sqlite3_io_methods* M(sqlite3_file* f) {
    return Real(f)->pMethods;
}

void Install() {
    real = sqlite3_vfs_find(nullptr);
    counting = *real;
    counting.iVersion = 2;
    counting.zName = "qor-counting";
    counting.szOsFile = static_cast<int>(sizeof(TFile)) + real->szOsFile;
    counting.pNext = nullptr;
    counting.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
        auto* own = reinterpret_cast<TFile*>(f);
        own->real = reinterpret_cast<sqlite3_file*>(own + 1);
        own->counter = nullptr;
        const int rc = real->xOpen(real, name, own->real, flags, out);
        own->base.pMethods = own->real->pMethods ? &methods : nullptr;
        const std::string path = name ? name : "";
        if (path.find("-bureau") == std::string::npos && path.find("host.db") != std::string::npos)
            own->counter =
                path.size() > 4 && path.compare(path.size() - 4, 4, "-wal") == 0 ? &walSyncs : &fileSyncs;
        return rc;
    };
    counting.xDelete = [](sqlite3_vfs*, const char* n, int d) { return real->xDelete(real, n, d); };
    counting.xAccess = [](sqlite3_vfs*, const char* n, int f, int* r) {
        return real->xAccess(real, n, f, r);
    };
    counting.xFullPathname = [](sqlite3_vfs*, const char* n, int size, char* out) {
        return real->xFullPathname(real, n, size, out);
    };
    counting.xDlOpen = [](sqlite3_vfs*, const char* n) { return real->xDlOpen(real, n); };
    counting.xDlError = [](sqlite3_vfs*, int n, char* m) { real->xDlError(real, n, m); };
    counting.xDlSym = [](sqlite3_vfs*, void* h, const char* s) { return real->xDlSym(real, h, s); };
    counting.xDlClose = [](sqlite3_vfs*, void* h) { real->xDlClose(real, h); };
    counting.xRandomness = [](sqlite3_vfs*, int n, char* out) { return real->xRandomness(real, n, out); };
    counting.xSleep = [](sqlite3_vfs*, int us) { return real->xSleep(real, us); };
    counting.xCurrentTime = [](sqlite3_vfs*, double* t) { return real->xCurrentTime(real, t); };
    counting.xGetLastError = [](sqlite3_vfs*, int n, char* m) { return real->xGetLastError(real, n, m); };
    counting.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) {
        return real->xCurrentTimeInt64(real, t);
    };

    methods.iVersion = 3;
    methods.xClose = [](sqlite3_file* f) { return M(f)->xClose(Real(f)); };
    methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return M(f)->xRead(Real(f), b, n, o);
    };
    methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        return M(f)->xWrite(Real(f), b, n, o);
    };
    methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return M(f)->xTruncate(Real(f), n); };
    methods.xSync = [](sqlite3_file* f, int flags) {
        if (int64_t* counter = reinterpret_cast<TFile*>(f)->counter) ++*counter;
        return M(f)->xSync(Real(f), flags);
    };
    methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return M(f)->xFileSize(Real(f), n); };
    methods.xLock = [](sqlite3_file* f, int l) { return M(f)->xLock(Real(f), l); };
    methods.xUnlock = [](sqlite3_file* f, int l) { return M(f)->xUnlock(Real(f), l); };
    methods.xCheckReservedLock = [](sqlite3_file* f, int* r) { return M(f)->xCheckReservedLock(Real(f), r); };
    methods.xFileControl = [](sqlite3_file* f, int op, void* a) {
        return M(f)->xFileControl(Real(f), op, a);
    };
    methods.xSectorSize = [](sqlite3_file* f) { return M(f)->xSectorSize(Real(f)); };
    methods.xDeviceCharacteristics = [](sqlite3_file* f) { return M(f)->xDeviceCharacteristics(Real(f)); };
    methods.xShmMap = [](sqlite3_file* f, int r, int s, int e, void volatile** p) {
        return M(f)->xShmMap(Real(f), r, s, e, p);
    };
    methods.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
        return M(f)->xShmLock(Real(f), o, n, fl);
    };
    methods.xShmBarrier = [](sqlite3_file* f) { M(f)->xShmBarrier(Real(f)); };
    methods.xShmUnmap = [](sqlite3_file* f, int d) { return M(f)->xShmUnmap(Real(f), d); };
    methods.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
        return M(f)->xFetch(Real(f), o, n, p);
    };
    methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
        return M(f)->xUnfetch(Real(f), o, p);
    };
    sqlite3_vfs_register(&counting, 1);
}

} // namespace syncs

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kOffice[] = "13701020000";

std::string Numbered(const char* prefix, int i) {
    char text[40];
    std::snprintf(text, sizeof text, "%s%016d", prefix, i);
    return text;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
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

// The bureau behind the request service, with the time its handlers take on the bench's clock.
class TTimedBureau : public bureau::ITransport {
public:
    explicit TTimedBureau(std::shared_ptr<bureau::TBureau> bureau) : bureau_(std::move(bureau)) {}
    bureau::TReply Exchange(const bureau::TExchange& request) override {
        auto start = Clock::now();
        bureau::TReply reply = bureau_->Exchange(request);
        spent += Clock::now() - start;
        return reply;
    }
    bool Admit(const bureau::TExchange& request, bureau::TError& error) override {
        return bureau_->Admit(request, error);
    }
    bureau::TPick Pick(const bureau::TPendingList& pending, size_t finished) override {
        return bureau_->Pick(pending, finished);
    }
    std::vector<bureau::TReply> ExchangeBatch(const bureau::TPendingList& pending) override {
        auto start = Clock::now();
        std::vector<bureau::TReply> replies = bureau_->ExchangeBatch(pending);
        spent += Clock::now() - start;
        return replies;
    }

    Clock::duration spent{};

private:
    std::shared_ptr<bureau::TBureau> bureau_;
};

struct TCost {
    double total = 0, bureau = 0;           // seconds
    double pay = 0;                         // of the total, the payment step
    double payBureau = 0;                   // of the bureau's time, the payment step's (J100)
    double payCommits = 0, feedCommits = 0; // host database, per item
    double bureauCommits = 0;               // the bureau's ledger file, per item over both steps
    double paySyncs = 0, feedSyncs = 0;     // host database WAL syncs per batch (the commits)
    double checkpointSyncs = 0;             // host database file syncs over both steps
    double Own() const { return total - bureau; }
};

// A fresh host with the plug-in and n items ready to pay, on a file or in memory.
struct Road {
    fs::path folder;
    std::unique_ptr<host::THost> host = std::make_unique<host::THost>();
    std::unique_ptr<host::THostServices> services;
    com::ComPtr<ISCJYTaxPayManager> manager;
    com::ComPtr<ISCJYTaxPayItems> items;
    std::shared_ptr<TTimedBureau> timed;
    com::ComPtr<host::THostNetManager> net;
    int count;

    Road(int n, bool onFile) : count(n) {
        static int made = 0;
        folder = fs::temp_directory_path() /
                 ("qor-pay-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        fs::create_directories(folder);
        host::THostServiceOptions options;
        options.ledger = Ledger(n);
        if (onFile) {
            options.databasePath = (folder / "host.db").string();
            options.ledgerPath = options.databasePath + "-bureau";
        }
        services = std::make_unique<host::THostServices>(host::THostServices::Install(*host, options));
        // As the program runs: the bureau counts what it received and keeps no copy.
        services->Bureau().KeepReceived(false);
        timed = std::make_shared<TTimedBureau>(services->BureauPtr());
        net = host::NewNetManager(timed);
        host->GlobalAccess().SetNetManager(net.Get());
        Fill(n);

        host->Load(host::THost::ExecutableFolder() + "libbrisco.so");
        com::ComPtr<com::IInterface> made_;
        if (!host->Factory().CreateSingleton(com::GUIDToWideString(ISCJYTaxPayManager::IID),
                                             ISCJYTaxPayManager::IID, &made_))
            std::abort();
        manager = made_.As<ISCJYTaxPayManager>();
        com::ComPtr<ISCJYTaxPayCondition> condition;
        manager->CreateCondition(&condition);
        condition->SetJKLXList({0, 1});
        if (manager->LoadTaxPayItems(items, condition.Get(), nullptr) != 0 || items->Count() != n)
            std::abort();
        if (manager->DownLoadQSXX(items, nullptr) != 0) std::abort();
    }
    ~Road() {
        items = nullptr;
        manager = nullptr;
        host->UnloadAll();
        services.reset();
        host.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The payment rows and the stored agreements, in one command (the books number the
    // investors "1001", "1002"... in ledger order).
    void Fill(int n) {
        std::string fill;
        for (int i = 0; i < n; ++i) {
            const std::string nsrid = std::to_string(1001 + i), uuid = Numbered("A000000000000000", i);
            fill +=
                "INSERT INTO QOR_SCJY_JKZB (KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH, SFXYDJUUID) "
                "VALUES(1,'" +
                nsrid + "','2024-01-01','2024-03-31',1,1,'" + Numbered("1001", i) + "','" + uuid + "');" +
                "INSERT INTO QOR_SCJY_SFXY (KJYWRID, NSRID, SFXYDJUUID, DJXH, SKSSSWJGDM, SFXYH, YHHBDM, "
                "JKZH, SFXYZTDM) VALUES(1,'" +
                nsrid + "','" + uuid + "','" + Numbered("1021", i) + "','" + kOffice + "','" +
                Numbered("3701", i) + "','102','" + Numbered("6222", i) + "','02');";
        }
        com::ComPtr<IDBCommand> command;
        services->Database().CreateCommand(nullptr, &command);
        if (!command->ExecuteSQL(rtl::W(fill))) std::abort();
    }

    int64_t BureauCommits() {
        bureau::TStore* store = services->Bureau().Ledger().Store();
        return store ? store->Commits() : 0;
    }

    // Every item is sent and reported paid; anything else is a broken run.
    TCost PayAndFetch() {
        host::THostDatabase& db = services->Database();
        timed->spent = {};
        const int64_t bureau0 = BureauCommits(), commits0 = db.Commits();
        const int64_t wal0 = syncs::walSyncs, file0 = syncs::fileSyncs;
        const auto start = Clock::now();
        if (manager->PayTax_SFXY(items.Get(), nullptr) != -1) std::abort();
        const int64_t commits1 = db.Commits(), wal1 = syncs::walSyncs;
        const auto sent = Clock::now();
        const Clock::duration payBureau = timed->spent;
        if (manager->FeedBack_SFXY(items.Get(), nullptr) != 0) std::abort();
        const auto end = Clock::now();
        TCost cost;
        cost.total = Seconds(end - start);
        cost.pay = Seconds(sent - start);
        cost.bureau = Seconds(timed->spent);
        cost.payBureau = Seconds(payBureau);
        cost.payCommits = double(commits1 - commits0) / count;
        cost.feedCommits = double(db.Commits() - commits1) / count;
        cost.bureauCommits = double(BureauCommits() - bureau0) / count;
        cost.paySyncs = double(wal1 - wal0);
        cost.feedSyncs = double(syncs::walSyncs - wal1);
        cost.checkpointSyncs = double(syncs::fileSyncs - file0);
        if (services->Bureau().ReceivedCount("J101") != static_cast<size_t>(count)) std::abort();
        com::ComPtr<IDBQuery> paid;
        db.CreateQuery(0, &paid);
        if (!paid->OpenSQL(u"select 1 from QOR_SCJY_JKZB where JKZT = 1") || paid->RecordCount() != count)
            std::abort();
        return cost;
    }
};

TCost Median(std::vector<TCost> costs) {
    std::sort(costs.begin(), costs.end(), [](const TCost& a, const TCost& b) { return a.total < b.total; });
    return costs[costs.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // scjy_pay_bench [rounds] [one size] [file|memory]
    syncs::Install();
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> sizes = {100, 1000, 10000};
    if (argc > 2) sizes = {std::max(1, std::atoi(argv[2]))};
    std::vector<bool> storages = {true, false};
    if (argc > 3) storages = {std::string(argv[3]) == "file"};
    std::map<std::pair<bool, int>, std::vector<TCost>> runs;
    for (int round = 0; round < rounds; ++round)
        for (bool onFile : storages)
            for (int n : sizes)
                runs[{onFile, n}].push_back(Road(n, onFile).PayAndFetch());

    std::printf("PayTax_SFXY + FeedBack_SFXY, median of %d rounds (wall time, one clock)\n", rounds);
    std::printf("%-7s %7s %11s %11s %11s %11s %13s %13s %13s %13s %9s %9s %11s\n", "storage", "items",
                "total ms", "pay ms", "bureau ms", "bureau ms", "without ms", "commits/item", "commits/item",
                "bureau/item", "syncs", "syncs", "checkpoint");
    std::printf("%-7s %7s %11s %11s %11s %11s %13s %13s %13s %13s %9s %9s %11s\n", "", "", "", "", "(both)",
                "(pay)", "bureau", "(pay)", "(feedback)", "(both)", "(pay)", "(feedb.)", "syncs");
    std::map<std::pair<bool, int>, TCost> median;
    for (bool onFile : storages)
        for (int n : sizes) {
            TCost c = median[{onFile, n}] = Median(runs[{onFile, n}]);
            std::printf(
                "%-7s %7d %11.2f %11.2f %11.2f %11.2f %13.2f %13.4f %13.4f %13.4f %9.0f %9.0f %11.0f\n",
                onFile ? "file" : "memory", n, c.total * 1e3, c.pay * 1e3, c.bureau * 1e3, c.payBureau * 1e3,
                c.Own() * 1e3, c.payCommits, c.feedCommits, c.bureauCommits, c.paySyncs, c.feedSyncs,
                c.checkpointSyncs);
        }
    std::printf("\nratios (goal, figure):\n");
    for (bool onFile : {true, false}) {
        if (sizes.size() < 3) break;
        const char* storage = onFile ? "file" : "memory";
        for (auto [small, large] : {std::pair{100, 1000}, std::pair{1000, 10000}}) {
            const TCost& a = median[{onFile, small}];
            const TCost& b = median[{onFile, large}];
            std::printf("%s: %d / %d items: goal <= 11.00, figure %.2f (without the bureau %.2f)\n", storage,
                        large, small, b.total / a.total, b.Own() / a.Own());
        }
    }
    if (sizes.size() < 3) return 0;
    const TCost& big = median[{true, 10000}];
    std::printf("file: durable commits of the host database per item and step: pay %.4f, feedback %.4f\n",
                big.payCommits, big.feedCommits);
    std::printf("file / memory at 10,000 items: goal <= 3.00, figure %.2f\n",
                big.total / median[{false, 10000}].total);
    std::printf(
        "file, 10,000 items in one batch: host WAL syncs (commits) pay %.0f, feedback %.0f "
        "(goal <= 2 each), checkpoint syncs %.0f; without the bureau, file / memory %.2f (goal <= 3)\n",
        big.paySyncs, big.feedSyncs, big.checkpointSyncs, big.Own() / median[{false, 10000}].Own());
    return 0;
}
