// After the debit over the file exchange: the payer accounts the agent may pay vouchers from,
// the arrears of what is still owed (6043 and J142) as new batches, a bank-side voucher of one
// of them printed, exported and voided (6060, J015), their asynchronous payment (J026 / J144)
// with its feedback by serial number, and the batch list as a workbook.
#include "G3RoadRest.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "HostExportInfo.h"
#include "HostServices.h"

namespace qorhost {
namespace {

namespace fs = std::filesystem;
using com::ComPtr;

// Drops every CR, because the plug-in's messages end lines in CR LF while the terminal wants LF
// alone; the other line ends stay, even at the close.
std::string Text(const WideString& text) {
    std::string out;
    for (char c : rtl::U8(text))
        if (c != '\r') out += c;
    return out;
}

// Callers pass the manager's call itself as the last argument, so it has finished before this body
// runs and the error information read here is the one left after that step. Without an information
// object the code prints as 0 and the message as an empty line.
void Report(ITaxPayG3Manager& manager, const char* step, int32_t result) {
    ComPtr<IErrorInfo> info;
    manager.GetErrorInfo(info.ClearAndGetAddressOf());
    WideString message;
    if (info) info->GetMessage(message);
    std::printf("\n%s: result %d, code %d\n%s\n", step, result, info ? info->GetCode() : 0,
                Text(message).c_str());
}

// A result of code 2 names a file holding the notice (code page 936): printed, then removed
// when it is one of the host's temporary files, as the desktop's result box does.
void PrintNotice(ITaxPayG3Manager& manager, const fs::path& tempFolder) {
    ComPtr<IErrorInfo> info;
    manager.GetErrorInfo(info.ClearAndGetAddressOf());
    if (!info || info->GetCode() != 2) return;
    WideString name;
    info->GetMessage(name);
    const fs::path file(rtl::U8(name));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::printf("  %s\n", Text(rtl::W(rtl::Cp936ToUtf8(bytes))).c_str());
    std::error_code ec;
    const fs::path inside =
        fs::weakly_canonical(file, ec).lexically_relative(fs::weakly_canonical(tempFolder, ec));
    if (!ec && !inside.empty() && *inside.begin() != "..") fs::remove(file, ec);
}

// Each call builds a new condition for January to December 2024, so a caller can narrow its own,
// as the final load does with SetJKZT, without touching another query.
ComPtr<ITaxPayG3PCQueryCondition> Months(ITaxPayG3Manager& manager) {
    ComPtr<ITaxPayG3PCQueryCondition> cond;
    manager.CreatePCQueryCondition(cond.ClearAndGetAddressOf());
    cond->SetSDYF_Q(u"2024-01");
    cond->SetSDYF_Z(u"2024-12");
    return cond;
}

// The voucher of the first owed declaration of the file exchange: printed (its PDF), written to
// the voucher workbook, then voided, so that the asynchronous payment still pays it.
void Voucher(TRoadContext& context, ITaxPayG3Manager& manager, ITaxPayG3PCItems* arrears,
             const fs::path& folder) {
    ComPtr<ITaxPayG3PCItem> owed;
    // Looks for the first item whose SBXH is empty. Clearing owed keeps the loop going: with SBXH
    // filled, empty, empty, item 0 is dropped, item 1 is kept and item 2 is never read.
    for (int32_t i = 0; arrears && i < arrears->Count() && !owed; ++i) {
        arrears->GetItem(i, owed.ClearAndGetAddressOf());
        if (!owed->GetSBXH().empty()) owed = nullptr;
    }
    if (!owed) return;
    // This is state of the whole host, not of this function: the period stays set after the
    // return.
    context.host.GlobalAccess().PeriodInfo().SetCurrentSDYF(owed->GetSDYF());
    ComPtr<ITaxPayYHDJKPZItems> loaded, vouchers;
    manager.CreateYHDJKPZItems(loaded.ClearAndGetAddressOf());
    manager.CreateYHDJKPZItems(vouchers.ClearAndGetAddressOf());
    auto cond = Months(manager);
    Report(manager, "LoadTaxPayYHDJKPZObject", manager.LoadTaxPayYHDJKPZObject(cond.Get(), loaded, nullptr));
    // The load covers the whole year, so only vouchers whose declaration carries the same WYSBH as
    // the owed item are taken over. A voucher without declaration information is passed by.
    for (int32_t i = 0; i < loaded->Count(); ++i) {
        ComPtr<ITaxPayYHDJKPZItem> v;
        loaded->GetItem(i, v.ClearAndGetAddressOf());
        ComPtr<IQOR_DeclareInfo> info;
        v->GetDeclareInfo(info.ClearAndGetAddressOf());
        if (info && info->GetWYSBH() == owed->GetWYSBH()) vouchers->Add(v.Get());
    }
    // With no match nothing is printed, exported or voided, and the caller goes on to the payment.
    if (vouchers->Count() == 0) return;
    ComPtr<ITaxPayYHDJKPZItem> voucher;
    // The first voucher serves only the printed line below; printing, export and voiding each take
    // the whole matched list.
    vouchers->GetItem(0, voucher.ClearAndGetAddressOf());
    const int32_t printed = manager.PrintYHJKPZ(vouchers.Get(), nullptr);
    Report(manager, "PrintYHJKPZ", printed);
    const auto& prints = context.host.GlobalAccess().PortalPlatform().Prints();
    // The newest print record is the last one, and back() on an empty list would be undefined,
    // hence the second test.
    if (printed == 0 && !prints.empty())
        std::printf("  voucher %s of %s: PDF %s\n  print record %s\n", Text(voucher->GetYHDZSPHM()).c_str(),
                    Text(owed->GetWYSBH()).c_str(), prints.back().pdfPath.c_str(),
                    prints.back().jsonPath.c_str());
    const std::string sheet = (folder / "withholding-voucher.xlsx").string();
    const int32_t exported = manager.ExportYHJKPZ(vouchers.Get(), rtl::W(sheet), nullptr);
    Report(manager, "ExportYHJKPZ", exported);
    if (exported == 0) std::printf("  voucher workbook %s\n", sheet.c_str());
    // Runs whatever printing and export returned, so a failure there does not skip the voiding.
    Report(manager, "CancelYHJKPZ", manager.CancelYHJKPZ(vouchers.Get(), nullptr));
}

} // namespace

void RunG3RoadRest(TRoadContext& context, ITaxPayG3Manager& manager, ITaxPayG3XYItem* agreement) {
    std::printf("\n===== withholding: accounts, arrears, asynchronous payment, export =====\n");
    ComPtr<ITaxPayG3YHXXItems> accounts;
    Report(manager, "DownLoadYHXX", manager.DownLoadYHXX(accounts, nullptr));
    for (int32_t i = 0; accounts && i < accounts->Count(); ++i) {
        ComPtr<ITaxPayG3YHXXItem> a;
        accounts->GetItem(i, a.ClearAndGetAddressOf());
        std::printf("  account %s  %s  %s\n", Text(a->GetFKRZH()).c_str(), Text(a->GetKHYHMC()).c_str(),
                    Text(a->GetFKRMC()).c_str());
    }

    auto cond = Months(manager);
    ComPtr<ITaxPayG3PCItems> arrears;
    const int32_t downloaded = manager.DownLoadMX(arrears, cond.Get(), nullptr);
    Report(manager, "DownLoadMX", downloaded);
    for (int32_t i = 0; arrears && i < arrears->Count(); ++i) {
        ComPtr<ITaxPayG3PCItem> b;
        arrears->GetItem(i, b.ClearAndGetAddressOf());
        std::printf("  owed %s %s %s: %s\n", Text(b->GetWYSBH()).c_str(), Text(b->GetBBLB()).c_str(),
                    Text(b->GetSDYF()).c_str(), rtl::FormatMoney(b->GetYBTSE()).c_str());
    }
    const fs::path folder = fs::path(context.services.Database().Path()).parent_path() / "output";
    fs::create_directories(folder);
    if (downloaded == 0) Voucher(context, manager, arrears.Get(), folder);
    if (downloaded == 0 && agreement) {
        Report(manager, "PayTax_YB", manager.PayTax_YB(agreement, arrears, nullptr));
        auto feedback = Months(manager);
        Report(manager, "FeedBack_YB", manager.FeedBack_YB(feedback.Get(), nullptr, nullptr));
    }

    ComPtr<ITaxPayG3PCItems> stored;
    auto all = Months(manager);
    all->SetJKZT(-1);
    manager.LoadObjects(all.Get(), stored, nullptr);
    const std::string file = (folder / "withholding-batches.xlsx").string();
    ComPtr<IQOR_ExportInfo> info(new host::THostExportInfo(rtl::W(file), u"LSCX_PC", stored.Get()));
    const int32_t exported = manager.ExprotObjects(info.Get(), nullptr);
    std::printf("\nExprotObjects: result %d\n", exported);
    if (exported == 0) std::printf("  batch list %s\n", file.c_str());
    PrintNotice(manager, rtl::U8(context.services.Folders().GetTempDir()));
}

} // namespace qorhost
