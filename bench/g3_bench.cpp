// The withholding service through the real Telmar plug-in loaded by the host, on database
// files in a temporary folder:
//  - LoadObjects of 10,000 and 100,000 batches with two levy items each, and LoadXYObjects of
//    the agent's agreements, beside the floor: the same rows read with the sqlite3 C API from
//    a file with the same tables, each column decoded once by its type.
//    Goals: 10,000 batches within 10x of the floor, under 4 KiB of heap per loaded batch.
//  - PayTax of 100, 1,000 and 10,000 batches over the file exchange against the simulated
//    bureau (claim, store, write-back, kkqq.xml, zip, the bureau's debit, the feedback file,
//    the second store): 1,000 within 12x of 100.
// Times are wall clock, the fastest of the rounds: the file writes and their syncs are
// part of what a user waits for.
// Build the plug-in first: ninja telmar g3_bench.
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

#include "../g3_pay/f_TaxPayG3Intf.h"
#include "G3BenchSupport.h"
#include "HostDatabaseSchema.h"
#include "HostServices.h"

namespace {

using namespace bench;
// The prefix alone need not be unique: mkdtemp replaces the X's behind it, so several folders of
// this name can exist at once.
constexpr char kFolder[] = "qor_g3_bench";

// The stored batches of the load, the same for both databases.
std::string FillScript(int batches) {
    // The script begins with the agreement row, because the load expects exactly one agreement and
    // the batches carry that agreement's number.
    std::string sql = AgreementRow();
    for (int i = 0; i < batches; ++i) {
        // Everything that varies comes from i, so both databases get identical rows. For i = 5 the
        // month is 5 / 4 = 1, giving 1900-02, and the report is 5 % 4 = 1, giving SB0702.
        sql +=
            "INSERT INTO JKZB (KJYWRID, WYSBH, YZPZXH, SDYF, BBLB, DZSPHM, KKFHDM, KKFHMC, JKRQ, JKQX, JKXX, "
            "SFXYH, SJSE) VALUES (1, '" +
            Wysbh(i) + "', '" + Yzpzxh(i) + "', '" + Month(i) + "', '" + Report(i) +
            "', '', '002', '账户余额不足', '2024-06-10', '2024-06-15', '缴款失败', '" + kSfxyh + "', 0);";
        for (int k = 1; k <= 2; ++k)
            sql += "INSERT INTO JKMX (KJYWRID, YZPZXH, WYSBH, YZPZMXXH, YBTSE, SKGKDM, ZSSWJGDM, ZSPMDM, "
                   "ZSPMMC, SL, "
                   "SKSSQ_Q, SKSSQ_Z, JKQX, SJSE, ZNJ, ZNTS, VERSION, SKSSSWJGDM) VALUES (1, '" +
                   Yzpzxh(i) + "', '" + Wysbh(i) + "', " + std::to_string(k) +
                   ", 100, '1370102', '13701020000', '101060100', '工资薪金所得', 3, '2024-05-01', "
                   "'2024-05-31', "
                   "'2024-06-15', 0, 0.5, 3, '1', '13701020000');";
    }
    return sql;
}

// ---- The load ----

struct LoadFigures {
    int batches = 0;
    // The times start far above any real reading, so the first round's std::min replaces them.
    double raw = 1e9, load = 1e9, heapPerBatch = 0;
};

// Steps through the whole result and folds every value into a sum, so each column is really
// fetched. The caller keeps ownership of the statement and can run it again.
int64_t ReadAll(sqlite3_stmt* stmt) {
    int64_t sum = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // The type is asked before any value is read, since SQLite leaves its answer undefined
            // once a column has been converted. NULL falls to the default and adds nothing.
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                // Scaling by 10000 keeps four decimals in the integer sum: a ZNJ of 0.5 adds 5000
                // where a plain cast would add 0.
                sum += static_cast<int64_t>(sqlite3_column_double(stmt, c) * 10000);
                break;
            case SQLITE_TEXT:
                // Taking the pointer as well as the length makes SQLite hand over the text itself.
                // An empty string still has a pointer, so it adds 0 + 1.
                sum += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 1 : 0);
                break;
            default:
                break;
            }
        }
    }
    // Without the reset the statement would stay bound to this finished run; the rounds share one
    // prepared statement per table.
    sqlite3_reset(stmt);
    return sum;
}

LoadFigures MeasureLoad(int batches, int rounds) {
    TempFolder folder(kFolder);
    LoadFigures f;
    f.batches = batches;
    Plugin plugin(folder, "host.db", {});
    plugin.Exec(FillScript(batches));

    sqlite3* db = nullptr;
    sqlite3_open_v2(folder.File("raw.db").c_str(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db, host::HostDatabaseSchema().data(), nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, ("BEGIN;" + FillScript(batches) + "COMMIT;").c_str(), nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        std::abort();
    sqlite3_stmt *jkzb = nullptr, *jkmx = nullptr, *sfxy = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM JKZB WHERE KJYWRID=1", -1, &jkzb, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM JKMX WHERE KJYWRID=1", -1, &jkmx, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM SFXY WHERE KJYWRID=1", -1, &sfxy, nullptr);

    com::ComPtr<ITaxPayG3PCQueryCondition> cond;
    plugin.manager->CreatePCQueryCondition(&cond);
    auto load = [&] {
        com::ComPtr<ITaxPayG3PCItems> items;
        com::ComPtr<ITaxPayG3XYItems> agreements;
        if (plugin.manager->LoadObjects(cond.Get(), items, nullptr) != 0 || items->Count() != batches)
            std::abort();
        if (plugin.manager->LoadXYObjects(agreements, nullptr, nullptr) != 0 || agreements->Count() != 1)
            std::abort();
        return items;
    };
    for (int round = 0; round < rounds; ++round) {
        double start = WallSeconds();
        volatile int64_t sum = ReadAll(jkzb) + ReadAll(jkmx) + ReadAll(sfxy);
        (void)sum;
        f.raw = std::min(f.raw, WallSeconds() - start);
        start = WallSeconds();
        load();
        f.load = std::min(f.load, WallSeconds() - start);
    }
    size_t before = mallinfo2().uordblks;
    {
        auto items = load();
        size_t after = mallinfo2().uordblks;
        f.heapPerBatch = static_cast<double>(after - before) / batches;
    }
    for (sqlite3_stmt* s : {jkzb, jkmx, sfxy})
        sqlite3_finalize(s);
    sqlite3_close(db);
    std::printf(
        "fastest of %d: raw sqlite3 read %.2f ms, LoadObjects + LoadXYObjects %.2f ms of %d batches, heap "
        "per batch %.0f bytes\n",
        rounds, f.raw * 1e3, f.load * 1e3, batches, f.heapPerBatch);
    return f;
}

// ---- The payment ----

double MeasurePay(int batches, int rounds) {
    double best = 1e9, bestCpu = 0;
    for (int round = 0; round < rounds; ++round) {
        TempFolder folder(kFolder);
        host::THostServiceOptions options;
        options.ledger = PayLedger(batches);
        Plugin plugin(folder, "host.db", std::move(options));
        for (int i = 0; i < batches; ++i) {
            host::TDeclareRecord r;
            r.KJYWRID = 1;
            r.DJXH = kDjxh;
            r.WYSBH = Wysbh(i);
            r.BBLB = Report(i);
            r.SDYF = Month(i);
            plugin.services->Declarations().Add(r);
        }
        plugin.Exec(AgreementRow());
        com::ComPtr<ITaxPayG3XYItems> agreements;
        plugin.manager->LoadXYObjects(agreements, nullptr, nullptr);
        com::ComPtr<ITaxPayG3XYItem> agreement;
        agreements->GetItem(0, &agreement);
        com::ComPtr<ITaxPayG3PCItems> items;
        plugin.manager->CreatePCItems(&items);
        for (int i = 0; i < batches; ++i) {
            com::ComPtr<ITaxPayG3PCItem> b;
            items->AddNew(&b);
            b->SetWYSBH(rtl::W(Wysbh(i)));
            b->SetYZPZXH(rtl::W(Yzpzxh(i)));
            b->SetBBLB(rtl::W(Report(i)));
            b->SetSDYF(rtl::W(Month(i)));
            com::ComPtr<ITaxPayG3ZSPMItems> zspms;
            b->GetZSPMs(&zspms);
            for (int k = 1; k <= 2; ++k) {
                com::ComPtr<ITaxPayG3ZSPMItem> z;
                zspms->AddNew(&z);
                z->SetWYSBH(rtl::W(Wysbh(i)));
                z->SetYZPZMXXH(k);
                z->SetYBTSE(rtl::Currency::FromInt(100));
            }
        }
        const double start = WallSeconds(), cpuStart = ThreadSeconds();
        const int32_t result = plugin.manager->PayTax(agreement.Get(), items, nullptr);
        const double spent = WallSeconds() - start, cpu = ThreadSeconds() - cpuStart;
        if (result != 0) {
            com::ComPtr<IErrorInfo> error;
            plugin.manager->GetErrorInfo(&error);
            WideString text;
            if (error) error->GetMessage(text);
            std::printf("PayTax of %d gave %d: %s\n", batches, result, rtl::U8(text).c_str());
            std::fflush(stdout);
            std::abort();
        }
        if (spent < best) {
            best = spent;
            bestCpu = cpu;
        }
    }
    // The thread's processor time beside: the rest is waiting (the disk, the kernel).
    std::printf("fastest of %d: PayTax of %d batches %.2f ms (processor %.2f ms)\n", rounds, batches,
                best * 1e3, bestCpu * 1e3);
    return best;
}

} // namespace

int main(int argc, char** argv) {
    // "g3_bench pay N" or "g3_bench load N" measures one size alone (for a profiler).
    if (argc == 3) {
        const int n = std::atoi(argv[2]);
        if (std::string(argv[1]) == "pay") MeasurePay(n, 1);
        if (std::string(argv[1]) == "load") MeasureLoad(n, 1);
        return 0;
    }
    // Larger sizes get fewer rounds because each takes longer to set up and run.
    const LoadFigures small = MeasureLoad(10000, 5);
    const LoadFigures large = MeasureLoad(100000, 2);
    const double pay100 = MeasurePay(100, 10);
    const double pay1000 = MeasurePay(1000, 5);
    const double pay10000 = MeasurePay(10000, 1);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in KiB and covers the whole process, so this is the peak over all the
    // measurements above.
    std::printf("peak resident set %ld KiB\n", usage.ru_maxrss);
    std::printf("load of %d / raw read = %.2f (goal <= 10.00)\n", small.batches, small.load / small.raw);
    std::printf("load of %d / raw read = %.2f\n", large.batches, large.load / large.raw);
    std::printf("heap per loaded batch of %d = %.0f bytes (goal <= 4096)\n", small.batches,
                small.heapPerBatch);
    // Ten times the batches in linear time gives 10; the goal of 12 leaves a fifth for costs that
    // grow faster.
    std::printf("PayTax of 1000 / of 100 = %.2f (goal <= 12.00)\n", pay1000 / pay100);
    std::printf("PayTax of 10000 / of 1000 = %.2f\n", pay10000 / pay1000);
    return 0;
}
