// The bank-side voucher view on the real plug-in: printing with the print-state column,
// refusals, voiding with its lines for items without voucher or in a state that keeps it,
// all through the host's "Default" UI service.
#include <gtest/gtest.h>

#include "ViewsFixture.h"
#include "f_FrmYHDCXJSView.h"

namespace {

using Calls = std::vector<host::THostUIService::TCall>;

// Adds only a shortcut for opening the view under test; the database rows, ticking, message boxes
// and bureau calls come from the base fixture.
class VoucherViewTest : public ViewsTest {
protected:
    TfrmYHDCXJSView* OpenView() { return Open<TfrmYHDCXJSView>(); }
};

TEST_F(VoucherViewTest, PrintsAVoucherThenVoidsItAndSaysWhatCannotBeVoided) {
    // 1002 is saved before 1001 because the list shows the latest saved first, which puts 1001 in
    // the top row.
    Declaration("1002", "10013701000000500002");
    Declaration("1001", "10013701000000500001");
    auto* view = OpenView();
    ASSERT_EQ(Column(1), (std::vector<std::string>{"张三", "李四"}));
    EXPECT_EQ(Column(10), (std::vector<std::string>{"未打印", "未打印"}));
    EXPECT_EQ(Column(8), (std::vector<std::string>{"1234.5", "860"}));
    EXPECT_EQ(view->btnZFJSPZ->Left(), 89);

    Tick({"李四"});
    view->btnDYJSPZ->Click();
    EXPECT_EQ(Services().Bureau().Received("J140").size(), 1u);
    EXPECT_EQ(Host().GlobalAccess().PortalPlatform().Prints().size(), 1u);
    // The streamed text is evaluated only when the expectation fails, so Boxes()[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
    // Printing reloads the list; the columns may be read only after that load, as the order and
    // the print state both change.
    WaitForLoad();
    // The printed item was saved last, so it is listed first now.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"李四", "张三"}));
    EXPECT_EQ(Column(10), (std::vector<std::string>{"已打印", "未打印"}));
    SavePicture("view_15-02-00-00");

    Tick({"张三", "李四"});
    view->btnZFJSPZ->Click();
    // Two rows are ticked but one request goes out: the row without a voucher is reported in the
    // box instead.
    EXPECT_EQ(Services().Bureau().Received("J141").size(), 1u);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "MessageBoxEx");
    const std::string noVoucher = "\n\r张三[居民身份证:370102198001011234] 未通过银行端缴款！";
    // Guards the subtraction below: the sizes are unsigned, so a shorter text would wrap around
    // and make substr throw.
    ASSERT_GE(boxes[0].text.size(), noVoucher.size());
    EXPECT_EQ(boxes[0].text.substr(boxes[0].text.size() - noVoucher.size()), noVoucher) << boxes[0].text;
    WaitForLoad();
    EXPECT_EQ(Column(10), (std::vector<std::string>{"未打印", "未打印"}));
}

TEST_F(VoucherViewTest, RefusalsLeadTheBoxWhenNothingIsLeft) {
    Declaration("1002", "10013701000000500002", 5, 3);
    Declaration("1001", "10013701000000500001", 6, 3);
    // Puts a number in YHDDZSPHM directly, so the refusal expected for 1001 names its payment
    // state and not a missing payment.
    Exec("update QOR_SCJY_JKZB set YHDDZSPHM = '333010000000001' where NSRID = '1001'");
    auto* view = OpenView();
    ASSERT_EQ(RowCount(), 2u);
    // Drops what was recorded while the view opened, so the comparison below sees the boxes of the
    // two clicks alone.
    UI().ClearCalls();

    Tick({"李四"});
    view->btnDYJSPZ->Click();
    Tick({"张三", "李四"});
    view->btnZFJSPZ->Click();
    // Comparing the whole vector fixes the number of boxes, their order and the full wording,
    // including the order of the refusals.
    EXPECT_EQ(
        Boxes(),
        (Calls{
            {"MessageBoxEx",
             "请选择列表中需要打印缴税凭证的记录。\n\r\n\r李四 缴款状态为：缴款待反馈,请先获取缴款反馈。",
             "提示信息"},
            {"MessageBoxEx",
             "请选择列表中需要作废的记录。\n\r张三[居民身份证:370102198001011234]缴款状态为【缴款状态不明】，"
             "不可作废银行端缴款凭证。\n\r李四[居民身份证:370103198505052345] 未通过银行端缴款！",
             "提示信息"}}));
    EXPECT_TRUE(Services().Bureau().Received("J140").empty());
    EXPECT_TRUE(Services().Bureau().Received("J141").empty());
}

} // namespace
