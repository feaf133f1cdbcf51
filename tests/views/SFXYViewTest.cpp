// The tripartite-agreement view on the real plug-in: the load with the owed-tax refresh and
// the first agreement download, the payment of ticked rows with one refused, the wait and
// the feedback, the feedback button, the agreement refresh and the agreement choice.
#include <gtest/gtest.h>

#include "ViewsFixture.h"
#include "f_FrmSFXYJSView.h"
#include "f_VstEditor.h"
#include "f_frmAutoFeedback.h"

namespace {

using Calls = std::vector<host::THostUIService::TCall>;
// How the manager names an investor in its messages.
const std::string kLiTold = "李四[居民身份证：370103198505052345]";
// The colon is full width, unlike the one in kZhang and kLi of the fixture header, so these
// constants cannot stand in for each other.
const std::string kZhangTold = "张三[居民身份证：370102198001011234]";

// The tests seed rows with Declaration, open the view, and compare three things: the grid, the
// boxes shown, and the requests the simulated bureau received under each code. Anything the load
// itself should meet, such as a scripted reply or a dropped table, has to be in place before
// OpenView, which returns after the first load.
class SFXYViewTest : public ViewsTest {
protected:
    TfrmSFXYJSView* OpenView() { return Open<TfrmSFXYJSView>(); }
    // Gives the stored host settings as lines of the form SECTION/NAME=VALUE, for example
    // SCJY/DownloadXY1=1. The query is ordered so that whole lists can be compared.
    std::vector<std::string> Settings() {
        std::vector<std::string> lines;
        for (const auto& row :
             Rows("select SECTION, NAME, VALUE from QOR_HOST_SETTINGS order by SECTION, NAME"))
            lines.push_back(row[0] + "/" + row[1] + "=" + row[2]);
        return lines;
    }
};

TEST_F(SFXYViewTest, LoadShowsOwedTaxAndDownloadsAgreementsOnceForTheAgent) {
    // The newest row is listed first.
    Declaration("1002", "10013701000000500002");
    // Inserted last, so 1001 (张三) is the first row and 1002 (李四) the second; the column checks
    // below rely on it.
    Declaration("1001", "10013701000000500001");
    auto* view = OpenView();

    ASSERT_EQ(RowCount(), 2u);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"张三", "李四"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"居民身份证", "居民身份证"}));
    EXPECT_EQ(Column(3), (std::vector<std::string>{"370102198001011234", "370103198505052345"}));
    EXPECT_EQ(Column(6), (std::vector<std::string>{"预缴纳税申报", "预缴纳税申报"}));
    EXPECT_EQ(Column(9), (std::vector<std::string>{"1234.5", "860"}));
    EXPECT_EQ(Column(10), (std::vector<std::string>{"0", "1.29"}));
    EXPECT_EQ(Column(11), (std::vector<std::string>{"中国工商银行-6222021602000000001",
                                                    "中国农业银行-6228481602000000003"}));
    // Two items: the bar moves by 50, last item first, and ends full.
    auto calls = UI().ProgressView().Calls();
    std::vector<std::string> bar;
    // rfind with position 0 matches at the start of the text only, so this keeps the calls that
    // begin with these names and drops the other progress calls.
    for (const auto& c : calls)
        if (c.rfind("Show(", 0) == 0 || c.rfind("SetPosition(", 0) == 0 || c.rfind("BeginRange(", 0) == 0 ||
            c == "Close")
            bar.push_back(c);
    // Seven is the five calls checked at the start plus the two at the end; with fewer, the two
    // ranges would overlap or run out of bounds.
    ASSERT_GE(bar.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(bar.begin(), bar.begin() + 5),
              (std::vector<std::string>{"Show(正在获取欠税信息,100,进度)", "SetPosition(0)=>0",
                                        "BeginRange(0,50)", "SetPosition(50)=>50", "BeginRange(50,100)"}));
    EXPECT_EQ(std::vector<std::string>(bar.end() - 2, bar.end()),
              (std::vector<std::string>{"SetPosition(100)=>100", "Close"}));
    // One agreement request for each of the two investors. The setting checked next records the
    // download, and the second view below relies on it.
    EXPECT_EQ(Services().Bureau().Received("J120").size(), 2u);
    EXPECT_EQ(Settings(), (std::vector<std::string>{"SCJY/DownloadXY1=1"}));
    EXPECT_TRUE(Boxes().empty());
    SavePicture("view_15-01-00-00");
    EXPECT_EQ(view->HintLines()[0], "温馨提示：");
    EXPECT_EQ(
        view->HintLines()[2],
        "2、缴款前请先点击【更新三方协议】按钮，更新到最新的三方协议，而后点击【立即缴款】完成税款缴纳；");

    // A second view for the same agent does not download the agreements again.
    view_->Free();
    // TearDown frees whatever view_ holds, so the pointer must not keep the freed view. The count
    // after the reopening is still 2 because it covers both views.
    view_ = nullptr;
    OpenView();
    EXPECT_EQ(Services().Bureau().Received("J120").size(), 2u);
}

TEST_F(SFXYViewTest, AnItemWithoutArrearsIsRefreshedAndLeavesTheGrid) {
    // The 2023 declaration of 张三 owes nothing: the bureau returns no arrears for it.
    Declaration("1001", "10013701000000400001", 0, 0, "2023-01-01", "2023-12-31");
    Declaration("1002", "10013701000000500002");
    OpenView();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"李四"}));
    EXPECT_EQ(Services().Bureau().Received("J147").size(), 1u) << "its result was asked for";
    // The row is gone from the grid, so this box is where the user learns why. 李四, refreshed
    // without trouble, is not mentioned.
    EXPECT_EQ(Boxes(),
              (Calls{{"MessageBoxEx", kZhangTold + " 获取欠税信息失败，失败原因[没有返回欠税信息。]\r\n\r\n",
                      "提示信息"}}));
}

TEST_F(SFXYViewTest, AnItemWhoseArrearsRequestFailsLeavesTheGridAndIsReportedOnce) {
    Declaration("1002", "10013701000000500002");
    Declaration("1001", "10013701000000500001");
    // The items are asked last first: 李四's request is the one that fails.
    Services().Bureau().Script("J099", bureau::script::Fail(-1, "网络连接失败"));
    OpenView();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"张三"}));
    EXPECT_EQ(Boxes(), (Calls{{"MessageBoxEx", kLiTold + " 获取欠税信息失败，失败原因[网络连接失败]\r\n\r\n",
                               "提示信息"}}));
}

TEST_F(SFXYViewTest, AFailedLoadSaysSoAndRefreshesNothing) {
    Declaration("1001", "10013701000000500001");
    // Dropping the table makes the load query itself fail. The view must stop there: no arrears
    // request goes out and the progress bar is never touched.
    Exec("drop table QOR_SCJY_JKZB");
    OpenView();
    EXPECT_EQ(RowCount(), 0u);
    EXPECT_EQ(Boxes(), (Calls{{"ShowMessage", "查询缴款信息失败。", ""}}));
    EXPECT_TRUE(Services().Bureau().Received("J099").empty());
    EXPECT_TRUE(UI().ProgressView().Calls().empty());
}

TEST_F(SFXYViewTest, AFailedReloadLeavesNoRowOfTheFormerItems) {
    Declaration("1001", "10013701000000500001");
    auto* view = OpenView();
    ASSERT_EQ(RowCount(), 1u);
    UI().ClearCalls();
    Exec("drop table QOR_SCJY_JKZB");
    // Calls the timer handler directly, so the reload has finished when the call returns and there
    // is nothing to wait for.
    view->tmrLoadDataTimer(nullptr);
    EXPECT_EQ(RowCount(), 0u);
    EXPECT_TRUE(view->viewer->Rows.Empty()) << "no row may hold an item the list has dropped";
    EXPECT_EQ(Boxes(), (Calls{{"ShowMessage", "查询缴款信息失败。", ""}}));
}

TEST_F(SFXYViewTest, PaysTheTickedRowsReportsTheRefusalWaitsAndFetchesTheFeedback) {
    Declaration("1002", "10013701000000500002");
    // Sent before and waiting for feedback: the manager refuses to pay it again.
    Declaration("1001", "10013701000000500001", 5, 1);
    // One tick keeps the wait dialog short while still long enough to measure: the test expects at
    // least 1.5 seconds.
    Host().GlobalAccess().SysParams().SetAutoFeedbackTicks(1);
    auto* view = OpenView();
    ASSERT_EQ(RowCount(), 2u);
    UI().ClearCalls();

    Tick({"张三", "李四"});
    bool disabledWhileRunning = false;
    UI().ProgressView().ClearCalls();
    // Runs on the UI service's calls during the click, the one time the buttons can be seen
    // disabled. Each call overwrites the flag, so it ends up telling the state at the last box.
    UI().OnCall = [&, view](const host::THostUIService::TCall&) {
        disabledWhileRunning = !view->btnTaxPay->Enabled() && !view->btnFeedBack->Enabled();
    };
    auto started = std::chrono::steady_clock::now();
    // The click covers the whole chain before it returns: sending, the report, the wait and the
    // feedback. That is why the time is taken around it and the requests are counted right after.
    view->btnTaxPay->Click();
    auto waited = std::chrono::steady_clock::now() - started;

    EXPECT_GE(waited, std::chrono::milliseconds(1500)) << "the wait dialog counts its ticks";
    EXPECT_TRUE(view->btnFeedBack->Enabled());
    // Two rows are ticked but one payment is sent, because 张三 is refused before a request is made.
    EXPECT_EQ(Services().Bureau().Received("J100").size(), 1u);
    EXPECT_EQ(Services().Bureau().Received("J101").size(), 1u);
    EXPECT_TRUE(disabledWhileRunning);
    const std::string sent = " 缴款请求发送成功，请稍后点击【获取反馈】按钮获取获取反馈。\r\n";
    // The first box joins the outcome of the send with the refusal of the other row; the second
    // reports the feedback, which counts 李四 alone.
    EXPECT_EQ(
        Boxes(),
        (Calls{{"MessageBoxEx", kLiTold + sent + "\n\r张三 缴款状态为：缴款待反馈,请先获取缴款反馈。",
                "提示信息"},
               {"MessageBoxEx",
                "本次共获取1条缴款记录反馈，其中缴款成功1条，缴款失败0条，状态不明0条。具体记录如下：\r\n" +
                    kLiTold + " 缴款成功。\r\n",
                "提示信息"}}));
    // The reload shows what is left to pay.
    EXPECT_TRUE(view->tmrLoadData->Enabled());
    // The click merely schedules the reload by enabling the timer, so the grid is read after it
    // has run. 李四 is then paid and gone, while 张三 keeps state 5 and stays listed.
    WaitForLoad();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"张三"}));
    EXPECT_EQ(Rows("select NSRID, JKZT from QOR_SCJY_JKZB order by NSRID"),
              (std::vector<std::vector<std::string>>{{"1001", "5"}, {"1002", "1"}}));
}

} // namespace

namespace {

TEST_F(SFXYViewTest, ARefusedSendIsNeitherWaitedForNorAskedAbout) {
    Declaration("1001", "10013701000000500001");
    // Set high on purpose: a wait opened by mistake would then last long enough for the 10 ms
    // watch to see it.
    Host().GlobalAccess().SysParams().SetAutoFeedbackTicks(30);
    auto* view = OpenView();
    UI().ClearCalls();
    const std::string refusal = "主管税务机关与三方协议的主管税务机关不一致";
    Services().Bureau().Script("J100", bureau::script::Refuse(refusal));
    // A wait dialog, should one open, is noted and closed at once.
    bool waited = false;
    QTimer watch;
    watch.setInterval(10);
    // A modal dialog would hold the test inside Click, so the check has to run from a timer.
    // Modal() is tested as well, since a form may be in the list without running modally;
    // cancelling lets the click return and the test fail instead of hanging.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (vcl::TCustomForm* form : vcl::Screen->Forms())
            if (auto* dialog = dynamic_cast<TfrmAutoFeedback*>(form); dialog && dialog->Modal()) {
                waited = true;
                dialog->SetModalResult(vcl::mrCancel);
            }
    });
    watch.start();

    Tick({"张三"});
    view->btnTaxPay->Click();
    watch.stop();

    EXPECT_FALSE(waited) << "nothing to wait for";
    EXPECT_EQ(Services().Bureau().Received("J100").size(), 1u);
    EXPECT_TRUE(Services().Bureau().Received("J101").empty()) << "no feedback for a refused send";
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find(refusal), std::string::npos) << Boxes()[0].text;
    // A refused send leaves the row in state 0, the one it was seeded with.
    EXPECT_EQ(Rows("select JKZT from QOR_SCJY_JKZB"), (std::vector<std::vector<std::string>>{{"0"}}));
}

TEST_F(SFXYViewTest, ArrearsAreRefreshedForFailedRowsNotForRowsAwaitingFeedback) {
    Declaration("1001", "10013701000000500001", 2, 0);
    Declaration("1002", "10013701000000500002", 5, 1);
    OpenView();
    const auto asked = Services().Bureau().Received("J099");
    // Two rows are loaded but one request goes out. The body must carry the number of the row in
    // state 2; the row in state 5 is skipped. The assertion also guards the access to asked[0].
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].body.find("10013701000000500001"), std::string::npos) << asked[0].body;
}

TEST_F(SFXYViewTest, ButtonsRefuseAnEmptyOrWrongChoice) {
    Declaration("1002", "10013701000000500002");
    Declaration("1001", "10013701000000500001", 5, 1);
    auto* view = OpenView();
    UI().ClearCalls();

    // The first two clicks come with nothing ticked. 李四 is ticked for the third, but that row is
    // in state 0 and was never sent, so there is no feedback to fetch.
    view->btnTaxPay->Click();
    view->btnGXSFXY->Click();
    Tick({"李四"});
    view->btnFeedBack->Click();
    EXPECT_EQ(Boxes(), (Calls{{"MessageBoxEx", "请选择列表中需要缴款的记录。", "提示信息"},
                              {"ShowMessage", "请选择列表中需要更新三方协议的记录！", ""},
                              {"ShowMessage", "请正确选择需要获取反馈的记录。", ""}}));
    UI().ClearCalls();

    // Only refused items ticked: one line per refusal, nothing sent.
    Tree()->ClearSelection();
    Tick({"张三"});
    view->btnTaxPay->Click();
    EXPECT_EQ(Boxes(),
              (Calls{{"MessageBoxEx",
                      "请选择列表中需要缴款的记录。\n\r张三 缴款状态为：缴款待反馈,请先获取缴款反馈。",
                      "提示信息"}}));
    EXPECT_TRUE(Services().Bureau().Received("J100").empty());
}

TEST_F(SFXYViewTest, FeedbackOfASentItemAndAgreementRefresh) {
    Declaration("1002", "10013701000000500002");
    Declaration("1001", "10013701000000500001", 5, 1);
    auto* view = OpenView();
    UI().ClearCalls();

    Tick({"张三"});
    view->btnGXSFXY->Click();
    EXPECT_EQ(Boxes(), (Calls{{"ShowMessage", "三方协议更新成功！", ""}}));
    // Two requests come from the load and one from the button, which refreshes the ticked investor
    // alone.
    EXPECT_EQ(Services().Bureau().Received("J120").size(), 3u);
    UI().ClearCalls();

    Tick({"张三"});
    view->btnFeedBack->Click();
    EXPECT_EQ(Services().Bureau().Received("J101").size(), 1u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].kind, "MessageBoxEx");
    // Fetching feedback can change what is left to pay, so the view schedules a reload by enabling
    // the timer.
    EXPECT_TRUE(view->tmrLoadData->Enabled());
}

TEST_F(SFXYViewTest, TheAgreementChoiceGoesByIdentifierAndLeavesAPaidItemAlone) {
    Declaration("1001", "10013701000000500001");
    auto* view = OpenView();
    com::ComPtr<ISCJYTaxPayItem> item;
    view->items->GetItem(0, &item);
    // Starts at a value that is no list position, so the 0 found afterwards proves that the call
    // has set it.
    int32_t current = -2;
    EXPECT_EQ(
        view->AgreementChoices(*item, current),
        (std::vector<std::string>{"中国工商银行-6222021602000000001", "中国建设银行-6217001602000000002"}));
    EXPECT_EQ(current, 0);

    // Position 1 is the second choice. The item stores the agreement's identifier, the cell shows
    // its bank and account, and the next AgreementChoices call finds position 1 again from that
    // identifier.
    view->ApplyAgreementChoice(*item, 1);
    EXPECT_EQ(rtl::U8(item->GetSFXYDJUUID()), "A0000000000000000000000000000002");
    EXPECT_EQ(Cell(0, 11), "中国建设银行-6217001602000000002");
    view->AgreementChoices(*item, current);
    EXPECT_EQ(current, 1);

    // Once the item is paid, choosing position 0 must change nothing: the identifier still ends in
    // 2, as set by the choice before.
    item->SetJKZT(SCJYJKZT::Paid);
    view->ApplyAgreementChoice(*item, 0);
    EXPECT_EQ(rtl::U8(item->GetSFXYDJUUID()), "A0000000000000000000000000000002");

    // Without agreements the column holds 39 blanks.
    com::ComPtr<ISCJYSFXYItems> none;
    Manager().CreateTaxPayItems(nullptr);
    item->SetSCJYSFXYItems(nullptr);
    EXPECT_EQ(Cell(0, 11), std::string(39, ' '));
}

} // namespace

namespace {

TEST_F(SFXYViewTest, TheAgreementChosenInTheCellIsTheOnePaidFromEvenWhileTheEditRuns) {
    Declaration("1001", "10013701000000500001");
    auto* view = OpenView();
    com::ComPtr<IVTEditLink> none;
    // Called directly for column 5; the link must come back empty, so no editor opens there.
    view->VSTCreateEditorEvent(nullptr, 5, none);
    EXPECT_FALSE(none) << "only the agreement column has an editor";

    Tick({"张三"});
    PVirtualNode node = Tree()->GetFirst();
    ASSERT_TRUE(Tree()->EditNode(node, 11));
    auto* link = dynamic_cast<f_VstEditor::TPropertyEditLink*>(Tree()->EditLink());
    ASSERT_NE(link, nullptr);
    auto* combo = dynamic_cast<controls::TVantrelComboBox*>(link->Control());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->Items()->Count(), 2);
    EXPECT_EQ(combo->ItemIndex(), 0) << "the current agreement, found by its identifier";
    EXPECT_EQ(combo->DropDownCount(), 4);
    // Changes the selection in the combo box while the edit is still open; nothing has ended the
    // edit yet, which the IsEditing check below confirms.
    combo->SetItemIndex(1);

    // The pay button ends the running edit first, so the payment goes from the chosen account.
    ASSERT_TRUE(Tree()->IsEditing());
    view->btnTaxPayClick(nullptr);
    EXPECT_FALSE(Tree()->IsEditing());
    ASSERT_EQ(Services().Bureau().Received("J100").size(), 1u);
    // The agreement number in the request body belongs to the second choice. Had the payment been
    // sent before the edit was ended, it would have carried the first one.
    EXPECT_NE(Services().Bureau().Received("J100")[0].body.find("\"sfxyh\":\"3701030000000002\""),
              std::string::npos)
        << Services().Bureau().Received("J100")[0].body;
    EXPECT_FALSE(view->lblHint->Visible());
}

} // namespace
