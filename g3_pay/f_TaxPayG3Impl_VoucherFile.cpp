// Bank-side vouchers over the file exchange: the voucher of a declaration asked of the bureau
// (6060 with "SKCX.xml"), each of its rows previewed through the host's report service or
// written to the voucher workbook, the voucher stored when its numbers are new, and the
// numbers voided at the bureau (J015) with the local rows of the voided vouchers deleted.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "f_Base64.h"
#include "f_BaseFuncsIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_NetIntf.h"
#include "f_ServiceIntf.h"
#include "f_SysConfigIntf.h"
#include "f_TaxPayG3Impl_Items.h"
#include "f_TaxPayG3Impl_Rest.h"
#include "f_TaxPayG3Impl_Voucher.h"
#include "f_UserSettingsIntf.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/Format.h"
#include "rtl/StrUtils.h"
#include "winapi/MessagePump.h"
#include "xml/Document.h"
#include "xml/Writer.h"
#include "json/Writer.h"

using rtl::U8;
using rtl::W;
using namespace g3;

namespace {

constexpr char kQueryFileName[] = "SKCX.xml";
constexpr char kParseErrorText[] = "银行端缴款凭证解析出错";
constexpr char kBadFileText[] = "获取扣款反馈文件失败！";
constexpr int32_t kIllegalFileCode = 2006010;
constexpr char kIllegalFileText[] = "处理三方协议信息出错！具体信息：三方协议信息文件不合法！";
constexpr char kRequestSchema[] = "TaxMLBw_HXZG_ZS_10007_Request_V1.0.xsd";
// The TaxML namespace is the tax authority's; a setting, so that a site
// can follow the authority without a new build.
constexpr char16_t kTaxMLSection[] = u"TaxML";
constexpr char16_t kNamespaceKey[] = u"Namespace";
constexpr char16_t kDefaultNamespace[] = u"http://dataspec.taxml.local/";

// The setting is read on each call, so a changed namespace is in the next query file without a
// restart. kDefaultNamespace is handed over as the value for a missing setting.
WideString TaxMLNamespace() {
    com::ComPtr<IUserSettings> settings;
    GetUserSettings(settings);
    WideString value;
    settings->ReadString(kTaxMLSection, kNamespaceKey, kDefaultNamespace, value);
    return value;
}

// Keeps an absent element apart from an empty one: absent gives nullopt, present but blank gives
// an empty string. The print parameters rely on this to leave a value out, while callers that see
// no difference add value_or("").
std::optional<std::string> TextOf(const xml::Node& row, const char* name) {
    if (xml::Node n = row.Child(name)) return n.Text();
    return std::nullopt;
}

// The voucher file's rows: the children of jkxxGrid under the document element.
std::vector<xml::Node> VoucherRows(const xml::Document& doc) {
    return doc.Root().Child("jkxxGrid").Children();
}

// An empty name or a path that is no regular file gives an empty document, not an error, so
// callers must test HasRoot before they walk the rows. The error_code form of is_regular_file
// makes an unreadable path count as missing instead of throwing.
xml::Document LoadVoucherFile(const WideString& fileName) {
    const std::string path = U8(fileName);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return {};
    return xml::Document::LoadFromFile(path);
}

// The voucher file of a print or an export; nothing, with the error set, when it is missing
// ("获取银行端缴款凭证信息失败。") or has no document element (badCode and badText).
std::optional<xml::Document> ReadVoucherFile(TTaxPayG3Manager& m, const WideString& fileName, int32_t badCode,
                                             const char* badText) {
    std::error_code ec;
    // LoadVoucherFile makes the same test, but its empty document would end in badText below.
    // Testing here first gives a missing file its own message.
    if (fileName.empty() || !std::filesystem::is_regular_file(U8(fileName), ec)) {
        m.SetError(kBusinessCode, kNoVoucherText);
        return std::nullopt;
    }
    xml::Document doc = LoadVoucherFile(fileName);
    // A negative amount paid makes the voucher file illegal: nothing of it is put out.
    bool negative = false;
    // All rows and their levy lines are looked at before the document is handed back. A negative
    // amount in the third row therefore also stops the first two, and no caller puts out half a
    // voucher file.
    if (doc.HasRoot())
        for (const xml::Node& row : VoucherRows(doc)) {
            negative = negative || IsNegativeAmount(row.Child("yjse").Text());
            for (const xml::Node& levy : row.Child("szxxGrid").Children())
                negative = negative || IsNegativeAmount(levy.Child("sjje").Text());
        }
    // The caller chooses the error: the print passes kIllegalFileCode with its text, the export
    // kBusinessCode with kParseErrorText.
    if (doc.HasRoot() && !negative) return doc;
    m.SetError(badCode, badText);
    return std::nullopt;
}

// The levy lines of a voucher row merged; an absent name is empty, an absent or unreadable
// amount 0.
std::vector<TLevyTotal> RowLevies(const xml::Node& row) {
    std::vector<TLevyTotal> lines;
    for (const xml::Node& levy : row.Child("szxxGrid").Children()) {
        AddLevy(lines, TextOf(levy, "zsxmMc").value_or(""), TextOf(levy, "zspmMc").value_or(""),
                BureauAmount(TextOf(levy, "sjje").value_or("")));
        // Waiting window messages are handled after each line, so a voucher with many levies does
        // not freeze the windows. Their handlers run in the middle of this loop, so it should work
        // on local data only, as it does now.
        winapi::ProcessMessages();
    }
    return lines;
}

// Takes apart the comma-separated list that DoSaveYHDZSPHM puts together. "A,B" gives A and B,
// "A,,B" gives the same two, and an empty text gives no numbers at all.
std::vector<WideString> NumbersOf(ITaxPayYHDJKPZItem* voucher) {
    std::vector<WideString> numbers;
    const WideString all = voucher->GetYHDZSPHM();
    size_t start = 0;
    // The bound includes all.size() because start may stand just behind a trailing comma. For "A,"
    // the second pass has start 2, substr gives an empty text that is not kept, and the missing
    // comma ends the loop.
    while (start <= all.size()) {
        const size_t comma = all.find(u',', start);
        const WideString one =
            all.substr(start, comma == WideString::npos ? WideString::npos : comma - start);
        if (!one.empty()) numbers.push_back(one);
        if (comma == WideString::npos) break;
        start = comma + 1;
    }
    return numbers;
}

} // namespace

// ---- The download ----

int32_t TTaxPayG3Manager::BuildYHJKPZFile(ITaxPayYHDJKPZItem* voucher, std::string& fileName) {
    // The body itself returns only 0, so the -1 that DoDownLoadYHJKPZ tests for can come only from
    // Guarded.
    return Guarded("BuildYHJKPZFile", [&] {
        com::ComPtr<IKjywrInfo> agent = CurrentAgent();
        // Read once and used for both xmlns and the schema location, so the two cannot differ
        // within one file.
        const std::string space = U8(TaxMLNamespace());
        xml::Element root("taxML");
        root.SetAttribute("xsi:type", "HXZGZS10007Request")
            .SetAttribute("xmlbh", "String")
            .SetAttribute("bbh", "String")
            .SetAttribute("xmlmc", "String")
            .SetAttribute("xsi:schemaLocation", space + kRequestSchema)
            .SetAttribute("xmlns", space)
            .SetAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
        root.AddTextChild("djxh", U8(agent->GetDJXH()))
            .AddTextChild("swjgdm", U8(agent->GetSWJGDM()))
            .AddTextChild("nsrsbh", U8(agent->GetNSRSBH()))
            .AddTextChild("wysbh", U8(DeclarationOf(voucher)->GetWYSBH()));
        com::ComPtr<ISysConfig> config;
        GetSysConfig(config);
        // Folder and name are joined without a separator, so GetTempDir has to end with one. The
        // path is the same for every voucher; that works because HandleYHJKPZ finishes one voucher
        // before it builds the query of the next.
        fileName = U8(config->GetTempDir()) + kQueryFileName;
        SaveStringToFile(xml::ToBytes(root), fileName);
        return 0;
    });
}

// Builds the query file, sends it as 6060 and picks the voucher file out of the response. The
// result decides whether voucherFile may be used, not whether it is filled.
int32_t TTaxPayG3Manager::DoDownLoadYHJKPZ(WideString& voucherFile, ITaxPayYHDJKPZItem* voucher,
                                           IProgressView* /*view*/) {
    return Guarded("DoDownLoadYHJKPZ", [&] {
        std::string queryFile;
        if (BuildYHJKPZFile(voucher, queryFile) == -1) return -1;
        com::ComPtr<INetRequest> request;
        if (SendFilePackage(*this, u"6060", queryFile, request) == -1) return -1;
        const TResponseFiles files = ChooseResponseFiles(request.Get());
        // Two failures are told apart under the same code: a response without files gets the
        // general download text, while a file that came but is not usable gets kBadFileText.
        if (files.count == 0) {
            SetError(kVoucherDownloadFailCode, kVoucherDownloadFailText);
            return -1;
        }
        // Set before the Usable test, so the name is also filled in when the method then returns
        // -1.
        voucherFile = W(files.dataFile);
        if (files.Usable()) return 0;
        SetError(kVoucherDownloadFailCode, kBadFileText);
        return -1;
    });
}

// ---- The print ----

int32_t TTaxPayG3Manager::InitYHJKPZPrintQRCode(IStringList* pictures, ITaxPayYHDJKPZItem* voucher,
                                                const xml::Node& row) {
    return Guarded("InitYHJKPZPrintQRCode", [&] {
        com::ComPtr<ISysConfig> config;
        GetSysConfig(config);
        const std::string folder = U8(config->GetTempDir());
        // The parameter gets the folder first, so BmpQRCode is present in the list even when the
        // row has no picture. It is set again with the full file name once the picture is written.
        SetParam(pictures, "BmpQRCode", folder);
        std::string picture;
        Base64DecodeString(rtl::Trim(TextOf(row, "qrCode").value_or("")), picture);
        // A text that is not Base64 is no picture either.
        if (picture.empty()) {
            LogError("[TTaxPayG3Manager.InitYHJKPZPrintQRCode]没有返回二维码字符串");
            return -1;
        }
        // The declaration's number names the file, kept inside the temporary folder.
        const std::string file = folder + SafeFileName(U8(DeclarationOf(voucher)->GetWYSBH())) + ".bmp";
        // The rows of one voucher share its declaration and so this file name. DoPrintYHJKPZ calls
        // this for each row just before that row's report, so the file has to be written anew
        // every time.
        SaveStringToFile(picture, file);
        SetParam(pictures, "BmpQRCode", file);
        return 0;
    });
}

int32_t TTaxPayG3Manager::InitYHJKPZPrintParams(IStringList* params, ITaxPayYHDJKPZItem* voucher,
                                                const xml::Node& row) {
    return Guarded("InitYHJKPZPrintParams", [&] {
        com::ComPtr<IKjywrInfo> agent = CurrentAgent();
        // An element the row lacks leaves its parameter out altogether; an empty element sets it
        // to an empty text.
        auto setFrom = [&](const char* name, const char* element) {
            if (auto text = TextOf(row, element)) SetParam(params, name, *text);
        };
        setFrom("DZSPHM", "dzsphm");
        // The voucher's print time, not the clock, so that the printed date and the DYSJ stored
        // later are the same. HandleYHJKPZ fills it in before the print when it was never set.
        SetParam(params, "DQRQ", rtl::FormatDateTime(kVoucherTimeFormat, voucher->GetDYSJ()));
        SetParam(params, "NSRSBH", U8(agent->GetNSRSBH()));
        SetParam(params, "NSRMC", U8(agent->GetNSRMC()));
        SetParam(params, "SKSSSWJGDM", U8(agent->GetSWJGDM()));
        SetPayerParams(params, voucher);
        SetParam(params, "SKSSSWJGMC", U8(agent->GetSWJGMC()));
        setFrom("SKXJRQ", "jkqx");
        setFrom("JEHJDX", "cnyjse");
        // The amount goes through BureauAmount, so a text that cannot be read shows as 0, whereas
        // a missing yjse leaves JEHJXX out.
        if (auto amount = TextOf(row, "yjse"))
            SetParam(params, "JEHJXX", "￥" + rtl::Format("%n", {BureauAmount(*amount)}));
        SetParam(params, "DYCS", PrintCountText(voucher));
        return 0;
    });
}

int32_t TTaxPayG3Manager::InitYHJKPZPrintDataSet(IMemDataSet* dataSet, const xml::Node& row) {
    return Guarded("InitYHJKPZPrintDataSet", [&] {
        FillLevyDataSet(dataSet, RowLevies(row));
        return 0;
    });
}

// Previews one report per row of the voucher file. A failure stops at that row, and the reports of
// earlier rows have already been put out by then.
int32_t TTaxPayG3Manager::DoPrintYHJKPZ(const WideString& voucherFile, ITaxPayYHDJKPZItem* voucher) {
    return Guarded("DoPrintYHJKPZ", [&] {
        const std::optional<xml::Document> doc =
            ReadVoucherFile(*this, voucherFile, kIllegalFileCode, kIllegalFileText);
        if (!doc) return -1;
        com::ComPtr<IListService> lists;
        GetListService(lists);
        com::ComPtr<IBaseFuncs> funcs;
        GetBaseFuncs(funcs);
        for (const xml::Node& row : VoucherRows(*doc)) {
            // New lists for each row are needed because InitYHJKPZPrintParams skips absent
            // elements: in a shared list, a row without jkqx would show the date of the row before
            // it.
            com::ComPtr<IStringList> pictures, params;
            lists->CreateStringList(&pictures);
            // The result is not tested. A row without a usable QR code is still previewed, with
            // BmpQRCode holding only the folder.
            InitYHJKPZPrintQRCode(pictures.Get(), voucher, row);
            lists->CreateStringList(&params);
            if (InitYHJKPZPrintParams(params.Get(), voucher, row) == -1) return -1;
            com::ComPtr<IMemDataSet> dataSet;
            funcs->CreateMemDataSet(&dataSet);
            if (InitYHJKPZPrintDataSet(dataSet.Get(), row) == -1) return -1;
            if (PrintVoucherReport(*this, u"rpt_DKDJYHDJKPZ.rav", dataSet.Get(), params.Get(),
                                   pictures.Get()) == -1)
                return -1;
        }
        return 0;
    });
}

// ---- The store ----

// A voucher is stored once per new set of numbers; the voucher and its declaration take the
// numbers and the print count only once the row is committed, so a failed insert can be
// retried.
int32_t TTaxPayG3Manager::DoSaveYHDZSPHM(const WideString& voucherFile, ITaxPayYHDJKPZItem* voucher) {
    return Guarded("DoSaveYHDZSPHM", [&] {
        // The file is read a second time, here without the test for negative amounts. That test
        // lies in ReadVoucherFile, which both outputs call, so the store has to come after the
        // output as in HandleYHJKPZ.
        const xml::Document doc = LoadVoucherFile(voucherFile);
        const std::vector<xml::Node> rows = doc.HasRoot() ? VoucherRows(doc) : std::vector<xml::Node>();
        // A file without a voucher row holds no voucher to store.
        if (rows.empty()) {
            SetError(kBusinessCode, kParseErrorText);
            return -1;
        }
        std::string numbers;
        rtl::Currency amount;
        // Joins the numbers and sums the amounts over all rows. Two rows with numbers A and B and
        // amounts 100.00 and 50.50 give "A,B" and 150.50, stored as a single record.
        for (const xml::Node& row : rows) {
            const std::optional<std::string> yjse = TextOf(row, "yjse");
            // Stricter than the print and the export, where an unreadable amount counts as 0: here
            // a missing or unreadable yjse ends the store before anything is written, so no wrong
            // total gets into the table.
            std::optional<rtl::Currency> value = yjse ? json::ParseAmount(rtl::Trim(*yjse)) : std::nullopt;
            if (!value) {
                SetError(kBusinessCode, kParseErrorText);
                return -1;
            }
            // The first row is recognised by its address, so the loop variable has to stay a
            // reference; with a copy, the list would begin with a comma.
            if (&row != &rows.front()) numbers += ",";
            numbers += TextOf(row, "dzsphm").value_or("");
            amount += *value;
        }
        com::ComPtr<IQOR_DeclareInfo> info = DeclarationOf(voucher);
        const WideString list = W(numbers);
        // The same numbers as last time mean a repeated output of a known voucher. Only the
        // objects in memory are refreshed: no row is inserted and the print count stays as it was.
        if (list == voucher->GetYHDZSPHM()) {
            info->SetDZSPHM(list);
            voucher->SetWYSBH(info->GetWYSBH());
            voucher->SetSJJE(amount);
            return 0;
        }
        // The account is optional; without one, the bank name, account number and payer name go
        // into the row as empty texts.
        com::ComPtr<ITaxPayG3YHXXItem> account;
        voucher->GetYHXX(&account);
        // Kept in a local until the insert has succeeded. A voucher with count 0 is inserted with
        // 1, and after a failure it still holds 0, so a retry writes 1 again.
        const int32_t dycs = voucher->GetDYCS() + 1;
        std::string sql, error;
        FormatSQL("INSERT INTO YHDJKPZXXB(KJYWRID, WYSBH, YHDZSPHM, DYCS, DYSJ, SJJE, KHYHMC, FKRZH, FKRMC)  "
                  "values(%d, %q, %q, %d, %q, %.2f, %q, %q, %q)",
                  {AgentId(), info->GetWYSBH(), list, dycs,
                   rtl::FormatDateTime(kVoucherTimeFormat, voucher->GetDYSJ()), amount,
                   account ? account->GetKHYHMC() : WideString(),
                   account ? account->GetFKRZH() : WideString(),
                   account ? account->GetFKRMC() : WideString()},
                  sql);
        TDbTransaction transaction;
        if (!ExecuteCommand(sql, error)) {
            LogError("[TTaxPayG3Manager.DoSaveYHDZSPHM]" + error);
            SetError(kDatabaseCode, kDatabaseFailText);
            return transaction.End(-1);
        }
        // The transaction covers the insert alone. The setters and SaveDeclareInfo come after its
        // end, so the objects never carry numbers whose row was refused.
        transaction.End(0);
        info->SetDZSPHM(list);
        voucher->SetWYSBH(info->GetWYSBH());
        voucher->SetSJJE(amount);
        voucher->SetYHDZSPHM(list);
        voucher->SetDYCS(dycs);
        SaveDeclareInfo(info.Get());
        return 0;
    });
}

// ---- The export ----

int32_t TTaxPayG3Manager::DoExportYHJKPZ(const WideString& voucherFile, ITaxPayYHDJKPZItem* voucher,
                                         const WideString& target) {
    return Guarded("DoExportYHJKPZ", [&] {
        const std::optional<xml::Document> doc =
            ReadVoucherFile(*this, voucherFile, kBusinessCode, kParseErrorText);
        if (!doc) return -1;
        com::ComPtr<IExcelService> excel = OpenVoucherTemplate();
        const std::vector<xml::Node> rows = VoucherRows(*doc);
        // Row k goes to sheet k of the template, counted from 0, while the message below counts
        // from 1 for the reader.
        for (size_t k = 0; k < rows.size(); ++k) {
            com::ComPtr<IExcelSheet> sheet;
            excel->GetSheet(static_cast<int32_t>(k), &sheet);
            // More rows than the template has sheets is an error, not a shortened export; nothing
            // has been saved to the target at that point.
            if (!sheet) throw rtl::Exception("模板中没有第" + std::to_string(k + 1) + "张工作表");
            const xml::Node& row = rows[k];
            TVoucherSheet content;
            // The fields stay optional up to WriteVoucherSheet, which can therefore tell an absent
            // element from an empty one.
            content.dzsphm = TextOf(row, "dzsphm");
            content.jkqx = TextOf(row, "jkqx");
            if (auto yjse = TextOf(row, "yjse"))
                content.amountText = rtl::Format("%n", {BureauAmount(*yjse)});
            content.capitalText = TextOf(row, "cnyjse");
            content.lines = RowLevies(row);
            WriteVoucherSheet(sheet.Get(), voucher, content);
        }
        // Removes the template sheets that got no row. With 3 rows, indexes 9 down to 3 go and 0
        // to 2 stay. It counts down because deleting a sheet moves the later ones forward, which
        // would make an ascending loop skip some.
        for (int32_t index = 9; index >= static_cast<int32_t>(rows.size()); --index)
            excel->DeleteSheet(index);
        return excel->SaveAs(target) ? 0 : -1;
    });
}

// ---- The operations ----

int32_t
TTaxPayG3Manager::HandleYHJKPZ(ITaxPayYHDJKPZItems* vouchers, IProgressView* view, const WideString& caption,
                               const std::function<int32_t(const WideString&, ITaxPayYHDJKPZItem*)>& output) {
    // Takes the vouchers one at a time through download, output and store, and stops at the first
    // failure. Vouchers finished before it keep their output and their stored rows.
    ClearError();
    // A null or empty list returns -1 with no error set. The test also protects the division by
    // Count below.
    if (!vouchers || vouchers->Count() == 0) return -1;
    TProgressGuard progress(view, u"正在获取银行端缴税凭证");
    progress.Step(0);
    // Whole-number division: three vouchers move the bar by 33 each and end at 99.
    const int32_t step = 100 / vouchers->Count();
    for (int32_t i = 0; i < vouchers->Count(); ++i) {
        com::ComPtr<ITaxPayYHDJKPZItem> voucher;
        vouchers->GetItem(i, &voucher);
        progress.Caption(caption);
        progress.Step(progress.Position() + step);
        WideString voucherFile;
        if (DoDownLoadYHJKPZ(voucherFile, voucher.Get(), progress.View()) == -1) return -1;
        // MinDateTime marks a print time that was never set. It has to be filled in before the
        // output and the store, since both read it; a time that is already there is kept.
        if (voucher->GetDYSJ() == rtl::MinDateTime) voucher->SetDYSJ(rtl::Now());
        // The output comes before the store, so a failed preview or export neither inserts a row
        // nor raises the print count.
        if (output(voucherFile, voucher.Get()) == -1) return -1;
        if (DoSaveYHDZSPHM(voucherFile, voucher.Get()) == -1) return -1;
    }
    return 0;
}

int32_t STDCALL TTaxPayG3Manager::PrintYHJKPZ(ITaxPayYHDJKPZItems* vouchers, IProgressView* view) {
    return Guarded("PrintYHJKPZ", [&] {
        return HandleYHJKPZ(
            vouchers, view, u"正在生成银行端缴税凭证打印预览",
            [&](const WideString& file, ITaxPayYHDJKPZItem* v) { return DoPrintYHJKPZ(file, v); });
    });
}

// The lambda carries the target name along, because HandleYHJKPZ hands an output only the
// downloaded file and the voucher.
int32_t STDCALL TTaxPayG3Manager::ExportYHJKPZ(ITaxPayYHDJKPZItems* vouchers, const WideString& fileName,
                                               IProgressView* view) {
    return Guarded("ExportYHJKPZ", [&] {
        return HandleYHJKPZ(
            vouchers, view, u"正在导出银行端缴税凭证",
            [&](const WideString& file, ITaxPayYHDJKPZItem* v) { return DoExportYHJKPZ(file, v, fileName); });
    });
}

// ---- The void ----

// Voids the numbers of every voucher at once (J015). A voucher counts as voided, and its rows
// go, only when all its numbers were voided.
int32_t TTaxPayG3Manager::DoCancelYHJKPZ(ITaxPayYHDJKPZItems* vouchers) {
    return Guarded("DoCancelYHJKPZ", [&] {
        const WideString swjg = AgentSWJGDM();
        std::vector<com::ComPtr<ITaxPayYHDJKPZItem>> list;
        std::vector<std::vector<WideString>> numbers;
        json::Writer w;
        w.BeginObject().Key("pzzfxxGrid").BeginArray();
        for (int32_t i = 0; i < vouchers->Count(); ++i) {
            com::ComPtr<ITaxPayYHDJKPZItem> v;
            vouchers->GetItem(i, &v);
            list.push_back(v);
            // list and numbers grow together, so numbers[k] belongs to list[k]. The matching of
            // the answer and the final count rely on the shared index.
            numbers.push_back(NumbersOf(v.Get()));
            for (const WideString& n : numbers.back())
                w.BeginObject().Member("swjg", swjg).Member("dzsphm", n).EndObject();
        }
        w.EndArray().EndObject();
        // One request carries the numbers of all vouchers, so a failed exchange returns before any
        // local row is touched.
        const TJsonExchange exchange = SendJson(*this, u"J015", w.Text());
        if (exchange.result != 0) {
            LogError("TTaxPayG3Manager.DoCancelYHJKPZ  " + U8(ErrorText()));
            return -1;
        }
        const std::optional<json::Value> answer = json::Parse(exchange.answer);
        if (!answer || !answer->IsObject() || !(*answer)["data"].IsArray()) {
            SetError(kBusinessCode, "没有返回作废结果");
            LogError("TTaxPayG3Manager.DoCancelYHJKPZ  没有返回作废结果（LResponse = nil）");
            return -1;
        }
        // Distinct numbers: one number answered twice voids it once.
        std::vector<std::set<WideString>> voidedNumbers(list.size());
        WideString texts;
        for (const json::Value& e : (*answer)["data"].Items()) {
            // An answer names only the number, so its voucher is found by searching the lists
            // built above. The number is trimmed first, as the comparison is exact.
            const WideString number = W(rtl::Trim(e["dzsphm"].AsText()));
            size_t owner = list.size();
            for (size_t k = 0; k < list.size() && owner == list.size(); ++k)
                if (std::find(numbers[k].begin(), numbers[k].end(), number) != numbers[k].end()) owner = k;
            // A number that belongs to none of the vouchers is ignored and adds no text.
            if (owner == list.size()) continue;
            // Only the code 000 counts as voided. Any other one adds a line with the title of the
            // declaration's report type and the bureau's reason, and leaves the number out of the
            // voided set.
            if (Trimmed(e, "kkfhDm") == "000")
                voidedNumbers[owner].insert(number);
            else
                texts += u"\n\r" + TitleOf(DeclarationOf(list[owner].Get())->GetBBLB()) + u"作废失败：" +
                         W(e["kkfhmc"].AsText());
        }
        size_t voided = 0;
        std::optional<std::pair<int32_t, WideString>> deleteError;
        for (size_t k = 0; k < list.size(); ++k) {
            // A set, so that it compares with the distinct voided numbers: "A,A" needs one voided
            // number, not two. With numbers A and B and only A voided, 1 is less than 2 and the
            // local rows stay. A voucher without numbers never counts as voided.
            const std::set<WideString> all(numbers[k].begin(), numbers[k].end());
            if (all.empty() || voidedNumbers[k].size() < all.size()) continue;
            ++voided;
            // Voided at the bureau; a local row that cannot go is told, with the delete's error.
            if (DoDeleteYHJKPZ(*this, list[k].Get()) != 0) deleteError = {{ErrorCode(), ErrorText()}};
        }
        // The delete's error was copied at once, because a later delete could replace it; of
        // several, the last is reported, followed by the bureau's refusals. The result is 1 even
        // if the bureau voided everything, since local rows remain.
        if (deleteError) {
            SetError(deleteError->first, deleteError->second + texts);
            return 1;
        }
        SetError(kBusinessCode, texts);
        // The result is -1 when no voucher was voided, 0 when all were and 1 for a part, for
        // example one of two. The caller reads the refusals from the error text.
        if (voided == 0) return -1;
        return voided == list.size() ? 0 : 1;
    });
}

int32_t STDCALL TTaxPayG3Manager::CancelYHJKPZ(ITaxPayYHDJKPZItems* vouchers, IProgressView* view) {
    return Guarded("CancelYHJKPZ", [&] {
        ClearError();
        // DoCancelYHJKPZ uses the list without a null test of its own, so this check has to come
        // before it.
        if (!vouchers || vouchers->Count() == 0) return -1;
        TProgressGuard progress(view, u"正在作废银行端缴税凭证");
        // All vouchers go in a single request, so there are no steps per voucher to show.
        progress.Step(50);
        return DoCancelYHJKPZ(vouchers);
    });
}
