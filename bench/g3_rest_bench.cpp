// The later roads of the withholding service through the real Telmar plug-in, on database
// files in a temporary folder, against the simulated bureau:
//  - PayTax_YB and then FeedBack_YB of 100 and 1,000 batches (claim, store, write-back, one J026,
//    one J023, the second store). Goal: 1,000 within 12x of 100 (linear).
//  - DownLoadMX of 10,000 arrears lines (1,000 declarations of ten lines) beside the floor: the
//    bureau's 6043 handler alone plus a raw sqlite3 insert of the same rows. Goal: within 3x.
// Times are wall clock, the fastest of the rounds: the file writes and their syncs are
// part of what a user waits for.
// Build the plug-in first: ninja telmar g3_rest_bench.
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
constexpr char kFolder[] = "qor_g3_bench";

// ---- Asynchronous payment and feedback ----

double PayAndFeedback(int batches) {
    // Each call builds its own folder, ledger and host, so no round meets vouchers an earlier one
    // has paid. The order of the locals matters: the interface pointers declared after the plugin
    // are released before it unloads the library, and the folder goes last, once the host has let
    // go of the database file.
    TempFolder folder(kFolder);
    host::THostServiceOptions options;
    options.ledger = PayLedger(batches);
    Plugin plugin(folder, "host.db", std::move(options));
    // The agreement row has to be in the database before LoadXYObjects, since item 0 of what that
    // loads is the agreement the payment runs on.
    plugin.Exec(AgreementRow());
    com::ComPtr<ITaxPayG3XYItems> agreements;
    plugin.manager->LoadXYObjects(agreements, nullptr, nullptr);
    com::ComPtr<ITaxPayG3XYItem> agreement;
    agreements->GetItem(0, &agreement);
    com::ComPtr<ITaxPayG3PCItems> items;
    plugin.manager->CreatePCItems(&items);
    // Each batch repeats what PayLedger gave the bureau for the same i: the same numbers, report
    // and month, and two items of 100 numbered 1 and 2. Batch 5, for instance, is
    // W370102202401000005, SB0702, 1900-02 on both sides. A change to one side needs the same
    // change to the other.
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
            z->SetWYSBH(b->GetWYSBH());
            z->SetYZPZXH(b->GetYZPZXH());
            z->SetYZPZMXXH(k);
            z->SetYBTSE(rtl::Currency::FromInt(100));
        }
    }
    com::ComPtr<ITaxPayG3PCQueryCondition> cond;
    plugin.manager->CreatePCQueryCondition(&cond);
    // The range has to span the made-up months, which start at 1900-01 and move on every four
    // batches: batch 999 gives m = 249, so 1920-10.
    cond->SetSDYF_Q(u"1900-01");
    cond->SetSDYF_Z(u"2999-12");
    const double start = WallSeconds();
    // A call that fails ends the program, so that a run cut short cannot pass for a fast one.
    if (plugin.manager->PayTax_YB(agreement.Get(), items, nullptr) != 0) std::abort();
    if (plugin.manager->FeedBack_YB(cond.Get(), nullptr, nullptr) != 0) std::abort();
    // The time is taken before the locals are destroyed, so unloading the plug-in and deleting the
    // folder are not counted.
    return WallSeconds() - start;
}

// ---- Arrears download ----

struct DownloadFigures {
    // Seconds, started far above a real reading so that the first round replaces them through
    // std::min.
    double handler = 1e9, insert = 1e9, download = 1e9;
};

// The three minimums are kept separately, so the handler and insert times that make up the floor
// may come from different rounds.
DownloadFigures MeasureDownload(int declarations, int linesEach, int rounds) {
    DownloadFigures f;
    for (int round = 0; round < rounds; ++round) {
        TempFolder folder(kFolder);
        bureau::TLedger ledger = PayLedger(declarations);
        for (auto& d : ledger.declarations) {
            // A copy, not a reference: clear() destroys the element that front() refers to. The
            // two lines from PayLedger give way to linesEach copies that differ only in their
            // number.
            auto line = d.lines.front();
            d.lines.clear();
            for (int k = 1; k <= linesEach; ++k) {
                line.ybtskxh = std::to_string(k);
                d.lines.push_back(line);
            }
        }
        host::THostServiceOptions options;
        options.ledger = ledger;
        Plugin plugin(folder, "host.db", std::move(options));
        // The handler alone, on the same request.
        bureau::TExchange request;
        request.channel = bureau::EChannel::File;
        request.code = "6043";
        // The numbers are joined by commas with none in front of the first, and before the clock
        // starts.
        for (int i = 0; i < declarations; ++i)
            request.wysbhList += (i ? "," : "") + Wysbh(i);
        double start = WallSeconds();
        bureau::TReply reply = plugin.services->Bureau().Answer(request);
        f.handler = std::min(f.handler, WallSeconds() - start);
        if (reply.package.empty()) std::abort();
        // A raw insert of the same rows.
        sqlite3* db = nullptr;
        sqlite3_open(folder.File("raw.db").c_str(), &db);
        sqlite3_exec(
            db,
            "CREATE TABLE L (WYSBH TEXT, YZPZXH TEXT, YZPZMXXH INTEGER, YBTSE REAL, ZSPMDM TEXT, ZSPMMC "
            "TEXT, SL REAL, SKSSQ_Q TEXT, SKSSQ_Z TEXT, JKQX TEXT)",
            nullptr, nullptr, nullptr);
        start = WallSeconds();
        // One transaction around the whole insert; without it each row would be committed on its
        // own. The COMMIT falls inside the timing too, so the floor includes its write to disk.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO L VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
        for (int i = 0; i < declarations; ++i)
            for (int k = 1; k <= linesEach; ++k) {
                const std::string w = Wysbh(i), y = Yzpzxh(i);
                // SQLite must copy these two, because w and y die at the end of each pass; the
                // literals below outlive the statement and are bound in place.
                sqlite3_bind_text(insert, 1, w.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, y.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(insert, 3, k);
                sqlite3_bind_double(insert, 4, 100);
                sqlite3_bind_text(insert, 5, "101060100", -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 6, "工资薪金所得", -1, SQLITE_STATIC);
                sqlite3_bind_double(insert, 7, 3);
                sqlite3_bind_text(insert, 8, "2024-05-01", -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 9, "2024-05-31", -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 10, "2024-06-15", -1, SQLITE_STATIC);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        f.insert = std::min(f.insert, WallSeconds() - start);
        sqlite3_close(db);

        com::ComPtr<ITaxPayG3PCQueryCondition> cond;
        plugin.manager->CreatePCQueryCondition(&cond);
        cond->SetSDYF_Q(u"1900-01");
        cond->SetSDYF_Z(u"2999-12");
        com::ComPtr<ITaxPayG3PCItems> items;
        start = WallSeconds();
        if (plugin.manager->DownLoadMX(items, cond.Get(), nullptr) != 0) std::abort();
        f.download = std::min(f.download, WallSeconds() - start);
        // Items are counted per declaration, not per line: 1,000 declarations of ten lines must
        // give 1,000.
        if (items->Count() != declarations) std::abort();
    }
    return f;
}

} // namespace

int main() {
    std::printf("PayTax_YB + FeedBack_YB (thread CPU seconds, best of 3)\n");
    double small = 1e9, large = 1e9;
    // Both sizes run in each round, so a slow spell on the machine is less likely to fall on one
    // of them alone.
    for (int r = 0; r < 3; ++r) {
        small = std::min(small, PayAndFeedback(100));
        large = std::min(large, PayAndFeedback(1000));
    }
    std::printf("  100 batches   %.4f s\n  1,000 batches %.4f s\n", small, large);
    std::printf("DownLoadMX of arrears lines (best of 3)\n");
    // 10,000 lines with the fastest of three rounds, then 100,000 lines in a single round.
    for (int declarations : {1000, 10000}) {
        DownloadFigures f = MeasureDownload(declarations, 10, declarations > 1000 ? 1 : 3);
        // With a handler time of 0.02 s and an insert of 0.03 s the floor is 0.05 s, and a
        // download of 0.12 s prints a ratio of 2.40.
        std::printf("  %d lines: download %.4f s, floor %.4f s (handler %.4f + insert %.4f), ratio %.2f\n",
                    declarations * 10, f.download, f.handler + f.insert, f.handler, f.insert,
                    f.download / (f.handler + f.insert));
    }
    // Ten times the batches at a steady cost per batch would give about 10, so the goal leaves a
    // fifth on top.
    std::printf("ratio PayTax_YB + FeedBack_YB 1,000 / 100: %.2f (goal at most 12)\n", large / small);
    return 0;
}
