// The later steps of the business-income road, each as its view would take it, through
// Brisco's payment manager. Two more declarations are filed with the bureau for them (once):
// Zhang pays one with a bank-side voucher at the bank counter, Li pays the other on the
// card-network page. Every file written is printed with its path.
#include "ScjyRoadRest.h"
#include "RoadText.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "HostExcel.h"
#include "f_QOR_SCJY_TaxPayMgrIntf.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

namespace qorhost {
namespace {

using com::ComPtr;
namespace fs = std::filesystem;

// The fixed data of one demo declaration. The numbers are kept as text: 20013701000000500011 is
// larger than a 64-bit integer can hold. In the ledger a declaration is found by owner and sbxh
// together, in the payment table by sbxh alone.
struct TFiled {
    const char *nsrid, *owner, *sbxh, *ybtskxh;
    int64_t ybtye, znj; // in fen
};
// Zhang's pays at the bank, Li's through the card network.
const TFiled kVoucherDeclaration = {
    "1001", "37010219800101123401", "10013701000000500011", "20013701000000500011", 52000, 0};
const TFiled kCardDeclaration = {
    "1002", "37010319850505234502", "10013701000000500012", "20013701000000500012", 30000, 45};

// Callers pass the manager's call itself as the last argument, so it has finished before the body
// asks for the error info. A nonzero result is printed and not raised, which lets the road go on
// to its next step.
void PrintMessage(ISCJYTaxPayManager& manager, const char* step, int32_t result) {
    std::printf("\n%s: result %d", step, result);
    ComPtr<IErrorInfo> info;
    manager.GetErrorInfo(info.ClearAndGetAddressOf());
    WideString text;
    if (info) info->GetMessage(text);
    // With no info or an empty text the line ends after the result, and the code is left out too.
    if (!info || text.empty()) {
        std::printf("\n");
        return;
    }
    std::printf(", code %d\n%s\n", info->GetCode(), Lines(text).c_str());
}

// Raises when the plug-in's interface can't be had, so the caller may use the returned manager
// without a null check.
ComPtr<ISCJYTaxPayManager> Manager(host::TServiceFactory& factory) {
    ComPtr<com::IInterface> object;
    factory.FindSingleton(ISCJYTaxPayManager::IID, object.ClearAndGetAddressOf());
    ComPtr<ISCJYTaxPayManager> manager = object.As<ISCJYTaxPayManager>();
    if (!manager) throw rtl::Exception("创建生产经营网上缴款接口失败！");
    return manager;
}

// Declared ahead because File needs it before its definition.
ComPtr<ISCJYTaxPayItems> Load(ISCJYTaxPayManager& manager, bool settled);

// The declaration at the bureau and its row in the payment table, each put in once.
void File(TRoadContext& context, ISCJYTaxPayManager& manager, const TFiled& d) {
    bureau::TLedger& ledger = context.services.Bureau().Ledger();
    // The ledger and the payment table are checked separately. If an earlier run stopped between
    // the two, the declaration is found here and just the missing row is added below.
    if (!ledger.FindDeclaration(d.owner, d.sbxh)) {
        bureau::TLevyLine line;
        line.ybtskxh = d.ybtskxh;
        // One fen is 100 raw units of Currency, so 52000 fen becomes raw 5200000.
        line.ybtye = rtl::Currency::FromRaw(d.ybtye * 100);
        line.znj = rtl::Currency::FromRaw(d.znj * 100);
        line.skssswjgDm = "13701020000";
        line.skssswjgMc = "国家税务总局济南市历下区税务局";
        line.zsxmMc = "个人所得税";
        line.zspmMc = "经营所得";
        line.version = "1";
        ledger.declarations.push_back({d.owner, d.sbxh, "", "", {line}});
        // Saved after it has its place in the vector; without this the new declaration would be
        // missing from the ledger's file after a restart.
        ledger.Save(ledger.declarations.back());
    }
    // Settled rows must be in this list: a declaration paid in an earlier run would otherwise look
    // missing and be stored a second time.
    ComPtr<ISCJYTaxPayItems> items = Load(manager, true);
    ComPtr<ISCJYTaxPayItem> found;
    items->FindBySBXH(rtl::W(d.sbxh), found.ClearAndGetAddressOf());
    if (found) return;
    ComPtr<ISCJYTaxPayItem> item;
    manager.CreateTaxPayItem(item.ClearAndGetAddressOf());
    item->SetNSRID(rtl::W(d.nsrid));
    item->SetSKSSQQ(u"2025-01-01");
    item->SetSKSSQZ(u"2025-12-31");
    item->SetSBXH(rtl::W(d.sbxh));
    item->SetBBLB(1);
    item->SetSBLX(1);
    // Raised rather than printed, since the voucher and card steps work on the row stored here.
    if (manager.SaveTaxPayItem(item.Get(), nullptr) != 0)
        throw rtl::Exception("cannot store the declaration " + std::string(d.sbxh));
}

ComPtr<ISCJYTaxPayItems> Load(ISCJYTaxPayManager& manager, bool settled) {
    ComPtr<ISCJYTaxPayCondition> condition;
    manager.CreateCondition(condition.ClearAndGetAddressOf());
    // None is listed beside the three payment kinds so that rows without a kind yet, such as those
    // File has just stored, are asked for too.
    condition->SetJKLXList(
        {SCJYJKLX::None, SCJYJKLX::Agreement, SCJYJKLX::CardNetwork, SCJYJKLX::BankVoucher});
    condition->SetIncludeSettled(settled);
    ComPtr<ISCJYTaxPayItems> items;
    // A failed load or a null list ends the run, so callers get a list they can use at once. An
    // empty list is a valid result.
    if (manager.LoadTaxPayItems(items, condition.Get(), nullptr) != 0 || !items)
        throw rtl::Exception("cannot load the payment table");
    return items;
}

// The item of a declaration, in a list of its own with its arrears fetched.
ComPtr<ISCJYTaxPayItems> One(ISCJYTaxPayManager& manager, const char* sbxh, bool arrears) {
    ComPtr<ISCJYTaxPayItems> all = Load(manager, true);
    ComPtr<ISCJYTaxPayItem> item;
    all->FindBySBXH(rtl::W(sbxh), item.ClearAndGetAddressOf());
    ComPtr<ISCJYTaxPayItems> one;
    manager.CreateTaxPayItems(one.ClearAndGetAddressOf());
    // An unknown declaration gives an empty list, not a null one; callers test Count() before they
    // take the first item.
    if (!item) return one;
    one->Add(item.Get());
    // Arrears are fetched for unpaid items. The result is just printed, so the list is returned
    // even when the download fails.
    if (arrears && item->GetJKZT() != SCJYJKZT::Paid)
        PrintMessage(manager, "DownLoadQSXX", manager.DownLoadQSXX(one, nullptr));
    return one;
}

// The list must hold at least one item; both payment steps check that before their first call.
ComPtr<ISCJYTaxPayItem> First(ISCJYTaxPayItems& items) {
    ComPtr<ISCJYTaxPayItem> item;
    items.GetItem(0, item.ClearAndGetAddressOf());
    return item;
}

// Shows the newest print record of the platform, whichever step made it, so it has to be called
// straight after the printing step it reports on. With no records it prints nothing.
void PrintLastPdf(TRoadContext& context) {
    const auto& prints = context.host.GlobalAccess().PortalPlatform().Prints();
    if (!prints.empty())
        std::printf("  voucher PDF %s\n  print record %s\n", prints.back().pdfPath.c_str(),
                    prints.back().jsonPath.c_str());
}

void Results(ISCJYTaxPayManager& manager) {
    // Settled rows are included, so agreement payments that are already complete are queried as
    // well.
    ComPtr<ISCJYTaxPayItems> all = Load(manager, true);
    ComPtr<ISCJYTaxPayItems> agreed;
    manager.CreateTaxPayItems(agreed.ClearAndGetAddressOf());
    for (int32_t i = 0; i < all->Count(); ++i) {
        ComPtr<ISCJYTaxPayItem> item;
        all->GetItem(i, item.ClearAndGetAddressOf());
        if (item->GetJKLX() == SCJYJKLX::Agreement) agreed->Add(item.Get());
    }
    // Without agreement payments there is nothing to ask, and the query is skipped.
    if (agreed->Count() == 0) return;
    PrintMessage(manager, "GetTaxPaymentResultsWithThread (paid by agreement)",
                 manager.GetTaxPaymentResultsWithThread(agreed.Get(), nullptr));
}

void Voucher(TRoadContext& context, ISCJYTaxPayManager& manager) {
    ComPtr<ISCJYTaxPayItems> one = One(manager, kVoucherDeclaration.sbxh, true);
    // A later run on the same database ends here once the voucher has been paid. Count() comes
    // first because First takes item 0.
    if (one->Count() == 0 || First(*one)->GetJKZT() == SCJYJKZT::Paid) {
        std::printf("\nThe voucher declaration is paid already.\n");
        return;
    }
    PrintMessage(manager, "PrintYHDJKPZ", manager.PrintYHDJKPZ(one.Get(), nullptr));
    PrintLastPdf(context);
    // The same list is printed a second time before the voucher is voided, so the print count
    // below belongs to a reprint.
    PrintMessage(manager, "PrintYHDJKPZ again", manager.PrintYHDJKPZ(one.Get(), nullptr));
    std::printf("  print count %d\n", First(*one)->GetDYCS());
    PrintLastPdf(context);
    // Voiding has to come between the prints: it clears the way for the new voucher that is paid
    // below.
    PrintMessage(manager, "CancelYHJKPZ", manager.CancelYHJKPZ(one.Get(), nullptr));

    // A new voucher, paid at the bank counter; the result query then finds it paid.
    PrintMessage(manager, "PrintYHDJKPZ (new voucher)", manager.PrintYHDJKPZ(one.Get(), nullptr));
    PrintLastPdf(context);
    // Read after the last print, because the number of the voided voucher is no longer the one to
    // pay.
    const std::string ticket = Text(First(*one)->GetYHDDZSPHM());
    // The payment goes straight into the bureau's ledger, past the manager, which is then asked
    // for the result. A refusal is printed and the query still runs.
    const bool paid = context.services.Bureau().Ledger().PayVoucherAtBank(
        ticket, rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()));
    std::printf("\nthe payer pays voucher %s at the bank: %s\n", ticket.c_str(), paid ? "paid" : "refused");
    PrintMessage(manager, "GetTaxPaymentResult", manager.GetTaxPaymentResult(First(*one).Get(), nullptr));
}

void Card(TRoadContext& context, ISCJYTaxPayManager& manager) {
    ComPtr<ISCJYTaxPayItems> one = One(manager, kCardDeclaration.sbxh, true);
    if (one->Count() == 0 || First(*one)->GetJKZT() == SCJYJKZT::Paid) {
        std::printf("\nThe card-network declaration is paid already.\n");
        return;
    }
    WideString content;
    // PayTax_YL fills content while the arguments are evaluated, so it is ready for the test that
    // follows.
    PrintMessage(manager, "PayTax_YL", manager.PayTax_YL(First(*one).Get(), content, nullptr));
    // Without content there is no page address to print, but the result query below is still made.
    if (!content.empty()) {
        WideString host, second;
        int32_t port = 0, fourth = 0;
        context.host.GlobalAccess().PortalPlatform().GetProxyAddress(host, second, port, fourth, u"");
        std::printf("  payment page %s:%d/dkdj/api/scjy/yljk?content=%s\n", Text(host).c_str(), port,
                    Text(content).c_str());
    }
    // The payer finishes the page; the result query settles the order.
    PrintMessage(manager, "GetTaxPaymentResult", manager.GetTaxPaymentResult(First(*one).Get(), nullptr));
}

void RecordsAndExports(ISCJYTaxPayManager& manager, const fs::path& folder) {
    ComPtr<ISCJYTaxPayCondition> condition;
    manager.CreateCondition(condition.ClearAndGetAddressOf());
    // Settled payments are wanted here, and unlike in Load no list of payment kinds is set.
    condition->SetIncludeSettled(true);
    ComPtr<ISCJYJKJLCXItems> records;
    PrintMessage(manager, "DownLoadJKJLCXItems",
                 manager.DownLoadJKJLCXItems(records, condition.Get(), nullptr));
    // With no records the step ends before certificates are opened or folders and files are made.
    if (!records || records->Count() == 0) return;
    for (int32_t i = 0; i < records->Count(); ++i) {
        ComPtr<ISCJYJKJLCXItem> r;
        records->GetItem(i, r.ClearAndGetAddressOf());
        std::printf("  %s %s %s %s %s\n", Text(r->GetDZSPHM()).c_str(), Text(r->GetJKFSMC()).c_str(),
                    rtl::FormatMoney(r->GetZFJE()).c_str(), Text(r->GetPAYTIME()).c_str(),
                    Text(r->GetSBXH()).c_str());
    }
    // Certificates are opened for the records before ExportWSZM is asked to write them out.
    PrintMessage(manager, "WSZMOpening", manager.WSZMOpening(records.Get(), nullptr));

    const fs::path certificates = folder / "certificates";
    fs::create_directories(certificates);
    // One job serves both exports: the data set stays, and the file name changes from a folder for
    // the certificates to a single workbook.
    ComPtr<IExportJob> job(new host::THostExportJob());
    job->SetDataSet(records.Get());
    job->SetFileName(rtl::W(certificates.string() + "/"));
    PrintMessage(manager, "ExportWSZM", manager.ExportWSZM(job.Get(), nullptr));
    // Lists whatever the folder holds. It isn't emptied first, so certificates from earlier runs
    // show up too.
    for (const auto& entry : fs::directory_iterator(certificates))
        std::printf("  certificate %s\n", entry.path().string().c_str());

    const fs::path sheet = folder / "缴款记录.xlsx";
    job->SetFileName(rtl::W(sheet.string()));
    PrintMessage(manager, "ExportObjects", manager.ExportObjects(job.Get(), nullptr));
    std::printf("  records %s\n", sheet.string().c_str());
}

} // namespace

void RunScjyRoadRest(TRoadContext& context) {
    ComPtr<ISCJYTaxPayManager> manager = Manager(context.host.Factory());
    const fs::path folder = fs::path(context.services.Database().Path()).parent_path() / "output";
    fs::create_directories(folder);
    File(context, *manager, kVoucherDeclaration);
    File(context, *manager, kCardDeclaration);
    Results(*manager);
    Voucher(context, *manager);
    Card(context, *manager);
    RecordsAndExports(*manager, folder);
}

} // namespace qorhost
