// The card-network view on the real plug-in: one item at a time, the confirmation that can
// be silenced for the period, the payment page opened in the browser (recorded here), the
// user's answer, and the result fetched afterwards.
#include <gtest/gtest.h>

#include "ViewsFixture.h"
#include "controls/VantrelCheckBox.h"
#include "f_FrmPayDialog.h"
#include "f_FrmYLJKHint.h"
#include "f_FrmYLJSView.h"
#include "winapi/Shell.h"

namespace {

using Calls = std::vector<host::THostUIService::TCall>;

// Runs a card payment from the ticked row to the stored result, with the shell opener replaced by
// one that records the address. A click on btnTaxPay passes the selection check, then the
// confirmation unless it is silenced, sends J128, opens the page and asks how the payment went;
// J147 follows if the user says it is done. Dialogs open inside the click, so their answers are
// registered before it. Boxes, received requests and opened_ add up during a test, so counts
// include earlier steps unless they are cleared.
class CardViewTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        Host().GlobalAccess().PeriodInfo().SetPeriodKey(u"2024-05");
        // The lambda reads browserWorks_ at each call, so a test can still change it after SetUp.
        winapi::SetShellOpener([this](const std::string& file) {
            opened_.push_back(file);
            return browserWorks_;
        });
        Declaration("1002", "10013701000000500002");
        Declaration("1001", "10013701000000500001");
    }
    // The opener captures this fixture, so it is removed before the fixture goes.
    void TearDown() override {
        winapi::SetShellOpener(nullptr);
        ViewsTest::TearDown();
    }
    TfrmYLJSView* OpenView() { return Open<TfrmYLJSView>(); }
    // Stores what the ticked box would store. The name has to equal the period key from SetUp, or
    // the confirmation would still appear.
    void Silence() {
        com::ComPtr<IUserSettings> settings;
        Host().GlobalAccess().GetUserSettings(&settings);
        settings->WriteString(u"ShowFrmYLJKHint", u"2024-05", u"1");
    }
    std::vector<std::string> opened_;
    bool browserWorks_ = true;
};

TEST_F(CardViewTest, OneItemAtATimeAndTheConfirmationCanBeSilencedForThePeriod) {
    auto* view = OpenView();
    SavePicture("view_15-04-00-00");
    Tick({"张三", "李四"});
    view->btnTaxPay->Click();
    // Two ticked rows stop the click at this message, before any dialog opens.
    EXPECT_EQ(Boxes(), (Calls{{"ShowMessage", "当前缴款方式不支持批量缴款，请选择一笔待缴款记录。", ""}}));
    UI().ClearCalls();

    // Ticked "本月不再提示" and "取消": nothing is paid, and the period's setting is stored.
    Tree()->ClearSelection();
    Tick({"李四"});
    // Shows that the dialog really appeared; otherwise a click that did nothing would pass the
    // checks that nothing was paid.
    bool asked = false;
    AnswerModal<Tfrm_YLJKHint>([&](Tfrm_YLJKHint* hint) {
        asked = true;
        SavePicture("dialog_card_confirmation", hint);
        hint->chk1->SetChecked(true);
        // Cancels with the box ticked: the setting has to be stored even though the payment is
        // dropped.
        hint->btnCenter->Click();
    });
    view->btnTaxPay->Click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(Services().Bureau().Received("J128").empty());
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(
        Rows("select VALUE from QOR_HOST_SETTINGS where SECTION = 'ShowFrmYLJKHint' and NAME = '2024-05'"),
        (std::vector<std::vector<std::string>>{{"1"}}));

    // Silenced: the payment goes on without asking; the page is opened with the order's content.
    bool payAsked = false;
    AnswerModal<TfrmDialog>([&](TfrmDialog* dialog) {
        payAsked = true;
        SavePicture("dialog_card_question", dialog);
        EXPECT_EQ(dialog->lblMsg->Text(), "请根据您银联支付的情况点击下面按钮");
        // The confirmation icon stands before the message; the window is titled as the label.
        EXPECT_TRUE(dialog->imgIcon->Picture()->HasGraphic());
        EXPECT_LE(dialog->imgIcon->Left() + dialog->imgIcon->Width(), dialog->lblMsg->Left());
        EXPECT_EQ(dialog->Caption(), "提示");
        dialog->btnCenter->Click();
    });
    view->btnTaxPay->Click();
    EXPECT_EQ(Services().Bureau().Received("J128").size(), 1u);
    ASSERT_EQ(opened_.size(), 1u);
    const std::string page = "https://127.0.0.1:8443/dkdj/api/scjy/yljk?content=";
    EXPECT_EQ(opened_[0].substr(0, page.size()), page);
    // Searches after the fixed part of the address. Any of these characters in the content would
    // end or split the query value, so they have to arrive escaped.
    EXPECT_EQ(opened_[0].find_first_of(" &#\"<>", page.size()), std::string::npos) << opened_[0];
    EXPECT_TRUE(payAsked);
    // "支付未完成": the item stays as the order left it, and the view reloads.
    EXPECT_TRUE(Services().Bureau().Received("J147").empty());
    // The running timer shows that the reload is scheduled; the test does not wait for it.
    EXPECT_TRUE(view->tmrLoadData->Enabled());
}

TEST_F(CardViewTest, APaymentTheUserCompletedIsSentAndItsResultShown) {
    Silence();
    auto* view = OpenView();
    Tick({"李四"});
    // The left button says the payment is done, which is what sends J147.
    AnswerModal<TfrmDialog>([](TfrmDialog* dialog) { dialog->btnLeft->Click(); });
    view->btnTaxPay->Click();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(Services().Bureau().Received("J147").size(), 1u);
    EXPECT_EQ(Boxes(), (Calls{{"MessageBoxEx", "李四[居民身份证:370103198505052345]缴款状态为【缴款成功】。",
                               "提示信息"}}));
    EXPECT_EQ(Rows("select JKLX, JKZT from QOR_SCJY_JKZB where NSRID = '1002'"),
              (std::vector<std::vector<std::string>>{{"2", "1"}}));
    UI().ClearCalls();

    // A paid item is reported, not asked again.
    WaitForLoad();
    // The payment reloads the view, so the tick waits for the load; otherwise it could be lost
    // with the old rows.
    Tick({"张三"});
    view->btnFeedBack->Click();
    // One request came from the payment and the second from this button.
    EXPECT_EQ(Services().Bureau().Received("J147").size(), 2u);
}

TEST_F(CardViewTest, ABrowserThatDoesNotOpenOrAnAddressThatIsNoWebOneTellsTheUser) {
    Silence();
    browserWorks_ = false;
    auto* view = OpenView();
    Tick({"李四"});
    view->btnTaxPay->Click();
    EXPECT_EQ(Boxes(), (Calls{{"ShowMessage", "打开浏览器失败，请检查默认浏览器的设置。", ""}}));
    UI().ClearCalls();

    // The content is escaped byte by byte in UTF-8: a space gives %20, & gives %26 and é, two
    // bytes, gives %C3%A9. The port is written even when it is the scheme's default. An address
    // that does not start with http or https, or has no scheme, gives an empty result.
    struct Case {
        const char16_t* host;
        int32_t port;
        const char16_t* content;
        std::string url;
    } cases[] = {
        {u"https://pay.example", 443, u"a b&c=d/é",
         "https://pay.example:443/dkdj/api/scjy/yljk?content=a%20b%26c%3Dd%2F%C3%A9"},
        {u"http://h", 80, u"x", "http://h:80/dkdj/api/scjy/yljk?content=x"},
        {u"file:///etc/passwd", 1, u"x", ""},
        {u"127.0.0.1", 8443, u"x", ""},
        {u"", 0, u"x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfrmYLJSView::PaymentUrl(c.host, c.port, c.content), c.url);

    Host().GlobalAccess().PortalPlatform().SetProxyAddress(u"javascript:alert(1)", 1);
    com::ComPtr<ISCJYTaxPayItem> item;
    view->items->GetItem(0, &item);
    // Called directly, so the bad address is met without a new order, and the message differs from
    // the one for a browser that fails.
    view->OpenYLUrl(*item, u"x");
    EXPECT_EQ(Boxes(), (Calls{{"ShowMessage", "获取银联缴款地址失败，请稍后再试。", ""}}));
}

TEST_F(CardViewTest, AnItemStartedOnAChannelIsNotAskedForArrears) {
    // Removes the rows from SetUp so the same two can be declared again, the first now with a
    // channel. This has to happen before the view opens, because the requests are sent as it
    // loads.
    Exec("delete from QOR_SCJY_JKZB");
    Declaration("1002", "10013701000000500002", 0, 2);
    Declaration("1001", "10013701000000500001");
    OpenView();
    // Two rows are listed but a single request goes out, for the one declared without a channel.
    EXPECT_EQ(Services().Bureau().Received("J099").size(), 1u);
    EXPECT_EQ(RowCount(), 2u);
}

} // namespace
