// The list exports: batches with their levy items ("JKMX"), the batch list ("LSCX_PC") and
// the levy-item list ("LSCX_MX") written into a copy of their spreadsheet template, and the
// notice file that tells the host where the workbook went.
#include <string>

#include "f_BaseFuncsIntf.h"
#include "f_BusinessIntf_Text.h"
#include "f_ExcelIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_KjywrInfoIntf.h"
#include "f_QOR_ExportInfoIntf.h"
#include "f_SysConfigIntf.h"
#include "f_TaxPayG3Impl_Rest.h"
#include "rtl/DateFormat.h"

using rtl::U8;
using rtl::W;

namespace {

// The cells of the active sheet of a template opened anew.
class TSheetWriter {
public:
    // Opens the workbook in a fixed order: the service, a new workbook, the template from the
    // configured directory, then its active sheet. A template without a sheet throws at once, so
    // the setters never have to work without a sheet. ExportList builds the writer inside its
    // Guarded call, which is where that exception arrives.
    explicit TSheetWriter(const WideString& templateName) {
        GetExcelService(excel_);
        com::ComPtr<ISysConfig> config;
        GetSysConfig(config);
        excel_->NewWorkbook();
        excel_->OpenWorkbook(config->GetExcelTemplateDir() + templateName);
        com::ComPtr<IExcelSheet> sheet;
        excel_->GetActiveSheet(&sheet);
        if (!sheet) throw rtl::Exception("模板中没有工作表");
        sheet->GetCells(&cells_);
        GetBaseFuncs(funcs_);
    }
    // The column comes first and the row second, the reverse of the parameter order in
    // WriteLevyRow. Callers count columns from 0. A cell that the sheet does not hand out is
    // skipped silently, and the export goes on.
    void Set(int32_t col, int32_t row, const WideString& text) {
        com::ComPtr<IExcelCell> cell;
        cells_->GetCell(col, row, &cell);
        if (cell) cell->SetValue(text);
    }
    // Amounts reach the sheet as formatted text, not as numbers; the double is used for this
    // formatting only.
    WideString Amount(rtl::Currency value) { return funcs_->FormatFloatStr(value.ToDouble(), 2); }
    // Only the sign is appended and nothing is multiplied by 100, so the rate must already be a
    // percentage: a value of 5 reads as five percent, while 0.05 would not.
    WideString Rate(rtl::Currency value) { return Amount(value) + u"%"; }
    WideString Month(const WideString& sdyf) { return funcs_->FormatDateStr(sdyf, u"yyyy年MM月"); }
    static WideString Date(rtl::TDate value) { return W(rtl::FormatDateTime("yyyy-mm-dd", value)); }
    bool SaveAs(const WideString& fileName) { return excel_->SaveAs(fileName); }

private:
    com::ComPtr<IExcelService> excel_;
    com::ComPtr<IExcelCells> cells_;
    com::ComPtr<IBaseFuncs> funcs_;
};

// Fills four adjacent columns starting at firstCol. The levy list passes 0 and so uses columns 0
// to 3; the detail sheet passes 3 and uses 3 to 6, which leaves 7 and 8 for the amount and the due
// date that the caller adds.
void WriteLevyRow(TSheetWriter& sheet, int32_t row, ITaxPayG3ZSPMItem* z, int32_t firstCol) {
    sheet.Set(firstCol, row, z->GetZSPMMC());
    sheet.Set(firstCol + 1, row, sheet.Rate(z->GetSL()));
    sheet.Set(firstCol + 2, row, TSheetWriter::Date(z->GetSKSSQ_Q()));
    sheet.Set(firstCol + 3, row, TSheetWriter::Date(z->GetSKSSQ_Z()));
}

// Shared frame of the three exports. The callback runs once per item with its index, then one last
// time with -1 and a null item, so each callback has to test for null first. A null or empty list
// gives -1 before the template is opened, and 0 is returned only when the save succeeds.
template <class Items, class Item, class Write>
int32_t ExportList(TTaxPayG3Manager& m, const char* name, const WideString& templateName,
                   const WideString& fileName, Items* items, IProgressView* view, Write&& write) {
    return m.Guarded(name, [&] {
        if (!items || items->Count() == 0) return -1;
        TSheetWriter sheet(templateName);
        {
            // The inner block ends the life of the progress guard before the closing call and the
            // save.
            g3::TProgressGuard progress(view, u"正在导出", items->Count(), u"导出进度");
            for (int32_t i = 0; i < items->Count(); ++i) {
                progress.Step(i);
                com::ComPtr<Item> item;
                items->GetItem(i, &item);
                // A missing item is passed over, but its index is used up. In the two flat lists,
                // which compute the row from the index, this leaves a blank row instead of moving
                // the later ones up.
                if (item) write(sheet, i, item.Get());
            }
        }
        // The closing call lets a callback write what it knows only after the last item.
        // ExportDetails fills its head here; the flat lists return at once.
        write(sheet, -1, nullptr);
        return sheet.SaveAs(fileName) ? 0 : -1;
    });
}

int32_t ExportBatches(TTaxPayG3Manager& m, const WideString& fileName, ITaxPayG3PCItems* items,
                      IProgressView* view) {
    return ExportList<ITaxPayG3PCItems, ITaxPayG3PCItem>(
        m, "DoExportObjects_LSCX_PC", u"缴款批次查询.xls", fileName, items, view,
        [](TSheetWriter& sheet, int32_t i, ITaxPayG3PCItem* b) {
            if (!b) return;
            // Item 0 goes to row 1 and carries the number 1, so row 0 keeps what the template has
            // there.
            const int32_t row = i + 1;
            sheet.Set(0, row, W(std::to_string(i + 1)));
            sheet.Set(1, row, sheet.Month(b->GetSDYF()));
            sheet.Set(2, row, g3::TitleOf(b->GetBBLB()));
            sheet.Set(3, row, sheet.Amount(b->GetYBTSE()));
            sheet.Set(4, row, sheet.Amount(b->GetSJSE()));
            sheet.Set(5, row, TSheetWriter::Date(b->GetJKRQ()));
            sheet.Set(6, row, g3::JKZTText(b->GetJKZT()));
        });
}

int32_t ExportLevyItems(TTaxPayG3Manager& m, const WideString& fileName, ITaxPayG3ZSPMItems* items,
                        IProgressView* view) {
    return ExportList<ITaxPayG3ZSPMItems, ITaxPayG3ZSPMItem>(
        m, "DoExportObjects_LSCX_MX", u"缴款明细查询.xls", fileName, items, view,
        [](TSheetWriter& sheet, int32_t i, ITaxPayG3ZSPMItem* z) {
            if (!z) return;
            const int32_t row = i + 1;
            WriteLevyRow(sheet, row, z, 0);
            sheet.Set(4, row, sheet.Amount(z->GetYBTSE()));
            sheet.Set(5, row, sheet.Amount(z->GetSJSE()));
            sheet.Set(6, row, TSheetWriter::Date(z->GetJKQX()));
        });
}

int32_t ExportDetails(TTaxPayG3Manager& m, const WideString& fileName, ITaxPayG3PCItems* items,
                      IProgressView* view) {
    // The callback captures these variables by reference and carries them from item to item; that
    // works because ExportList calls it before returning. The row cannot be derived from the
    // index, since each batch takes one row plus one per levy item: a first batch with two items
    // fills rows 3, 4 and 5, and the next batch starts at row 6.
    int32_t row = 3;
    WideString lowest, highest;
    bool first = true;
    return ExportList<ITaxPayG3PCItems, ITaxPayG3PCItem>(
        m, "DoExprotObjects_JKMX", u"缴款明细打印.xls", fileName, items, view,
        [&](TSheetWriter& sheet, int32_t i, ITaxPayG3PCItem* b) {
            if (!b) {
                // The head goes in after all rows.
                com::ComPtr<IKjywrInfo> agent;
                GetKjywrInfo(agent);
                sheet.Set(2, 1, agent->GetNSRMC());
                sheet.Set(6, 1, sheet.Month(lowest));
                sheet.Set(8, 1, sheet.Month(highest));
                return;
            }
            const WideString month = b->GetSDYF();
            // Months are compared as text, which gives date order only while they share one
            // fixed-width form with the year in front. The flag is needed for the lower bound: an
            // empty string sorts before every month, so without it lowest would stay empty.
            if (first || month < lowest) lowest = month;
            if (first || month > highest) highest = month;
            first = false;
            // The running number counts batches, not sheet rows, so the levy rows in between do
            // not raise it.
            sheet.Set(0, row, W(std::to_string(i + 1)));
            sheet.Set(1, row, sheet.Month(month));
            sheet.Set(2, row, g3::TitleOf(b->GetBBLB()));
            sheet.Set(7, row, sheet.Amount(b->GetYBTSE()));
            sheet.Set(8, row, TSheetWriter::Date(b->GetJKQX()));
            ++row;
            com::ComPtr<ITaxPayG3ZSPMItems> zspms;
            b->GetZSPMs(&zspms);
            // The row advances in the loop header, so a levy item that cannot be fetched still
            // takes up its row when the body continues. A batch without a levy list adds no rows.
            for (int32_t k = 0; zspms && k < zspms->Count(); ++k, ++row) {
                com::ComPtr<ITaxPayG3ZSPMItem> z;
                zspms->GetItem(k, &z);
                if (!z) continue;
                WriteLevyRow(sheet, row, z.Get(), 3);
                sheet.Set(7, row, sheet.Amount(z->GetYBTSE()));
                sheet.Set(8, row, TSheetWriter::Date(z->GetJKQX()));
            }
        });
}

} // namespace

// Checks the request step by step and sets a text for each refusal before any template is opened.
// The export type decides which interface the data set must offer: a batch list for the first two
// kinds, a levy-item list for the third.
int32_t STDCALL TTaxPayG3Manager::ExprotObjects(IQOR_ExportInfo* info, IProgressView* view) {
    return Guarded("ExprotObjects", [&] {
        // Every answer, the unknown kind included, leaves a text of this export only.
        ClearError();
        if (!info) {
            SetError(g3::kBusinessCode, "参数[AInfo]为空)");
            return -1;
        }
        com::ComPtr<com::IInterface> data;
        info->GetDataSet(&data);
        if (!data) {
            SetError(g3::kBusinessCode, "数据集对象为空。");
            return -1;
        }
        return Guarded("DoExprotObjects", [&] {
            WideString kind, fileName;
            info->GetExportType(kind);
            info->GetFileName(fileName);
            int32_t r = -1;
            if (kind == u"JKMX" || kind == u"LSCX_PC") {
                auto batches = data.As<ITaxPayG3PCItems>();
                if (!batches) {
                    SetError(g3::kBusinessCode, "数据集对象不正确。");
                    return -1;
                }
                // ExportList would also return -1 for an empty list, but without a text; testing
                // here lets the user see the reason.
                if (batches->Count() == 0) {
                    SetError(g3::kBusinessCode, "没有需要导出的数据。");
                    return -1;
                }
                r = kind == u"JKMX" ? ExportDetails(*this, fileName, batches.Get(), view)
                                    : ExportBatches(*this, fileName, batches.Get(), view);
            } else if (kind == u"LSCX_MX") {
                auto levy = data.As<ITaxPayG3ZSPMItems>();
                if (!levy) {
                    SetError(g3::kBusinessCode, "数据集对象不正确。");
                    return -1;
                }
                if (levy->Count() == 0) {
                    SetError(g3::kBusinessCode, "没有需要导出的数据。");
                    return -1;
                }
                r = ExportLevyItems(*this, fileName, levy.Get(), view);
            } else {
                SetError(g3::kBusinessCode, u"不支持的导出类型：" + kind);
                return -1;
            }
            if (r != 0) {
                // A code that is already set describes the failure more closely, so the general
                // save message is used only when none was recorded.
                if (ErrorCode() == 0) SetError(g3::kBusinessCode, u"导出文件保存失败：" + fileName);
                return r;
            }
            com::ComPtr<IBaseFuncs> funcs;
            GetBaseFuncs(funcs);
            // Success uses the error slot as well: it ends up with code 2 and the path of the
            // notice file as its text, while the method returns 0. Callers must therefore judge by
            // the return value, not by the error code. The notice itself is written in code page
            // 936 and names the workbook.
            const WideString notice = funcs->GetTempFileName(u".~tmp");
            SaveStringToFile(rtl::WideToCp936(u"保存成功。文件路径：" + fileName), U8(notice));
            SetError(2, notice);
            return 0;
        });
    });
}
