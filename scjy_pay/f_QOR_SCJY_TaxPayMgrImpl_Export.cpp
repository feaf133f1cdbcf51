// The payment-record export: one header row and one row per record, every cell as text,
// in a new workbook of the host's spreadsheet service saved under the chosen name.
#include <string>

#include "f_CodeDictIntf.h"
#include "f_ExcelIntf.h"
#include "f_ExportJobIntf.h"
#include "f_QOR_SCJY_DecFeedMgrIntf.h"
#include "f_QOR_SCJY_TaxPayMgrImpl_Rest.h"
#include "winapi/MessagePump.h"

using rtl::W;

namespace {

// Turns the job's data set into a worksheet: the entry point checks the records, opens a workbook,
// writes the headings to row 0 and then passes the records one by one to a helper that fills a row
// through a small cell writer. The code dictionary and the report manager are fetched once before
// the loop and shared by the rows. The workbook must exist before its active sheet is taken, and
// saving comes last.
constexpr char kExportObjects[] = "TSCJYTaxPayManager.ExportObjects";
constexpr const char16_t* kHeaders[] = {u"序号",         u"姓名",         u"证照类型",       u"证照号码",
                                        u"税款所属期起", u"税款所属期止", u"报表类型",       u"支付状态",
                                        u"缴款渠道",     u"缴款日期",     u"应补（退）税额", u"滞纳金"};
// Bounds the heading loop, the value array and the column adjustment, so a new column needs this
// count, a heading and a value changed together.
constexpr int32_t kColumns = 12;

// Fetches the sheet's cell collection once and reuses it for each write; the sheet pointer itself
// is not kept.
class TSheetWriter {
public:
    explicit TSheetWriter(IExcelSheet* sheet) { sheet->GetCells(cells_.ClearAndGetAddressOf()); }
    // Column comes before row, and this export counts both from 0.
    void Put(int32_t col, int32_t row, const WideString& text) {
        com::ComPtr<IExcelCell> cell;
        cells_->GetCell(col, row, cell.ClearAndGetAddressOf());
        cell->SetValue(text);
    }

private:
    com::ComPtr<IExcelCells> cells_;
};

// Either lookup may be nil: the cell that depends on it then stays empty and the rest of the row
// is still written.
void WriteRecord(TSheetWriter& out, int32_t row, ISCJYJKJLCXItem* record, IZZLXCodeDict* idTypes,
                 ISCJYDecFeedManager* reports) {
    const scjy::TRecordPerson who = scjy::PersonOf(record);
    WideString reportName;
    if (reports) reports->GetBBLBMC(record->GetBBLB(), reportName);
    const WideString idType = idTypes ? idTypes->GetMCByDM(idTypes->LookupDM(who.zjlxdm)) : WideString();
    // The order must match kHeaders, since only the position ties a value to its heading. The row
    // index doubles as the sequence number: the first record goes to row 1 and shows 1.
    const WideString values[kColumns] = {W(std::to_string(row)),
                                         who.xm,
                                         idType,
                                         who.zjhm,
                                         record->GetSKSSQQ(),
                                         record->GetSKSSQZ(),
                                         reportName,
                                         record->GetZFZTMC(),
                                         record->GetJKFSMC(),
                                         record->GetPAYTIME(),
                                         W(scjy::ShortAmountText(record->GetZSJE())),
                                         W(scjy::ShortAmountText(record->GetZNJ()))};
    for (int32_t col = 0; col < kColumns; ++col)
        out.Put(col, row, values[col]);
}

} // namespace

int32_t STDCALL TSCJYTaxPayManager::ExportObjects(IExportJob* job, IProgressView* view) {
    return GuardedOperation(kExportObjects, -1, [&] {
        ClearError();
        com::ComPtr<com::IInterface> dataSet;
        // Without a job dataSet stays empty, so the check on records returns before the job is
        // needed again for the file name.
        if (job) job->GetDataSet(dataSet.ClearAndGetAddressOf());
        com::ComPtr<ISCJYJKJLCXItems> records = dataSet.As<ISCJYJKJLCXItems>();
        if (!records) {
            SetError(scjy::kBusinessCode, "数据集对象不正确。");
            LogError(scjy::LogTag(kExportObjects) + "数据集对象不正确。");
            return -1;
        }
        const int32_t n = records->Count();
        // An empty list ends here, before a progress view or workbook is requested.
        if (n == 0) return -1;
        com::ComPtr<IProgressView> progress = EnsureProgressView(view);
        com::ComPtr<IExcelService> excel;
        GetExcelService(excel);
        excel->NewWorkbook();
        com::ComPtr<IExcelSheet> sheet;
        excel->GetActiveSheet(sheet.ClearAndGetAddressOf());
        TSheetWriter out(sheet.Get());
        for (int32_t col = 0; col < kColumns; ++col)
            out.Put(col, 0, kHeaders[col]);
        com::ComPtr<IZZLXCodeDict> idTypes;
        GetZZLXCodeDict(idTypes);
        com::ComPtr<ISCJYDecFeedManager> reports;
        GetSCJYDecFeedManager(reports);
        // An entry that is no record gets no row; the rows stay numbered without a gap, and the
        // export that left it out fails with the lines.
        std::string skippedLines;
        {
            progress->Show(u"正在导出", n, u"导出进度");
            // Scoped to the inner block, so this guard is gone before the columns are adjusted and
            // the file is saved, and also when a row throws.
            scjy::TProgressClose close(progress.Get());
            // Advances only for written records, while i drives the progress: if the second of
            // three entries is skipped, the third has i = 2 but lands in row 2.
            int32_t row = 0;
            for (int32_t i = 0; i < n; ++i) {
                progress->SetPosition(i);
                winapi::ProcessMessages();
                std::string skipped;
                com::ComPtr<ISCJYJKJLCXItem> record =
                    scjy::EntryAt<ISCJYJKJLCXItem>(records.Get(), i, skipped);
                if (!record) {
                    skippedLines += skipped + scjy::kLineEnd;
                    continue;
                }
                WriteRecord(out, ++row, record.Get(), idTypes.Get(), reports.Get());
            }
        }
        // Runs after the last row, when the columns hold their final text.
        for (int32_t col = 0; col < kColumns; ++col)
            sheet->AdjustColumn(col);
        if (!excel->SaveAs(job->GetFileName())) return -1;
        // The file is already saved at this point, so a -1 caused by skipped entries still leaves
        // a workbook with the other rows.
        if (skippedLines.empty()) return 0;
        SetError(scjy::kBusinessCode, skippedLines);
        return -1;
    });
}
