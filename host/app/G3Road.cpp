// The withholding road: the agreement is stored as a download would leave it, each declared,
// unpaid declaration becomes a payment batch with the levy lines the bureau holds for it (what
// the arrears download will do), and PayTax debits the batches in one file exchange. The
// bureau's account has a limit, so the demo shows debited and refused batches side by side.
#include "G3Road.h"
#include "G3RoadRest.h"
#include "RoadText.h"

#include <cstdio>
#include <string>

#include "f_TaxPayG3Intf.h"
#include "rtl/Format.h"
#include "rtl/StrUtils.h"
#include "rtl/SysUtils.h"

namespace qorhost {
namespace {

using com::ComPtr;

// What the bank lets the demo debit from the agent's account: the first three batches fit.
constexpr double kDemoBalance = 1300.00;
// The code of an unexpected failure of an operation (an exception inside it).
constexpr int32_t kUnexpectedCode = 1000001;

// Finds the registered manager or creates and registers it, so that the whole road works on one
// object. The result is never null: failure to create it or a missing interface raises.
ComPtr<ITaxPayG3Manager> PaymentManager(host::TServiceFactory& factory) {
    const com::TGUID& iid = ITaxPayG3Manager::IID;
    ComPtr<com::IInterface> object;
    factory.FindSingleton(iid, object.ClearAndGetAddressOf());
    if (!object) {
        if (!factory.CreateSingleton(rtl::W(com::GUIDToString(iid)), iid, object.ClearAndGetAddressOf()))
            throw rtl::Exception("创建薪酬通知管理接口失败！");
        factory.RegisterSingleton(iid, object.Get());
    }
    ComPtr<ITaxPayG3Manager> manager = object.As<ITaxPayG3Manager>();
    if (!manager) throw rtl::Exception("创建薪酬通知管理接口失败！");
    return manager;
}

// Runs one statement that returns no rows and raises with the database's own message on failure,
// so the road stops at the first statement that does not succeed.
void Exec(host::THostDatabase& db, const std::string& sql) {
    ComPtr<IDBCommand> command;
    db.CreateCommand(nullptr, command.ClearAndGetAddressOf());
    if (!command->ExecuteSQL(rtl::W(sql))) {
        WideString error;
        command->GetLastError(error);
        throw rtl::Exception("cannot prepare the withholding demo: " + Text(error));
    }
}

// Makes an SQL text literal by doubling the quotes inside: O'Neil becomes 'O''Neil', and an empty
// text becomes ''.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The agent's agreement of the bureau in the agreement table, as a download would store it.
void StoreAgreement(host::THostServices& services, int32_t agent, const std::string& djxh) {
    for (const bureau::TAgreement* a : services.Bureau().Ledger().AgreementsOf(djxh)) {
        // The row with the same agent and agreement number is deleted first, so running the road
        // again replaces it and does not add a second one.
        Exec(services.Database(),
             "DELETE FROM SFXY WHERE KJYWRID=" + std::to_string(agent) + " AND SFXYH=" + Quoted(a->sfxyh));
        // The values are joined by position, so a column added to the list needs its value at the
        // same place below.
        Exec(services.Database(),
             "INSERT INTO SFXY (KJYWRID, SFXYDJUUID, DJXH, SKSSSWJGDM, SFXYH, YHHBDM, YHHBMC, YHYYWDDM, "
             "XZQHSZDM, "
             "QSYHHH, KHYHHH, JKZH, JKZHMC, SFXYZTDM, SFXYYZXX, SFXYYZTGRQ, PKBZ, SJTBSJ) VALUES (" +
                 std::to_string(agent) + ", " + Quoted(a->sfxydjuuid) + ", " + Quoted(a->djxh) + ", " +
                 Quoted(a->skssswjgDm) + ", " + Quoted(a->sfxyh) + ", " + Quoted(a->yhhbDm) + ", " +
                 Quoted(a->yhhbMc) + ", " + Quoted(a->yhyywdDm) + ", " + Quoted(a->xzqhszDm) + ", " +
                 Quoted(a->qsyhhh) + ", " + Quoted(a->khyhhh) + ", " + Quoted(a->jkzh) + ", " +
                 Quoted(a->jkzhmc) + ", " + Quoted(a->sfxyztDm) + ", " + Quoted(a->sfxyyzxx) + ", " +
                 Quoted(a->sfxyyztgRq) + ", " + Quoted(a->pkbz) + ", " + Quoted(a->sjtbSj) + ")");
        // The balance is set again on each run, so what an earlier run debited does not reduce
        // what this one may debit.
        services.Bureau().Ledger().SetBalance(a->jkzh, rtl::Currency::FromDouble(kDemoBalance));
    }
}

// Prints one line per declaration row of the agent. A failed query is only reported, since this
// output is for information and must not stop the payment.
void PrintDeclarations(host::THostServices& services, int32_t agent, const char* title) {
    std::printf("\n%s (SBZB):\n", title);
    ComPtr<IDBQuery> query;
    services.Database().CreateQuery(0, query.ClearAndGetAddressOf());
    if (!query->OpenSQL(rtl::W("SELECT WYSBH, BBLB, SDYF, JKZT, JKXX FROM SBZB WHERE KJYWRID=" +
                               std::to_string(agent) + " ORDER BY rowid"))) {
        std::printf("  (cannot read)\n");
        return;
    }
    ComPtr<IDBFields> fields;
    // The fields object is fetched once and read again after each Next, when it gives the values
    // of the new current row.
    query->GetFields(fields.ClearAndGetAddressOf());
    for (query->First(); !query->Eof(); query->Next()) {
        std::string line = " ";
        // The 5 is the number of columns in the SELECT above; the two have to change together.
        for (int32_t i = 0; i < 5; ++i) {
            ComPtr<IDBField> field;
            fields->GetField(i, field.ClearAndGetAddressOf());
            WideString value;
            field->AsString(value);
            // An empty value prints as "-", so the columns of a line can still be told apart.
            line += " " + (value.empty() ? std::string("-") : TerminalText(value));
        }
        std::printf("%s\n", line.c_str());
    }
}

void PrintBatches(ITaxPayG3PCItems& items, const char* title) {
    std::printf("\n%s:\n", title);
    if (items.Count() == 0) std::printf("  (none)\n");
    for (int32_t i = 0; i < items.Count(); ++i) {
        ComPtr<ITaxPayG3PCItem> b;
        items.GetItem(i, b.ClearAndGetAddressOf());
        WideString status;
        // The status is stored as a code, and the batch itself supplies the text for it.
        b->GetJKZTMC(b->GetJKZT(), status);
        std::printf("  %s %s %s %s, due %s, paid %s, KKFHDM %s %s\n", Text(b->GetWYSBH()).c_str(),
                    Text(b->GetBBLB()).c_str(), Text(b->GetSDYF()).c_str(), Text(status).c_str(),
                    rtl::FormatMoney(b->GetYBTSE()).c_str(), rtl::FormatMoney(b->GetSJSE()).c_str(),
                    b->GetKKFHDM().empty() ? "-" : Text(b->GetKKFHDM()).c_str(),
                    Text(b->GetKKFHMC()).c_str());
    }
}

// The condition is passed as created, with no criteria set here. Each call asks the manager again
// and returns a list of its own, so a list loaded before a payment can be compared with one loaded
// after it.
ComPtr<ITaxPayG3PCItems> LoadBatches(ITaxPayG3Manager& manager) {
    ComPtr<ITaxPayG3PCQueryCondition> cond;
    manager.CreatePCQueryCondition(cond.ClearAndGetAddressOf());
    ComPtr<ITaxPayG3PCItems> items;
    if (manager.LoadObjects(cond.Get(), items, nullptr) != 0) throw rtl::Exception("LoadObjects failed");
    return items;
}

// A new batch for each declared, unpaid declaration that has none yet, with the bureau's levy
// lines of its voucher.
void AddNewBatches(host::THostServices& services, ITaxPayG3Manager& manager, ITaxPayG3PCItems& items,
                   const std::string& djxh) {
    // Loaded here to see batches in every state; items holds only those the caller picked for
    // payment.
    ComPtr<ITaxPayG3PCItems> stored = LoadBatches(manager);
    for (const auto& d : services.Bureau().Ledger().declarations) {
        // Declarations of other owners, and those without a WYSBH or BBLB, cannot become a batch.
        if (d.owner != djxh || d.wysbh.empty() || d.bblb.empty()) continue;
        auto record = services.Declarations().Find(d.wysbh);
        // The ledger's declaration must also be known to the declaration module, with DECLARESTATE
        // 3 and JKZT 0 or 2. One with JKZT 1, for example, is passed over.
        if (!record || record->DECLARESTATE != 3 || (record->JKZT != 0 && record->JKZT != 2)) continue;
        // A stored batch of the same WYSBH rules out a new one, whatever its state. If it can be
        // paid again, the caller has already put it into items, so a second batch would ask for
        // the same amount twice.
        if (stored->IndexOfWYSBH(rtl::W(d.wysbh)) >= 0) continue;
        ComPtr<ITaxPayG3PCItem> batch;
        items.AddNew(batch.ClearAndGetAddressOf());
        batch->SetWYSBH(rtl::W(d.wysbh));
        batch->SetYZPZXH(rtl::W(d.yzpzxh));
        batch->SetBBLB(rtl::W(d.bblb));
        batch->SetSDYF(rtl::W(d.sdyf));
        ComPtr<ITaxPayG3ZSPMItems> zspms;
        batch->GetZSPMs(zspms.ClearAndGetAddressOf());
        rtl::Currency due;
        for (const auto& line : d.lines) {
            ComPtr<ITaxPayG3ZSPMItem> item;
            zspms->AddNew(item.ClearAndGetAddressOf());
            item->SetWYSBH(rtl::W(d.wysbh));
            item->SetYZPZXH(rtl::W(d.yzpzxh));
            // A sequence number that is not a whole number becomes 0 and does not raise.
            item->SetYZPZMXXH(rtl::StrToIntDef(line.ybtskxh, 0));
            item->SetYBTSE(line.ybtye);
            item->SetZNJ(line.znj);
            item->SetZSPMDM(rtl::W(line.zspmDm));
            item->SetZSPMMC(rtl::W(line.zspmMc));
            item->SetZSSWJGDM(rtl::W(line.zgswjgDm));
            // The batch total takes in both amounts of each line: lines of 100.00 with 1.50 and
            // 50.00 with 0.00 give 151.50.
            due += line.ybtye + line.znj;
        }
        batch->SetYBTSE(due);
    }
}

void PrintResult(ITaxPayG3Manager& manager, const char* step, int32_t result) {
    ComPtr<IErrorInfo> info;
    manager.GetErrorInfo(info.ClearAndGetAddressOf());
    WideString message;
    if (info) info->GetMessage(message);
    std::printf("\n%s: result %d, code %d\n%s\n", step, result, info ? info->GetCode() : 0,
                TerminalText(message).c_str());
    if (info && info->GetCode() == kUnexpectedCode)
        throw rtl::Exception(std::string(step) + ": " + Text(message));
}

void FeedBackWaiting(ITaxPayG3Manager& manager) {
    ComPtr<ITaxPayG3PCItems> stored = LoadBatches(manager);
    bool fileExchange = false, serial = false;
    for (int32_t i = 0; i < stored->Count(); ++i) {
        ComPtr<ITaxPayG3PCItem> b;
        stored->GetItem(i, b.ClearAndGetAddressOf());
        const WideString code = b->GetKKFHDM();
        const bool waits = code == u"003" || code == u"004";
        if (waits && b->GetYBLSH().empty() && b->GetSBXH().empty()) fileExchange = true;
        if (code == u"003" && !b->GetYBLSH().empty()) serial = true;
    }
    ComPtr<ITaxPayG3PCQueryCondition> cond;
    manager.CreatePCQueryCondition(cond.ClearAndGetAddressOf());
    cond->SetSDYF_Q(u"");
    cond->SetSDYF_Z(u"9999-12");
    if (fileExchange)
        PrintResult(manager, "FeedBack (debits left waiting)", manager.FeedBack(cond.Get(), nullptr));
    if (serial)
        PrintResult(manager, "FeedBack_YB (payments left waiting)",
                    manager.FeedBack_YB(cond.Get(), nullptr, nullptr));
}

} // namespace

void RunG3Road(TRoadContext& context) {
    host::THostServices& services = context.services;
    const int32_t agent = services.Agent().GetKJYWRID();
    const std::string djxh = Text(services.Agent().GetDJXH());
    std::printf("\n===== withholding: debit by tripartite agreement over the file exchange =====\n");
    ComPtr<ITaxPayG3Manager> manager = PaymentManager(context.host.Factory());
    // The declaration modules hold the agent's declarations of the ledger (again after a reset).
    for (const auto& d : host::THostBooks::FromLedger(services.Bureau().Ledger()).declarations)
        services.Declarations().Add(d);
    const bool fresh = context.reset || LoadBatches(*manager)->Count() == 0;
    if (fresh) {
        Exec(services.Database(), "DELETE FROM JKMX WHERE KJYWRID=" + std::to_string(agent));
        Exec(services.Database(), "DELETE FROM JKZB WHERE KJYWRID=" + std::to_string(agent));
        Exec(services.Database(), "UPDATE SBZB SET JKZT=0, JKXX='' WHERE KJYWRID=" + std::to_string(agent));
    }
    StoreAgreement(services, agent, djxh);
    PrintDeclarations(services, agent, "declarations before");

    ComPtr<ITaxPayG3XYItems> agreements;
    manager->LoadXYObjects(agreements, nullptr, nullptr);
    ComPtr<ITaxPayG3XYItem> agreement;
    if (agreements) agreements->GetItem(0, agreement.ClearAndGetAddressOf());
    if (!agreement) throw rtl::Exception("the agent has no stored agreement");
    std::printf("\nagreement %s, account %s (%s), the bank lets %s be debited\n",
                Text(agreement->GetSFXYH()).c_str(), Text(agreement->GetJKZH()).c_str(),
                Text(agreement->GetJKZHMC()).c_str(),
                rtl::FormatMoney(rtl::Currency::FromDouble(kDemoBalance)).c_str());

    // What an earlier run left waiting gets its verdict first, as the business road does: a
    // debit over the file exchange by the arrears the bureau still holds, an asynchronous
    // payment by its serial number.
    FeedBackWaiting(*manager);

    // The stored batches that may be paid again, and a new one for each declaration without.
    ComPtr<ITaxPayG3PCItems> stored = LoadBatches(*manager);
    ComPtr<ITaxPayG3PCItems> batches;
    manager->CreatePCItems(batches.ClearAndGetAddressOf());
    for (int32_t i = 0; i < stored->Count(); ++i) {
        ComPtr<ITaxPayG3PCItem> b;
        stored->GetItem(i, b.ClearAndGetAddressOf());
        if (b->GetJKZT() == G3JKZT::NotPaid || b->GetJKZT() == G3JKZT::Failed) batches->Add(b.Get());
    }
    AddNewBatches(services, *manager, *batches, djxh);
    if (batches->Count() == 0) {
        std::printf("\nNothing to pay. Start with --reset to put the declarations in again.\n");
        return;
    }
    PrintBatches(*batches, "batches to pay");

    // An unexpected failure (a write that failed) stops the road: its batches wait for the bureau.
    PrintResult(*manager, "PayTax", manager->PayTax(agreement.Get(), batches, nullptr));

    ComPtr<ITaxPayG3PCItems> after = LoadBatches(*manager);
    PrintBatches(*after, "batches after (JKZB)");
    PrintDeclarations(services, agent, "declarations after");
    RunG3RoadRest(context, *manager, agreement.Get());
}

} // namespace qorhost
