/*
 * Runs a query for payment records and works on its result. The search bar's period and report
 * type become a condition, the manager fills the shared list `records` from it, and the grid shows
 * that list. Exporting writes the whole list, while certificates are issued only for the ticked
 * rows. The column numbers 1 to 11 tie the column list, the cell texts and the sort keys together.
 * Both result buttons stay disabled until a query has brought rows.
 */
#include "f_FrmJKJLCXView.h"

#include <filesystem>

#include "f_BaseFuncsIntf.h"
#include "f_CodeDictIntf.h"
#include "f_ExportJobIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_QOR_SCJY_DecFeedMgrIntf.h"
#include "f_QOR_SCJY_HDXXMgrIntf.h"
#include "f_VSTPublic.h"
#include "rtl/Currency.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/StrUtils.h"
#include "rtl/SysUtils.h"
#include "vcl/Dialogs.h"

using namespace vcl;
namespace fs = std::filesystem;

namespace {

// Used twice, as the first entry of the report type box and as the text ExportFileName leaves out
// of the name. Both places need the identical string, hence one constant.
constexpr char kNoChoice[] = "-请选择-";

// The parent is also the owner, so the label is freed with it and callers may ignore the returned
// pointer.
TLabel* BarLabel(TWinControl* parent, int32_t left, const std::string& text) {
    auto* label = new TLabel(parent);
    label->SetParent(parent);
    label->SetLeft(left);
    label->SetTop(14);
    label->SetCaption(text);
    return label;
}

// Gives both ends of the period the same look and day mode. As with the labels, the parent owns
// the field and the form keeps only a plain pointer to it.
TvqVantrelDateEdit* DateEdit(TWinControl* parent, const std::string& name, int32_t left) {
    auto* edit = new TvqVantrelDateEdit(parent);
    edit->SetName(name);
    edit->SetParent(parent);
    edit->SetBounds(left, 7, 150, 30);
    edit->SetDateFmt("yyyy.m.d");
    edit->SetDisplayText("请选择日期");
    edit->SetCalendarMode(TCalendarMode::cmDays);
    edit->Calendar()->MonthFmt = "m月";
    edit->Calendar()->YearFmt = "yyyy年  ";
    return edit;
}

std::string U8(const WideString& text) {
    return rtl::U8(text);
}

// Null when the record hands over no investor, so callers must test the result before using it.
com::ComPtr<IHDXXTZZItem> InvestorRecordOf(ISCJYJKJLCXItem& record) {
    com::ComPtr<IHDXXTZZItem> tzz;
    record.GetTZZItem(tzz.ClearAndGetAddressOf());
    return tzz;
}

} // namespace

// The base constructor must have made pnlBtn and MorvPanel1 by now, because this body changes them
// instead of creating its own panels.
TfrmJKJLCXView::TfrmJKJLCXView(TComponent* owner) : TfrmPayViewBase(owner, "TfrmJKJLCXView") {
    SetWidth(977);
    // The button bar is the search bar here, and there is no hint panel.
    pnlSearchCondition = pnlBtn;
    pnlSearchCondition->SetName("pnlSearchCondition");
    pnlSearchCondition->SetHeight(45);
    pnlSearchCondition->SetBorderSides(controls::sdLeft);
    MorvPanel1->SetVisible(false);

    BarLabel(pnlSearchCondition, 10, "税款所属期：");
    dtSKSSQQ = DateEdit(pnlSearchCondition, "dtSKSSQQ", 100);
    BarLabel(pnlSearchCondition, 256, "至");
    dtSKSSQZ = DateEdit(pnlSearchCondition, "dtSKSSQZ", 276);
    BarLabel(pnlSearchCondition, 440, "报表类型：");
    cbbBBLB = new TQORComboBox(pnlSearchCondition);
    cbbBBLB->SetName("cbbBBLB");
    cbbBBLB->SetParent(pnlSearchCondition);
    cbbBBLB->SetBounds(515, 7, 150, 30);
    cbbBBLB->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    cbbBBLB->SetItemHeight(26);

    // The report type box ends at 515 + 150 = 665, so a start at 680 leaves a gap of 15 pixels
    // before the first button.
    SetButtonsFrom(680);
    btnSearch = AddButton("btnSearch", "查询", 60);
    btnExport = AddButton("btnExport", "导出", 60);
    btnWSZMKJ = AddButton("btnWSZMKJ", "完税证明开具", 110);
    // Sets the same top as the date fields and the report type box, so the bar reads as one row.
    for (auto* button : {btnSearch, btnExport, btnWSZMKJ})
        button->SetTop(7);
    // There is no result yet to export or to tick. SetResultButtons switches both on after a query
    // that found rows.
    btnExport->SetEnabled(false);
    btnWSZMKJ->SetEnabled(false);
    btnSearch->OnClick = [this](TObject* s) { btnSearchClick(s); };
    btnExport->OnClick = [this](TObject* s) { btnExportClick(s); };
    btnWSZMKJ->OnClick = [this](TObject* s) { btnWSZMKJClick(s); };
}

// The order is a contract: the first entry is column 1 and the last is column 11, and RowText and
// SortKey switch on these numbers. Inserting a column in the middle means renumbering both, and
// raising the limit in VSTCompareNodesEvent. Only the two amounts are right-aligned.
std::vector<TViewColumn> TfrmJKJLCXView::Columns() const {
    const auto right = TAlignment::taRightJustify;
    return {
        {"姓名", "XM", 90},
        {"证照类型", "ZZLX", 100},
        {"证照号码", "ZZHM", 180},
        {"税款所属期起", "SKSSQQ", 85},
        {"税款所属期止", "SKSSQZ", 85},
        {"报表类型", "BBLB", 100},
        {"缴款状态", "JKZT", 80},
        {"缴款渠道", "JKQD", 185},
        {"缴款日期", "JKRQ", 90},
        {"应补(退)税额", "YBTYE", 135, right},
        {"滞纳金", "ZNJ", 120, right},
    };
}

void TfrmJKJLCXView::SetGridOptions() {
    viewer->vstMain()->OnCompareNodes = [this](TBaseVirtualTree* s, PVirtualNode a, PVirtualNode b,
                                               TColumnIndex c,
                                               int32_t& r) { VSTCompareNodesEvent(s, a, b, c, r); };
    viewer->SetEditable(true);
}

void TfrmJKJLCXView::SetResultButtons(bool enabled) {
    SetActionEnabled(btnExport, enabled);
    SetActionEnabled(btnWSZMKJ, enabled);
}

// Runs from AfterInitColumns and gives the search bar its starting values: the period comes from
// the HDXX manager, the report types from a fixed list.
void TfrmJKJLCXView::InitSearchCondition() {
    GuardedProcedure(OpName("InitSearchCondition"), [&] {
        com::ComPtr<IKjywrInfo> agent;
        GetKjywrInfo(agent);
        com::ComPtr<ISCJYHDXXManager> hdxx;
        GetHDXXManager(hdxx);
        WideString start, end;
        // Without an agent the period is asked for with id 0. Without a manager both texts stay
        // empty and are passed on to StrToDate like that.
        if (hdxx) hdxx->GetSKSSQ(agent ? agent->GetKJYWRID() : 0, start, end);
        com::ComPtr<IBaseFuncs> funcs;
        GetBaseFuncs(funcs);
        dtSKSSQQ->SetDate(funcs->StrToDate(start));
        dtSKSSQZ->SetDate(funcs->StrToDate(end));
        cbbBBLB->Items()->Clear();
        cbbBBLB->RelateItems()->Clear();
        // The two lists run in parallel: the entry at an index in Items has its code at the same
        // index in RelateItems. They are therefore cleared and filled together; index 2, for
        // example, is 年度汇算清缴 with code "2".
        for (auto [text, code] : {std::pair{kNoChoice, "0"}, {"预缴纳税申报", "1"}, {"年度汇算清缴", "2"}}) {
            cbbBBLB->Items()->Add(text);
            cbbBBLB->RelateItems()->Add(code);
        }
        // Preselects 预缴纳税申报, code "1", and not the "no choice" entry at index 0.
        cbbBBLB->SetItemIndex(1);
    });
}

// Serves both the search button and the base class's Load. A download result of -1 ends it after
// the error notice, before the buttons or the grid are touched.
void TfrmJKJLCXView::LoadSCJYJKJLCXItems() {
    GuardedProcedure(OpName("LoadSCJYJKJLCXItems"), [&] {
        auto manager = Manager();
        com::ComPtr<ISCJYTaxPayCondition> condition;
        manager->CreateCondition(condition.ClearAndGetAddressOf());
        // The manager gets the dates as yyyy-mm-dd whatever the fields display: 2024.3.5 on screen
        // is sent as 2024-03-05.
        condition->SetSKSSQQ(rtl::W(rtl::FormatDateTime("yyyy-mm-dd", dtSKSSQQ->GetDate())));
        condition->SetSKSSQZ(rtl::W(rtl::FormatDateTime("yyyy-mm-dd", dtSKSSQZ->GetDate())));
        condition->SetIncludeSettled(true);
        const int32_t index = cbbBBLB->ItemIndex();
        // With nothing selected the index is -1, the code stays empty and StrToIntDef turns it
        // into 0. That is the same value the "no choice" entry sends through its code "0".
        std::string code =
            index >= 0 && index < cbbBBLB->RelateItems()->Count() ? (*cbbBBLB->RelateItems())[index] : "";
        condition->SetBBLB(rtl::StrToIntDef(code, 0));
        if (manager->DownLoadJKJLCXItems(records, condition.Get(), HostProgressView().Get()) == -1) {
            Notice(ManagerErrorText());
            return;
        }
        // Enabled first and taken back below when the list is missing or empty, so a query without
        // rows also disables buttons left on by an earlier one.
        SetResultButtons(true);
        if (!records || records->Count() == 0) {
            Notice("没有符合查询条件的缴款记录！");
            SetResultButtons(false);
        }
        // Also reached for an empty result, so the grid is given the list of this query and not
        // left with the one before.
        ShowRows<ISCJYJKJLCXItem>(records.Get());
    });
}

void TfrmJKJLCXView::btnSearchClick(TObject*) {
    RunAction("btnSearchClick", [&] { LoadSCJYJKJLCXItems(); });
}

// Fills one cell. When the row is no payment record, or its NSRID finds no investor, it returns
// before the switch and `text` keeps what the caller put there, whichever column was asked for.
void TfrmJKJLCXView::RowText(IBusinessObject* row, TColumnIndex column, rtl::WideString& text) {
    com::ComPtr<ISCJYJKJLCXItem> record = com::ComPtr<IBusinessObject>(row).As<ISCJYJKJLCXItem>();
    if (!record) return;
    com::ComPtr<ITaxNsrManager> nsr;
    GetTaxNsrManager(nsr);
    com::ComPtr<ITaxNsrItem> investor;
    if (nsr) nsr->FindNsrItem(record->GetNSRID(), investor.ClearAndGetAddressOf());
    if (!investor) return;
    switch (column) {
    case 1: {
        com::ComPtr<IHDXXTZZItem> tzz = InvestorRecordOf(*record);
        // The name on the payment's own investor record wins; the looked-up investor's name is
        // used only when there is no such record.
        text = tzz ? tzz->GetXM() : investor->GetXM();
        break;
    }
    case 2: {
        com::ComPtr<IZZLXCodeDict> dict;
        GetZZLXCodeDict(dict);
        // The investor holds only the code of the document type, and the dictionary supplies the
        // name to show.
        if (dict) text = dict->GetMCByDM(investor->GetZJLXDM());
        break;
    }
    case 3:
        text = investor->GetZJHM();
        break;
    case 4:
        text = record->GetSKSSQQ();
        break;
    case 5:
        text = record->GetSKSSQZ();
        break;
    case 6: {
        com::ComPtr<ISCJYDecFeedManager> feed;
        GetSCJYDecFeedManager(feed);
        // Turns the numeric report type into its name. SortKey uses the number itself for this
        // column.
        if (feed) feed->GetBBLBMC(record->GetBBLB(), text);
        break;
    }
    case 7:
        text = record->GetZFZTMC();
        break;
    case 8:
        text = record->GetJKFSMC();
        break;
    case 9:
        text = record->GetPAYTIME();
        break;
    case 10:
        text = rtl::W(rtl::CurrToStr(record->GetZSJE()));
        break;
    case 11:
        text = rtl::W(rtl::CurrToStr(record->GetZNJ()));
        break;
    default:
        break;
    }
}

// Gives the text two records are compared by, which is not always the text displayed: columns 2
// and 6 use the code, so equal types stay together without a dictionary lookup for each
// comparison.
std::string TfrmJKJLCXView::SortKey(ISCJYJKJLCXItem& record, TColumnIndex column) {
    // Without an investor record the investor columns sort as empty texts.
    com::ComPtr<IHDXXTZZItem> tzz = column <= 3 ? InvestorRecordOf(record) : nullptr;
    // The investor record was fetched for columns 1 to 3 only; the others read the payment record
    // alone.
    switch (column) {
    case 1:
        return tzz ? U8(tzz->GetXM()) : "";
    case 2:
        return tzz ? U8(tzz->GetZJLXDM()) : "";
    case 3:
        return tzz ? U8(tzz->GetZJHM()) : "";
    case 4:
        return U8(record.GetSKSSQQ());
    case 5:
        return U8(record.GetSKSSQZ());
    case 6:
        return std::to_string(record.GetBBLB());
    case 7:
        return U8(record.GetZFZTMC());
    case 8:
        return U8(record.GetJKFSMC());
    case 9:
        return U8(record.GetPAYTIME());
    case 10:
        return rtl::CurrToStr(record.GetZSJE());
    case 11:
        return rtl::CurrToStr(record.GetZNJ());
    default:
        return {};
    }
}

// Called by the grid for pairs of rows while sorting. `result` is written only when the column is
// a data column and both rows are payment records; otherwise it keeps the value the grid passed
// in.
void TfrmJKJLCXView::VSTCompareNodesEvent(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                          TColumnIndex column, int32_t& result) {
    GuardedProcedure(OpName("VSTCompareNodesEvent"), [&] {
        if (column < 1 || column > 11) return;
        auto recordOf = [this](PVirtualNode node) {
            IBusinessObject* row = viewer->MainViewer->RowOf(node);
            return row ? com::ComPtr<IBusinessObject>(row).As<ISCJYJKJLCXItem>() : nullptr;
        };
        auto a = recordOf(node1);
        auto b = recordOf(node2);
        if (!a || !b) return;
        // CompareText ignores case. A negative value places node1 before node2, zero treats them
        // as equal.
        result = rtl::CompareText(SortKey(*a, column), SortKey(*b, column));
    });
}

// Returns the ticked rows as payment records. Rows that do not support that interface are left
// out, so the list may be shorter than the number of ticks, or empty.
std::vector<com::ComPtr<ISCJYJKJLCXItem>> TfrmJKJLCXView::CheckedRecords() {
    std::vector<com::ComPtr<ISCJYJKJLCXItem>> checked;
    TVirtualStringTree* tree = viewer->vstMain();
    // An open cell edit is closed before the ticks are read, so the list is not collected in the
    // middle of an edit.
    if (tree->IsEditing()) tree->EndEditNode();
    for (const TVSTRow& row : viewer->GetCheckedObjects())
        if (auto record = row.As<ISCJYJKJLCXItem>()) checked.push_back(record);
    return checked;
}

// For 1 to 31 March 2024 and 预缴纳税申报 this gives 2024年03月01日-2024年03月31日预缴纳税申报的缴款记录. It reads the
// search bar as it stands now, and the extension is added later by WithXlsExtension.
std::string TfrmJKJLCXView::ExportFileName() {
    const int32_t index = cbbBBLB->ItemIndex();
    std::string type = index >= 0 && index < cbbBBLB->Items()->Count() ? (*cbbBBLB->Items())[index] : "";
    if (type == kNoChoice) type.clear();
    return rtl::FormatDateTime("yyyy年MM月dd日", dtSKSSQQ->GetDate()) + "-" +
           rtl::FormatDateTime("yyyy年MM月dd日", dtSKSSQZ->GetDate()) + type + "的缴款记录";
}

// Only a copy of the extension is lowered, the path keeps its spelling: a.XLS stays as it is, a
// becomes a.xls, and a.xlsx becomes a.xlsx.xls.
std::string TfrmJKJLCXView::WithXlsExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    // The cast matters for bytes above 127, as in UTF-8 Chinese text: std::tolower is undefined
    // for negative values other than EOF.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".xls" ? path : path + ".xls";
}

void TfrmJKJLCXView::btnExportClick(TObject*) {
    RunAction("btnExportClick", [&] {
        if (!records || records->Count() == 0) {
            Notice("没有需要导出的数据。");
            return;
        }
        TSaveDialog dialog(nullptr);
        dialog.FileName = ExportFileName();
        dialog.Filter = "导出EXCEL文件（*.xls）|*.xls";
        dialog.Title = "缴款记录导出";
        if (!dialog.Execute()) return;
        // Completed before the checks, so that the in-use test, the write test and the job all
        // concern the same file.
        const std::string path = WithXlsExtension(dialog.FileName);
        com::ComPtr<IBaseFuncs> funcs;
        GetBaseFuncs(funcs);
        // This call takes the path as code page 936 bytes, while CanWriteFile and the job take
        // wide text, so the conversion is needed here only.
        if (funcs->IsFileInUse(rtl::Utf8ToCp936(path).c_str())) {
            Notice("\"" + fs::path(path).filename().string() +
                   "\"文件正在被使用，请先关闭该文件，再进行本操作。");
            return;
        }
        // A file that cannot be written is said, not passed over in silence.
        if (!funcs->CanWriteFile(rtl::W(path))) {
            Notice("\"" + fs::path(path).filename().string() + "\"文件无法写入，请选择其它位置。");
            return;
        }
        com::ComPtr<IExportJob> job;
        CreateExportJob(job);
        job->SetMode(1);
        job->SetFileName(rtl::W(path));
        job->SetDataSet(records.Get());
        auto manager = Manager();
        const int32_t result = manager->ExportObjects(job.Get(), HostProgressView().Get());
        // The user learns whether the file is there, also when the manager says nothing.
        const std::string name = "\"" + fs::path(path).filename().string() + "\"";
        std::error_code ec;
        // A result of 0 is not enough; the file must exist as well. The overload with an error
        // code reports a failed lookup as false instead of throwing.
        if (result == 0 && !fs::exists(path, ec)) {
            Notice(name + "文件未能写入。");
            return;
        }
        com::ComPtr<IErrorInfo> info;
        manager->GetErrorInfo(info.ClearAndGetAddressOf());
        WideString message;
        if (info) info->GetMessage(message);
        // The manager's message decides the form of the answer: with a text the result window
        // opens, for success and failure alike, and without one a short notice is built from the
        // result code.
        if (message.empty()) {
            Notice(result == 0 ? name + "导出成功。" : name + "导出失败。");
            return;
        }
        ShowOperationResult(u"导出结果", info.Get(), u"关闭");
    });
}

// Two stages, each behind its own question: issuing the certificates, then saving their images.
// Declining the second question or the folder choice skips only the images, since the issuing has
// already been done.
void TfrmJKJLCXView::btnWSZMKJClick(TObject*) {
    RunAction("btnWSZMKJClick", [&] {
        auto checked = CheckedRecords();
        if (checked.empty()) {
            Notice("请先勾选需要开具完税证明的记录。");
            return;
        }
        auto manager = Manager();
        // The ticked records go into a new list, leaving `records` as it is. The same list later
        // tells the export which images to save.
        com::ComPtr<ISCJYJKJLCXItems> list;
        manager->CreateJKJLCXItems(list.ClearAndGetAddressOf());
        for (const auto& record : checked)
            list->Add(record.Get());
        auto ui = UI();
        if (!ui->Confirm(u"确认需要对选中的记录开具完税证明吗？", 0)) return;
        const int32_t result = manager->WSZMOpening(list.Get(), HostProgressView().Get());
        // Shown before the result is tested, so the user sees the manager's text for a failure
        // too.
        Report(ManagerErrorText(), "完税证明开具结果");
        if (result != 0) return;
        if (!ui->Confirm(u"是否需要将开具成功的完税证明图片导出到本地?", 0)) return;
        WideString chosen;
        if (!ui->SelectFolder(chosen, u"选择导出完税证明的文件夹", 0)) return;
        std::error_code ec;
        if (!fs::is_directory(rtl::U8(chosen), ec)) {
            Notice("选择的文件夹目录不存在！");
            return;
        }
        // The name carries the day, for example a suffix of _20240305, so a second export on that
        // day goes into the same folder. create_directories accepts one that already exists.
        const fs::path folder = fs::path(rtl::U8(chosen)) / ("投资者个人所得税经营所得完税证明_" +
                                                             rtl::FormatDateTime("yyyymmdd", rtl::Now()));
        fs::create_directories(folder, ec);
        com::ComPtr<IExportJob> job;
        CreateExportJob(job);
        // The job's file name holds a folder here, and the closing slash marks it as one.
        job->SetFileName(rtl::W(folder.string() + "/"));
        job->SetDataSet(list.Get());
        if (manager->ExportWSZM(job.Get(), HostProgressView().Get()) != 0)
            Notice(ManagerErrorText());
        else
            Notice("完税证明图片文件导出成功！");
    });
}
