// LoadTaxPayItems of 10,000 and 100,000 payment items, each with its investor's two
// agreements, the last used agreement and the stored arrears, through the real Brisco plug-in
// loaded by the host on a database file in a temporary folder, beside the floor: the rows
// that the load needs read with the sqlite3 C API from a file with the same tables, each
// column decoded once by its type, as a hand-written reader would.
// Goals: 10,000 items within 3x of the floor and under 3 KiB of heap per loaded item;
// 100,000 items within 11x of 10,000. Times are wall clock, the fastest of five rounds.
// Build the plug-in first: ninja brisco scjy_load_bench.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "../scjy_pay/f_QOR_SCJY_TaxPayMgrIntf.h"
#include "BenchSupport.h"
#include "HostDatabaseSchema.h"
#include "HostServices.h"

namespace {

using bench::Books;
using bench::Nsrid;
using bench::TempFolder;
using bench::WallSeconds;

constexpr int kPeriodsEach = 5;
constexpr int kItems = 10000;
constexpr int kManyItems = 100000;
constexpr int kRounds = 5;

std::string Sbxh(int i, int p) {
    return "10015124000" + std::to_string(100000 + i) + std::to_string(p);
}
std::string Uuid(int i, int k) {
    char text[40];
    std::snprintf(text, sizeof text, "%08X4C5790B874DB4493%06d%02d", 0x5A5A0000u + i, i, k);
    return text;
}
std::string Period(int p, bool end) {
    static const char* starts[] = {"2023-01-01", "2023-04-01", "2023-07-01", "2023-10-01", "2024-01-01"};
    static const char* ends[] = {"2023-03-31", "2023-06-30", "2023-09-30", "2023-12-31", "2024-03-31"};
    return end ? ends[p] : starts[p];
}

// Every statement that fills the tables, the same for both databases.
std::string FillScript(int investors) {
    std::string sql;
    for (int i = 0; i < investors; ++i) {
        for (int k = 0; k < 2; ++k)
            sql += "INSERT INTO QOR_SCJY_SFXY VALUES(1,'" + Nsrid(i) + "','" + Uuid(i, k) +
                   "','1013701020000" + std::to_string(100000 + i) + "','1370102000" + std::to_string(k) +
                   "','3701" + std::to_string(100000 + i) +
                   "','102','中国工商银行','102451000010','370102','102451000010'," +
                   "'102451000010','62220216020" + std::to_string(10000000 + i) + "','张三','1','验证通过'," +
                   "'2023-02-01','1','2024-01-05 10:00:00');";
        for (int p = 0; p < kPeriodsEach; ++p) {
            sql += "INSERT INTO QOR_SCJY_JKZB (KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH, JKLX, JKZT, "
                   "SFXYDJUUID) VALUES(1,'" +
                   Nsrid(i) + "','" + Period(p, false) + "','" + Period(p, true) + "',1,1,'" + Sbxh(i, p) +
                   "',1,0,'" + Uuid(i, p % 2) + "');";
            sql += "INSERT INTO QOR_SCJY_QSXX VALUES(1,'" + Sbxh(i, p) + "','" + Sbxh(i, p) +
                   "01','13701020000','20240105',1.25,1234.56);";
        }
    }
    return sql;
}

// The host with the plug-in, its manager and the filled database.
struct Plugin {
    const int items;
    std::unique_ptr<host::THost> host = std::make_unique<host::THost>();
    std::unique_ptr<host::THostServices> services;
    com::ComPtr<ISCJYTaxPayManager> manager;
    com::ComPtr<ISCJYTaxPayCondition> condition;

    Plugin(const TempFolder& folder, int itemCount) : items(itemCount) {
        host::THostServiceOptions options;
        options.databasePath = folder.File("host.db");
        options.books = Books(items / kPeriodsEach);
        services = std::make_unique<host::THostServices>(host::THostServices::Install(*host, options));
        com::ComPtr<IDBCommand> fill;
        services->Database().CreateCommand(nullptr, &fill);
        // A command runs its statements all or none, in one transaction of its own.
        if (!fill->ExecuteSQL(rtl::W(FillScript(items / kPeriodsEach)))) std::abort();
        host->Load(host::THost::ExecutableFolder() + "libbrisco.so");
        com::ComPtr<com::IInterface> made;
        if (!host->Factory().CreateSingleton(com::GUIDToWideString(ISCJYTaxPayManager::IID),
                                             ISCJYTaxPayManager::IID, &made))
            std::abort();
        manager = made.As<ISCJYTaxPayManager>();
        manager->CreateCondition(&condition);
        condition->SetJKLXList({0, 1, 2});
    }
    ~Plugin() {
        condition = nullptr;
        manager = nullptr;
        host->UnloadAll();
    }
};

// The floor reads what the load reads, with the statements it runs: the agent's items, and
// the agent's agreements, last used agreements and stored arrears, one pass each.
struct Raw {
    sqlite3* db = nullptr;
    sqlite3_stmt *items = nullptr, *agreements = nullptr, *lastUsed = nullptr, *arrears = nullptr;

    Raw(const TempFolder& folder, int itemCount) {
        sqlite3_open_v2(folder.File("raw.db").c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // The journal the host opens its files with, so that both read the same kind of file.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, host::HostDatabaseSchema().data(), nullptr, nullptr, nullptr);
        if (sqlite3_exec(db, ("BEGIN;" + FillScript(itemCount / kPeriodsEach) + "COMMIT;").c_str(), nullptr,
                         nullptr, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_prepare_v2(db,
                           "SELECT * FROM QOR_SCJY_JKZB WHERE KJYWRID = 1 AND JKLX IN (0,1,2) AND JKZT IN "
                           "(0,2,5,6) ORDER BY rowid DESC",
                           -1, &items, nullptr);
        sqlite3_prepare_v2(db, "SELECT * FROM QOR_SCJY_SFXY WHERE KJYWRID = 1 ORDER BY NSRID, rowid", -1,
                           &agreements, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT NSRID, SFXYDJUUID FROM QOR_SCJY_JKZB AS J WHERE KJYWRID = 1 AND SKSSQZ = "
                           "(SELECT max(SKSSQZ) FROM QOR_SCJY_JKZB WHERE KJYWRID = J.KJYWRID AND NSRID = "
                           "J.NSRID) ORDER BY rowid DESC",
                           -1, &lastUsed, nullptr);
        sqlite3_prepare_v2(db, "SELECT * FROM QOR_SCJY_QSXX WHERE KJYWRID = 1 ORDER BY rowid", -1, &arrears,
                           nullptr);
    }
    ~Raw() {
        for (sqlite3_stmt* s : {items, agreements, lastUsed, arrears})
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
};

// Made in main and freed there, before the host's own statics go.
Plugin* g_plugin = nullptr;
Raw* g_raw = nullptr;
Plugin& ThePlugin() {
    return *g_plugin;
}
Raw& TheRaw() {
    return *g_raw;
}

// Every column once, by the type the engine holds it in.
int64_t ReadAll(sqlite3_stmt* stmt) {
    int64_t sum = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                sum += static_cast<int64_t>(sqlite3_column_double(stmt, c) * 10000);
                break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                sum += sqlite3_column_bytes(stmt, c);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_reset(stmt);
    return sum;
}

int64_t RawRead() {
    Raw& r = TheRaw();
    return ReadAll(r.items) + ReadAll(r.agreements) + ReadAll(r.lastUsed) + ReadAll(r.arrears);
}

int64_t PluginLoad() {
    Plugin& p = ThePlugin();
    com::ComPtr<ISCJYTaxPayItems> items;
    if (p.manager->LoadTaxPayItems(items, p.condition.Get(), nullptr) != 0 || items->Count() != p.items)
        std::abort();
    return items->Count();
}

void BM_RawSqlite(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(RawRead());
    state.SetItemsProcessed(state.iterations() * kItems);
}
void BM_LoadTaxPayItems(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(PluginLoad());
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_RawSqlite)->Name("RawSqlite")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTaxPayItems)->Name("LoadTaxPayItems")->Unit(benchmark::kMillisecond);

// The heap that a load's items hold while they are alive.
double HeapPerItem() {
    Plugin& p = ThePlugin();
    com::ComPtr<ISCJYTaxPayItems> items;
    size_t before = mallinfo2().uordblks;
    p.manager->LoadTaxPayItems(items, p.condition.Get(), nullptr);
    size_t after = mallinfo2().uordblks;
    return static_cast<double>(after - before) / items->Count();
}

// The sizes of the two database files: the floor reads a file of the same size as the host's.
std::string FileSizes() {
    std::string sizes;
    const auto folder = std::filesystem::path(ThePlugin().services->Database().Path()).parent_path();
    for (const char* name : {"host.db", "raw.db"}) {
        std::error_code ignored;
        auto bytes = std::filesystem::file_size(folder / name, ignored);
        sizes += std::string(sizes.empty() ? "" : ", ") + name + " " + std::to_string(bytes >> 10) + " KiB";
    }
    return sizes;
}

struct TFigures {
    double raw = 1e9, load = 1e9, heapPerItem = 0;
};

// The fastest of several rounds, the two sides in turns: other work on the machine only ever
// slows a round down, and taking turns spreads it over both.
TFigures Measure(int rounds) {
    TFigures f;
    for (int round = 0; round < rounds; ++round) {
        double start = WallSeconds();
        benchmark::DoNotOptimize(RawRead());
        f.raw = std::min(f.raw, WallSeconds() - start);
        start = WallSeconds();
        benchmark::DoNotOptimize(PluginLoad());
        f.load = std::min(f.load, WallSeconds() - start);
    }
    f.heapPerItem = HeapPerItem();
    const int items = ThePlugin().items;
    std::printf(
        "%d items (%d investors, %d periods each, 2 agreements and one arrears row per item), wall "
        "clock, fastest of %d: raw sqlite3 read of the same rows %.2f ms, LoadTaxPayItems %.2f ms, heap "
        "per item %.0f bytes; database files %s\n",
        items, items / kPeriodsEach, kPeriodsEach, rounds, f.raw * 1e3, f.load * 1e3, f.heapPerItem,
        FileSizes().c_str());
    return f;
}

// The filled files written out before anything is timed: the kernel writing back the
// fill's pages while a round runs would slow that round (at 100,000 items the fill leaves
// some 80 MiB to write), which is not the read a user waits for.
void Settle(const TempFolder& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
        const int fd = open(entry.path().c_str(), O_RDONLY);
        if (fd < 0) continue;
        fsync(fd);
        close(fd);
    }
}

void Make(const TempFolder& folder, int items) {
    g_plugin = new Plugin(folder, items);
    g_raw = new Raw(folder, items);
    Settle(folder);
}
void Free() {
    delete g_raw;
    delete g_plugin;
    g_raw = nullptr;
    g_plugin = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TFigures small, large;
    {
        TempFolder folder("qor_load_bench");
        Make(folder, kItems);
        benchmark::RunSpecifiedBenchmarks();
        // As many rounds at both sizes: the fastest of more rounds comes closer to an
        // undisturbed one, which would flatter the smaller size on a busy machine.
        small = Measure(kRounds);
        Free();
    }
    {
        TempFolder folder("qor_load_bench");
        Make(folder, kManyItems);
        large = Measure(kRounds);
        Free();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident set %ld KiB\n", usage.ru_maxrss);
    std::printf("LoadTaxPayItems of %d / raw read = %.2f (goal <= 3.00)\n", kItems, small.load / small.raw);
    std::printf("heap per loaded item of %d = %.0f bytes (goal <= 3072)\n", kItems, small.heapPerItem);
    std::printf("LoadTaxPayItems of %d / of %d = %.2f (goal <= 11.00)\n", kManyItems, kItems,
                large.load / small.load);
    benchmark::Shutdown();
    return 0;
}
