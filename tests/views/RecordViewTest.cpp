// The payment-record view on the real plug-in: the search of the period and report type,
// the records with their texts and sort order, the export file name and its checks, and
// certificates issued with their images exported.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "TestDir.h"
#include "ViewsFixture.h"
#include "f_FrmJKJLCXView.h"
#include "rtl/DateUtils.h"
#include "vcl/Dialogs.h"

namespace {

using Calls = std::vector<host::THostUIService::TCall>;
namespace fs = std::filesystem;

// Every test here starts from vouchers paid at the bank and then drives the view through its
// buttons. Click returns after the work and its boxes are done, so the results are checked on the
// next line without pumping messages.
class RecordViewTest : public ViewsTest {
protected:
    void SetUp() override {
        // The base SetUp has to run first, because it starts the host that Services() belongs to.
        // The period set afterwards is the span Declaration gives its rows by default, so those
        // rows fall inside it.
        ViewsTest::SetUp();
        Services().HDXX().SetCurrentPeriod("2024-01-01", "2024-12-31");
    }
    void TearDown() override {
        // OnExecute is static and outlives the test, while the handlers set below capture locals
        // by reference. Clearing it here, even after a failed assertion, keeps a later test from
        // calling into a frame that is gone.
        vcl::TSaveDialog::OnExecute = nullptr;
        ViewsTest::TearDown();
    }
    // Both declarations get a voucher, which the bank then records as paid.
    void PaidAtTheBank() {
        // The steps build on each other: the rows must exist before the load, the downloaded
        // details come before the voucher, and printing the voucher fills the YHDDZSPHM that the
        // loop reads back to pay at the bank.
        Declaration("1002", "10013701000000500002");
        Declaration("1001", "10013701000000500001");
        com::ComPtr<ISCJYTaxPayCondition> condition;
        Manager().CreateCondition(&condition);
        // The 0 matches the jklx that Declaration writes by default; a list without it would leave
        // both rows out of the load.
        condition->SetJKLXList({0, 3});
        com::ComPtr<ISCJYTaxPayItems> items;
        ASSERT_EQ(Manager().LoadTaxPayItems(items, condition.Get(), nullptr), 0);
        ASSERT_EQ(Manager().DownLoadQSXX(items, nullptr), 0) << ErrorText();
        ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
        for (const auto& row : Rows("select YHDDZSPHM from QOR_SCJY_JKZB"))
            ASSERT_TRUE(Services().Bureau().Ledger().PayVoucherAtBank(row[0], "2024-04-10"));
    }
    TfrmJKJLCXView* OpenView() { return Open<TfrmJKJLCXView>(); }
    testdir::TestDir dir_;
    // Initialised from dir_, so it must stay declared after it: members are initialised in
    // declaration order.
    const fs::path folder_ = dir_.Path();
};

TEST_F(RecordViewTest, ASearchListsTheRecordsAndEnablesTheActions) {
    PaidAtTheBank();
    // No search is clicked here: the rows come from the load that Open waits for, with report type
    // 1 of the three preselected.
    auto* view = OpenView();
    EXPECT_EQ(view->cbbBBLB->ItemIndex(), 1);
    EXPECT_EQ(view->cbbBBLB->Items()->Count(), 3);
    ASSERT_EQ(RowCount(), 2u);
    EXPECT_TRUE(view->btnExport->Enabled());
    EXPECT_TRUE(view->btnWSZMKJ->Enabled());
    std::vector<std::string> names = Column(1);
    // Sorted so that the check does not depend on the row order. The order is by UTF-8 bytes: 张
    // starts with E5 and 李 with E6, so 张三 comes first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"张三", "李四"}));
    EXPECT_EQ(Column(8), (std::vector<std::string>{"银行端缴款", "银行端缴款"}));
    SavePicture("view_15-03-00-00");

    // Sorting by the amount column is by text: "1234.5" before "860".
    Tree()->SortTree(10, vtree::sdAscending);
    EXPECT_EQ(Column(10), (std::vector<std::string>{"1234.5", "860"}));
    // Without investor records the investor columns still sort (as empty texts).
    for (int32_t i = 0; i < view->records->Count(); ++i) {
        com::ComPtr<ISCJYJKJLCXItem> record;
        view->records->GetItem(i, &record);
        record->SetTZZItem(nullptr);
    }
    // What counts is that comparing two records without an investor completes and keeps both rows;
    // their order is not checked.
    Tree()->SortTree(1, vtree::sdAscending);
    EXPECT_EQ(RowCount(), 2u);

    // A period the bureau has no records of: the manager's refusal, the actions as they were.
    view->dtSKSSQQ->SetDate(rtl::EncodeDate(2020, 1, 1));
    view->dtSKSSQZ->SetDate(rtl::EncodeDate(2020, 12, 31));
    view->btnSearch->Click();
    // The calls were not cleared since the view opened, so this also shows that the load and both
    // sorts raised no box.
    EXPECT_EQ(Boxes(), (Calls{{"ShowMessage", "未查询到缴款记录。", ""}}));
    EXPECT_TRUE(view->btnExport->Enabled());
    EXPECT_TRUE(view->btnWSZMKJ->Enabled());
}

TEST_F(RecordViewTest, ASearchWithoutRecordsLeavesTheActionsDisabled) {
    // Runs before the 2023 row is added, so that the row cannot be loaded, given a voucher and
    // paid along with the other two.
    PaidAtTheBank();
    // A 2023 declaration the bank never saw: the period has items but no records.
    Declaration("1001", "10013701000000400001", 0, 0, "2023-01-01", "2023-12-31");
    auto* view = OpenView();
    ASSERT_EQ(RowCount(), 2u);
    // The actions must be enabled at this point, or finding them disabled below would not prove
    // that the search switched them off.
    ASSERT_TRUE(view->btnExport->Enabled());
    UI().ClearCalls();
    const Calls none{{"ShowMessage", "没有符合查询条件的缴款记录！", ""}};
    // The first round starts from two rows and enabled actions, the second from an empty list and
    // disabled ones; both must end alike, with one box each.
    for (const char* round : {"after records", "again"}) {
        SCOPED_TRACE(round);
        view->dtSKSSQQ->SetDate(rtl::EncodeDate(2023, 1, 1));
        view->dtSKSSQZ->SetDate(rtl::EncodeDate(2023, 12, 31));
        view->btnSearch->Click();
        EXPECT_EQ(Boxes(), none);
        EXPECT_EQ(RowCount(), 0u);
        EXPECT_TRUE(view->btnSearch->Enabled());
        EXPECT_FALSE(view->btnExport->Enabled());
        EXPECT_FALSE(view->btnWSZMKJ->Enabled());
        UI().ClearCalls();
    }
    SavePicture("view_15-03-00-00_empty");
}

TEST_F(RecordViewTest, ExportNamesTheFileAndSaysWhatHappened) {
    PaidAtTheBank();
    auto* view = OpenView();
    view->dtSKSSQQ->SetDate(rtl::EncodeDate(2024, 1, 1));
    view->dtSKSSQZ->SetDate(rtl::EncodeDate(2024, 3, 31));
    // The dates changed without a new search, so the name follows the date fields and not the
    // listed records. Report type 1 adds 预缴纳税申报 to the name, type 0 adds nothing.
    EXPECT_EQ(view->ExportFileName(), "2024年01月01日-2024年03月31日预缴纳税申报的缴款记录");
    view->cbbBBLB->SetItemIndex(0);
    EXPECT_EQ(view->ExportFileName(), "2024年01月01日-2024年03月31日的缴款记录");
    struct {
        const char* chosen;
        const char* path;
    } extensions[] = {{"a.XLS", "a.XLS"}, {"a.xls", "a.xls"}, {"a.txt", "a.txt.xls"}, {"a", "a.xls"}};
    // An extension .xls is recognised in either case and kept as typed. Another extension is not
    // replaced but added to: a.txt becomes a.txt.xls.
    for (const auto& e : extensions)
        EXPECT_EQ(TfrmJKJLCXView::WithXlsExtension(e.chosen), e.path);

    std::string proposed;
    const fs::path file = folder_ / "记录";
    // Stands in for the user. The proposed name is noted before it is overwritten, and the chosen
    // path has no extension, so the file 记录.xls proves that the view adds it after the dialog.
    vcl::TSaveDialog::OnExecute = [&](vcl::TSaveDialog& d) {
        proposed = d.FileName;
        d.FileName = file.string();
        return true;
    };
    view->btnExport->Click();
    EXPECT_EQ(proposed, "2024年01月01日-2024年03月31日的缴款记录");
    EXPECT_TRUE(fs::exists(folder_ / "记录.xls"));
    EXPECT_EQ(Boxes(), (Calls{{"ShowMessage", "\"记录.xls\"导出成功。", ""}}));

    // A folder that is not there: the user is told, nothing is written.
    UI().ClearCalls();
    vcl::TSaveDialog::OnExecute = [&](vcl::TSaveDialog& d) {
        d.FileName = (folder_ / "none" / "x.xls").string();
        return true;
    };
    view->btnExport->Click();
    EXPECT_EQ(Boxes(), (Calls{{"ShowMessage", "\"x.xls\"文件无法写入，请选择其它位置。", ""}}));
    // Open in a spreadsheet program (its lock file beside it).
    UI().ClearCalls();
    // The temporary stream closes at the end of the statement, so the lock file is on disk before
    // the click. The 记录.xls it belongs to was written by the first export above.
    std::ofstream(folder_ / ".~lock.记录.xls#") << "lock";
    vcl::TSaveDialog::OnExecute = [&](vcl::TSaveDialog& d) {
        d.FileName = (folder_ / "记录.xls").string();
        return true;
    };
    view->btnExport->Click();
    EXPECT_EQ(Boxes(),
              (Calls{{"ShowMessage", "\"记录.xls\"文件正在被使用，请先关闭该文件，再进行本操作。", ""}}));
}

TEST_F(RecordViewTest, CertificatesAreIssuedAndTheirImagesExported) {
    PaidAtTheBank();
    auto* view = OpenView();
    UI().ClearCalls();
    view->btnWSZMKJ->Click();
    EXPECT_EQ(Boxes(), (Calls{{"ShowMessage", "请先勾选需要开具完税证明的记录。", ""}}));
    UI().ClearCalls();

    Tick({"张三"});
    // The answers are queued before the click, since the whole exchange runs inside it: the first
    // confirms the issue, the second the image export, and then the folder is chosen.
    UI().AnswerConfirm(true);
    UI().AnswerConfirm(true);
    UI().AnswerFolder(folder_.string());
    view->btnWSZMKJ->Click();
    auto boxes = Boxes();
    // Stops the test on another count, because the checks below index up to boxes[4].
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0], (host::THostUIService::TCall{"Confirm", "确认需要对选中的记录开具完税证明吗？", ""}));
    EXPECT_EQ(boxes[1].kind, "MessageBoxEx");
    EXPECT_EQ(boxes[1].caption, "完税证明开具结果");
    EXPECT_NE(boxes[1].text.find("开具成功1条"), std::string::npos) << boxes[1].text;
    EXPECT_EQ(boxes[2],
              (host::THostUIService::TCall{"Confirm", "是否需要将开具成功的完税证明图片导出到本地?", ""}));
    EXPECT_EQ(boxes[3], (host::THostUIService::TCall{"SelectFolder", "", "选择导出完税证明的文件夹"}));
    EXPECT_EQ(boxes[4], (host::THostUIService::TCall{"ShowMessage", "完税证明图片文件导出成功！", ""}));
    EXPECT_EQ(Services().Bureau().Received("J148").size(), 1u);
    int pictures = 0;
    // Searched recursively, so the count holds whether the picture lies in the chosen folder
    // itself or in one below it.
    for (const auto& entry : fs::recursive_directory_iterator(folder_))
        if (entry.path().extension() == ".png") ++pictures;
    EXPECT_EQ(pictures, 1);

    // Refused for all records: the result box and no image export.
    UI().ClearCalls();
    Exec("delete from QOR_SCJY_WSZMXX");
    Services().Bureau().Script("J148", bureau::script::Raw("{}", 1));
    Tick({"张三"});
    // One answer is enough this time: with nothing issued, the question about exporting images
    // must not come, which leaves the confirmation and the result box.
    UI().AnswerConfirm(true);
    view->btnWSZMKJ->Click();
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].caption, "完税证明开具结果");
}

} // namespace
