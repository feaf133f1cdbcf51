// LoadTaxPayItems of 10,000 payment items, each with its investor's two agreements, the
// last used agreement and the stored arrears, through the real Brisco plug-in loaded by the
// host, beside the floor: the same rows read with the sqlite3 C API in the same program
// (prepared statements, one pass of the payment table and the same per-row selects).
// Goals: the load within 10x of the floor; under 4 KiB of heap per loaded item.
// Build the plug-in first: ninja brisco scjy_load_bench.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "../scjy_pay/f_QOR_SCJY_TaxPayMgrIntf.h"
#include "HostDatabaseSchema.h"
#include "HostServices.h"

namespace {

constexpr int kInvestors = 2000;
constexpr int kPeriodsEach = 5;
constexpr int kItems = kInvestors * kPeriodsEach;

std::string Nsrid(int i) {
    return "N" + std::to_string(100000 + i);
}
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
std::string FillScript() {
    std::string sql;
    for (int i = 0; i < kInvestors; ++i) {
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

host::THostBooks Books() {
    host::THostBooks books;
    for (int i = 0; i < kInvestors; ++i) {
        host::TTaxpayerRecord t;
        t.NSRID = Nsrid(i);
        t.XM = "投资人" + std::to_string(i);
        t.ZJLXDM = "201";
        t.ZJHM = "3701021980010" + std::to_string(10000 + i);
        books.taxpayers.push_back(t);
        host::TAssessedRecord a;
        a.NSRID = t.NSRID;
        a.XM = t.XM;
        a.ZJLXDM = t.ZJLXDM;
        a.ZJHM = t.ZJHM;
        books.assessed.push_back(a);
    }
    return books;
}

// The host with the plug-in, its manager and the filled database.
struct Plugin {
    std::unique_ptr<host::THost> host = std::make_unique<host::THost>();
    std::unique_ptr<host::THostServices> services;
    com::ComPtr<ISCJYTaxPayManager> manager;
    com::ComPtr<ISCJYTaxPayCondition> condition;

    Plugin() {
        host::THostServiceOptions options;
        options.books = Books();
        services = std::make_unique<host::THostServices>(host::THostServices::Install(*host, options));
        com::ComPtr<IDBCommand> fill;
        services->Database().CreateCommand(nullptr, &fill);
        // A command runs its statements all or none, in one transaction of its own.
        if (!fill->ExecuteSQL(rtl::W(FillScript()))) std::abort();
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

struct Raw {
    sqlite3* db = nullptr;
    sqlite3_stmt *items = nullptr, *agreements = nullptr, *lastUsed = nullptr, *arrears = nullptr;

    Raw() {
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_exec(db, host::HostDatabaseSchema().data(), nullptr, nullptr, nullptr);
        if (sqlite3_exec(db, ("BEGIN;" + FillScript() + "COMMIT;").c_str(), nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            std::abort();
        sqlite3_prepare_v2(db,
                           "SELECT * FROM QOR_SCJY_JKZB WHERE KJYWRID = 1 AND JKLX IN (0,1,2) AND JKZT IN "
                           "(0,2,5,6) ORDER BY rowid DESC",
                           -1, &items, nullptr);
        sqlite3_prepare_v2(db, "SELECT * FROM QOR_SCJY_SFXY WHERE KJYWRID = 1 AND NSRID = ?", -1, &agreements,
                           nullptr);
        sqlite3_prepare_v2(
            db,
            "SELECT SFXYDJUUID FROM QOR_SCJY_JKZB WHERE KJYWRID = 1 AND NSRID = ?1 AND SKSSQZ = "
            "(SELECT max(SKSSQZ) FROM QOR_SCJY_JKZB WHERE KJYWRID = 1 AND NSRID = ?1)",
            -1, &lastUsed, nullptr);
        sqlite3_prepare_v2(db, "SELECT * FROM QOR_SCJY_QSXX WHERE KJYWRID = 1 AND SBXH = ?", -1, &arrears,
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

int64_t ReadAll(sqlite3_stmt* stmt) {
    int64_t sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            sum += sqlite3_column_bytes(stmt, c) + sqlite3_column_int64(stmt, c);
    sqlite3_reset(stmt);
    return sum;
}

int64_t RawRead() {
    Raw& r = TheRaw();
    int64_t sum = 0;
    while (sqlite3_step(r.items) == SQLITE_ROW) {
        const unsigned char* nsrid = sqlite3_column_text(r.items, 1);
        const unsigned char* sbxh = sqlite3_column_text(r.items, 6);
        for (int c = 0; c < sqlite3_column_count(r.items); ++c)
            sum += sqlite3_column_bytes(r.items, c) + sqlite3_column_int64(r.items, c);
        sqlite3_bind_text(r.agreements, 1, reinterpret_cast<const char*>(nsrid), -1, SQLITE_TRANSIENT);
        sum += ReadAll(r.agreements);
        sqlite3_bind_text(r.lastUsed, 1, reinterpret_cast<const char*>(nsrid), -1, SQLITE_TRANSIENT);
        sum += ReadAll(r.lastUsed);
        sqlite3_bind_text(r.arrears, 1, reinterpret_cast<const char*>(sbxh), -1, SQLITE_TRANSIENT);
        sum += ReadAll(r.arrears);
    }
    sqlite3_reset(r.items);
    return sum;
}

int64_t PluginLoad() {
    Plugin& p = ThePlugin();
    com::ComPtr<ISCJYTaxPayItems> items;
    if (p.manager->LoadTaxPayItems(items, p.condition.Get(), nullptr) != 0 || items->Count() != kItems)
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

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// The heap that a load's items hold while they are alive.
double HeapPerItem() {
    Plugin& p = ThePlugin();
    com::ComPtr<ISCJYTaxPayItems> items;
    size_t before = mallinfo2().uordblks;
    p.manager->LoadTaxPayItems(items, p.condition.Get(), nullptr);
    size_t after = mallinfo2().uordblks;
    return static_cast<double>(after - before) / items->Count();
}

void PrintGoals() {
    constexpr int kRounds = 10;
    double fastestRaw = 1e9, fastestLoad = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        double start = ThreadSeconds();
        benchmark::DoNotOptimize(RawRead());
        fastestRaw = std::min(fastestRaw, ThreadSeconds() - start);
        start = ThreadSeconds();
        benchmark::DoNotOptimize(PluginLoad());
        fastestLoad = std::min(fastestLoad, ThreadSeconds() - start);
    }
    double perItem = HeapPerItem();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("fastest of %d: raw sqlite3 read %.2f ms, LoadTaxPayItems %.2f ms of %d items\n", kRounds,
                fastestRaw * 1e3, fastestLoad * 1e3, kItems);
    std::printf("LoadTaxPayItems / raw sqlite3 = %.2f (goal 10.00)\n", fastestLoad / fastestRaw);
    std::printf("heap per loaded item %.0f bytes (goal 4096); peak resident set %ld KiB\n", perItem,
                usage.ru_maxrss);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_plugin = new Plugin();
    g_raw = new Raw();
    benchmark::RunSpecifiedBenchmarks();
    PrintGoals();
    benchmark::Shutdown();
    delete g_raw;
    delete g_plugin;
    return 0;
}
