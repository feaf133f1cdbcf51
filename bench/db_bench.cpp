// Reading 10,000 and 100,000 rows through IDBQuery beside the floor: the same rows, in a
// database file with the same tables and indexes, read with the sqlite3 C API in the same
// program. The files of each size lie in a temporary folder of their own and are opened in
// the journal mode the host uses.
// Goals, at both sizes: the query within 1.2x of the floor with the fields held, 1.3x by name.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "HostDatabase.h"
#include "HostDatabaseSchema.h"

namespace {

using bench::TempFolder;
using bench::ThreadSeconds;

constexpr int kSizes[] = {10000, 100000};
constexpr char kSelect[] =
    "SELECT KJYWRID, WYSBH, YZPZMXXH, YBTSE, ZSPMMC, SKSSQ_Q FROM JKMX WHERE KJYWRID = 1";

std::string Wysbh(int i) {
    return "WYSBH-" + std::to_string(100000 + i);
}
const char* Zspmmc(int i) {
    return i % 2 ? "个人所得税" : "income tax";
}

TempFolder& Folder() {
    static TempFolder folder("qor_db_bench");
    return folder;
}

com::ComPtr<host::THostDatabase> MakeDatabase(int rows) {
    auto db = host::THostDatabase::Open(Folder().File(("host_" + std::to_string(rows) + ".db").c_str()));
    com::ComPtr<IDBCommand> cmd;
    db->CreateCommand(nullptr, &cmd);
    db->BeginTrans();
    com::ComPtr<IDBParams> params;
    cmd->GetParams(&params);
    cmd->SetSQL(u"INSERT INTO JKMX(KJYWRID, WYSBH, YZPZMXXH, YBTSE, ZSPMMC, SKSSQ_Q) "
                u"VALUES(1, :W, :N, :A, :M, '2024-01-01')");
    for (int i = 0; i < rows; ++i) {
        params->AddParam(u"W", DBDataType::Text, rtl::W(Wysbh(i)), nullptr);
        params->AddParam(u"N", DBDataType::Integer, i, nullptr);
        params->AddParam(u"A", DBDataType::Amount, rtl::Currency::FromRaw(1234500 + i * 100), nullptr);
        params->AddParam(u"M", DBDataType::Text, rtl::W(Zspmmc(i)), nullptr);
        cmd->Execute();
    }
    db->Commit();
    return db;
}

struct Fixture {
    int rows;
    com::ComPtr<host::THostDatabase> db;
    sqlite3* raw = nullptr;
    sqlite3_stmt* select = nullptr;

    explicit Fixture(int n) : rows(n), db(MakeDatabase(n)) {
        sqlite3_open_v2(Folder().File(("raw_" + std::to_string(n) + ".db").c_str()).c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // The journal the host opens its files with, so that both read the same kind of file.
        sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(raw, host::HostDatabaseSchema().data(), nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(raw,
                           "INSERT INTO JKMX(KJYWRID, WYSBH, YZPZMXXH, YBTSE, ZSPMMC, SKSSQ_Q) "
                           "VALUES(1, ?, ?, ?, ?, '2024-01-01')",
                           -1, &ins, nullptr);
        for (int i = 0; i < rows; ++i) {
            std::string w = Wysbh(i);
            sqlite3_bind_text(ins, 1, w.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 2, i);
            sqlite3_bind_double(ins, 3, (1234500 + i * 100) / 10000.0);
            sqlite3_bind_text(ins, 4, Zspmmc(i), -1, SQLITE_STATIC);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(raw, kSelect, -1, &select, nullptr);
    }
    ~Fixture() {
        sqlite3_finalize(select);
        sqlite3_close(raw);
    }
};

// The fixture of one size, made on first use.
Fixture& Data(int rows) {
    static Fixture small(kSizes[0]);
    if (rows == kSizes[0]) return small;
    static Fixture large(kSizes[1]);
    return large;
}

// One read of every row, each way; they answer a sum so that nothing is optimised away.
int64_t ReadRaw(int rows) {
    sqlite3_stmt* stmt = Data(rows).select;
    int64_t sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        sum += sqlite3_column_int64(stmt, 0);
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
        sum += sqlite3_column_bytes(stmt, 1);
        sum += sqlite3_column_int64(stmt, 2);
        sum += static_cast<int64_t>(sqlite3_column_double(stmt, 3) * 10000);
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 4));
        sum += sqlite3_column_bytes(stmt, 4);
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 5));
        sum += sqlite3_column_bytes(stmt, 5);
    }
    sqlite3_reset(stmt);
    return sum;
}

const WideString& SelectText() {
    static const WideString sql = rtl::W(kSelect);
    return sql;
}

com::ComPtr<IDBQuery> OpenQuery(int rows) {
    com::ComPtr<IDBQuery> q;
    Data(rows).db->CreateQuery(0, &q);
    if (!q->OpenSQL(SelectText()) || q->RecordCount() != rows) std::abort();
    return q;
}

// One query per load, the fields taken once: they follow the current row.
int64_t ReadFieldsHeld(int rows) {
    static WideString wysbh, zspmmc, skssq;
    auto q = OpenQuery(rows);
    com::ComPtr<IDBFields> fields;
    q->GetFields(&fields);
    com::ComPtr<IDBField> f[6];
    for (int i = 0; i < 6; ++i)
        fields->GetField(i, &f[i]);
    int64_t sum = 0;
    for (; !q->Eof(); q->Next()) {
        sum += f[0]->AsInteger();
        f[1]->AsString(wysbh);
        sum += f[2]->AsInteger();
        sum += f[3]->AsCurrency().Raw();
        f[4]->AsString(zspmmc);
        f[5]->AsString(skssq);
        sum += static_cast<int64_t>(wysbh.size() + zspmmc.size() + skssq.size());
    }
    return sum;
}

// As the loaders read: every column by name on every row.
int64_t ReadByName(int rows) {
    static const WideString names[6] = {u"KJYWRID", u"WYSBH", u"YZPZMXXH", u"YBTSE", u"ZSPMMC", u"SKSSQ_Q"};
    static WideString wysbh, zspmmc, skssq;
    auto q = OpenQuery(rows);
    com::ComPtr<IDBFields> fields;
    q->GetFields(&fields);
    int64_t sum = 0;
    for (; !q->Eof(); q->Next()) {
        com::ComPtr<IDBField> f;
        fields->FieldByName(names[0], &f);
        sum += f->AsInteger();
        fields->FieldByName(names[1], &f);
        f->AsString(wysbh);
        fields->FieldByName(names[2], &f);
        sum += f->AsInteger();
        fields->FieldByName(names[3], &f);
        sum += f->AsCurrency().Raw();
        fields->FieldByName(names[4], &f);
        f->AsString(zspmmc);
        fields->FieldByName(names[5], &f);
        f->AsString(skssq);
        sum += static_cast<int64_t>(wysbh.size() + zspmmc.size() + skssq.size());
    }
    return sum;
}

template <int64_t (*Read)(int)> void Bench(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Read(rows));
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK(Bench<ReadRaw>)->Name("RawSqlite")->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(Bench<ReadFieldsHeld>)
    ->Name("DBQueryFieldsHeld")
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Bench<ReadByName>)
    ->Name("DBQueryByName")
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Unit(benchmark::kMillisecond);

// The ratios from the fastest of many reads, taken in turns: other work on the machine
// only ever slows a read down, and taking turns spreads it over all three.
void PrintRatios(int rows) {
    // As many rows read at both sizes.
    const int kRounds = 2000000 / rows;
    int64_t (*const reads[3])(int) = {ReadRaw, ReadFieldsHeld, ReadByName};
    double fastest[3] = {1e9, 1e9, 1e9};
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 3; ++k) {
            double start = ThreadSeconds();
            benchmark::DoNotOptimize(reads[k](rows));
            fastest[k] = std::min(fastest[k], ThreadSeconds() - start);
        }
    }
    std::printf("fastest of %d reads of %d rows: raw sqlite3 %.2f ms, IDBQuery fields held %.2f ms, by name "
                "%.2f ms\n",
                kRounds, rows, fastest[0] * 1e3, fastest[1] * 1e3, fastest[2] * 1e3);
    std::printf("%d rows: IDBQuery with the fields held / raw sqlite3 = %.2f (goal <= 1.20)\n", rows,
                fastest[1] / fastest[0]);
    std::printf("%d rows: IDBQuery by name / raw sqlite3 = %.2f (goal <= 1.30)\n", rows,
                fastest[2] / fastest[0]);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int rows : kSizes)
        Data(rows);
    benchmark::RunSpecifiedBenchmarks();
    for (int rows : kSizes)
        PrintRatios(rows);
    benchmark::Shutdown();
    return 0;
}
