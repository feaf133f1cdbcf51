// Payment by tripartite agreement (J100): the bodies, the lines, the states the items and
// rows go through, and what a refusal, a failed write or a failing request service leaves.
#include <gtest/gtest.h>

#include "PayFixture.h"

using namespace paytest;
namespace script = bureau::script;

namespace {

// Drives PayTax_SFXY against the scripted bureau and compares the message, the items in memory and
// the stored rows. An item is first saved with state 5 and a new serial number, then queued as a
// J100 request; the answers are collected afterwards, and a refusal puts the item back.
// FeedBack_SFXY later settles state 5 as 1 for paid or 2 for failed. PayTax_SFXY returns -1
// throughout these tests, so the error code tells the endings apart: 1 after a normal run, 1000001
// when the request service failed.
class PayTaxTest : public PayTest {};

// Returns a complete line with its line end, so an expected message is simply these pieces joined
// in the order the manager writes them.
std::string Sent(const std::string& who) {
    return who + " 缴款请求发送成功，请稍后点击【获取反馈】按钮获取获取反馈。" + kCRLF;
}
std::string Refused(const std::string& who, const std::string& reason) {
    return who + " 发送缴款请求失败，失败原因为[" + reason + "]。" + kCRLF;
}
// The reason is a fixed text, whatever made the database statement fail.
std::string SaveFailed(const std::string& who) {
    return who + " 保存缴款信息失败，失败原因[执行数据库操作失败，请联系主管税务机关。]" + kCRLF;
}

// The body is compared as text, so field order and number format count: 1234.50 owed is sent as
// 1234.5, while a zero late fee is 0.00. The argument yzxx is pasted in as it stands and must
// already be escaped for JSON.
std::string ZhangJ100(const std::string& yblsh, const std::string& requestId, const std::string& yzxx) {
    return R"({"yblsh":")" + yblsh + R"(","requestId":")" + requestId +
           R"(","nsrdah":"37010219800101123401","jyqdDm":"13","sfxyInfoDTO":{"djxh":"10213701000000100001",)"
           R"("skssswjgdm":"13701020000","sfxyh":"3701020000000001","yhhbdm":"102","yhyywddm":"102451000101",)"
           R"("xzqhszdm":"370102","qsyhhh":"102451000018","khyhhh":"102451000101","jkzh":"6222021602000000001",)"
           R"("jkzhmc":"张三","sfxyztdm":"02","sfxyyzxx":")" +
           yzxx +
           R"(","sfxyyztgrq":"2023-01-05","pkbz":"Y"},"kpSkDTOs":[{"sbxh":"10013701000000500001",)"
           R"("ybtskxh":"20013701000000500001","sjje":1234.5,"znj":0.00,"skssswjgDm":"13701020000","version":"1"}]})";
}

// Differs from the other body in more than the person: it carries a late fee of 1.29 and version
// 2, so neither can be a constant in the sender.
std::string LiJ100(const std::string& yblsh, const std::string& requestId) {
    return R"({"yblsh":")" + yblsh + R"(","requestId":")" + requestId +
           R"(","nsrdah":"37010319850505234502","jyqdDm":"13","sfxyInfoDTO":{"djxh":"10213701000000100002",)"
           R"("skssswjgdm":"13701020000","sfxyh":"3701020000000003","yhhbdm":"103","yhyywddm":"103451000303",)"
           R"("xzqhszdm":"370102","qsyhhh":"103451000012","khyhhh":"103451000303","jkzh":"6228481602000000003",)"
           R"("jkzhmc":"李四","sfxyztdm":"02","sfxyyzxx":"验证通过","sfxyyztgrq":"2022-11-20","pkbz":"Y"},)"
           R"("kpSkDTOs":[{"sbxh":"10013701000000500002","ybtskxh":"20013701000000500002","sjje":860.00,)"
           R"("znj":1.29,"skssswjgDm":"13701020000","version":"2"}]})";
}

} // namespace

// Both calls must return before any side effect: no message, no progress window and no certificate
// state, whereas a real run records one state of 1.
TEST_F(PayTaxTest, NilOrEmptyListDoesNothing) {
    auto view = NewView();
    com::ComPtr<ISCJYTaxPayItems> empty;
    Manager().CreateTaxPayItems(&empty);
    EXPECT_EQ(Manager().PayTax_SFXY(nullptr, view.Get()), -1);
    EXPECT_EQ(Manager().PayTax_SFXY(empty.Get(), view.Get()), -1);
    EXPECT_EQ(ErrorText(), "");
    EXPECT_TRUE(view->Calls().empty());
    EXPECT_TRUE(Services().Certificates().States().empty());
}

TEST_F(PayTaxTest, ExactBodiesWithTheirSerialNumbers) {
    // A slash inside a text is escaped in the body.
    Stop();
    auto options = Options();
    // The ledger is changed before Start because the host receives it through the options; the
    // host that SetUp started has to be stopped first.
    options.ledger->agreements[0].sfxyyzxx = "验证通过/2023";
    Start(options);
    auto items = Ready({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});

    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    auto received = Bureau().Received("J100");
    ASSERT_EQ(received.size(), 2u);
    // Each item draws three identifiers in turn: the serial number, the requestId inside the body,
    // and the identifier of the request itself. The first item gets 1, 2 and 3, the second 4, 5
    // and 6. Loading and downloading must draw none, or these numbers would shift.
    EXPECT_EQ(received[0].body, ZhangJ100(Id(1), Id(2), R"(验证通过\/2023)"));
    EXPECT_EQ(received[1].body, LiJ100(Id(4), Id(5)));
    EXPECT_EQ(received[0].requestId, Id(3));
    EXPECT_EQ(received[1].requestId, Id(6));
    EXPECT_EQ(rtl::U8(At(items.Get(), 0)->GetYBLSH()), Id(1));
    // The item keeps the identifier of the request, Id(3), and not the one written inside the
    // body, Id(2).
    EXPECT_EQ(rtl::U8(At(items.Get(), 0)->GetRequestId()), Id(3));
    EXPECT_EQ(Services().Certificates().States(), std::vector<int32_t>{1});
}

TEST_F(PayTaxTest, AnAmountWithFourDecimalsIsSentWithAllOfThem) {
    Stop();
    auto options = Options();
    // FromRaw counts ten-thousandths, so 1001234 stands for 100.1234.
    options.ledger->declarations.back().lines[0].ybtye = rtl::Currency::FromRaw(1001234); // 100.1234
    Start(options);
    auto items = Ready({Row(kLi, kLiSbxh2, 2)});
    // Makes sure the download kept all four decimals; otherwise a rounded amount in the body could
    // not be blamed on the payment.
    ASSERT_EQ(Arrears(At(items.Get(), 0).Get())->GetYBTYE(), rtl::Currency::FromRaw(1001234));
    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    auto bodies = Bodies("J100");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_NE(bodies[0].find(R"("sjje":100.1234,"znj":0.00,)"), std::string::npos) << bodies[0];
    EXPECT_EQ(ErrorText(), Sent(kLiDesc)) << "the bureau took the exact amount";
}

TEST_F(PayTaxTest, ThreeAcceptedGiveThreeLinesAndTheProgress) {
    auto items = Ready(ThreeRows());
    auto view = NewView();
    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), view.Get()), -1);
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorText(), Sent(kZhangDesc) + Sent(kLiDesc) + Sent(kLiDesc));
    // From 20 the position climbs in three steps of 16 to 68, then goes to 100 just before the
    // window closes.
    EXPECT_EQ(view->Calls(),
              (std::vector<std::string>{"Show(正在发送缴款请求,100,进度)", "SetPosition(20)=>20",
                                        "SetPosition(20)=>20", "SetPosition(20)=>20", "SetPosition(36)=>36",
                                        "SetPosition(52)=>52", "SetPosition(68)=>68", "SetPosition(100)=>100",
                                        "Close"}));
    EXPECT_EQ(Services().Net().OpenBatchCount(), 0u);
    const std::vector<std::string> sbxhs = {kZhangSbxh, kLiSbxh, kLiSbxh2};
    for (size_t i = 0; i < sbxhs.size(); ++i) {
        auto item = At(items.Get(), static_cast<int32_t>(i));
        EXPECT_EQ(item->GetJKLX(), 1);
        EXPECT_EQ(item->GetJKZT(), 5);
        auto row = JKZB(sbxhs[i]);
        EXPECT_EQ(row[0], "1");
        EXPECT_EQ(row[1], "5");
        // With three identifiers drawn per item, the serial numbers of the three rows are Id(1),
        // Id(4) and Id(7).
        EXPECT_EQ(row[2], Id(3 * i + 1)) << "the new serial number is saved before sending";
        EXPECT_EQ(row[3], rtl::U8(item->GetSFXYDJUUID()));
    }
}

TEST_F(PayTaxTest, RefusedRequestGoesBackToUnpaid) {
    auto items = Ready({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    // The refusal is chosen by the declaration number in the body, so it hits Li's request
    // whatever the order of arrival.
    Bureau().ScriptIf(
        "J100", [](const bureau::TExchange& e) { return e.body.find(kLiSbxh) != std::string::npos; },
        script::Refuse("三方协议状态异常，无法扣款"));
    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorText(), Sent(kZhangDesc) + Refused(kLiDesc, "三方协议状态异常，无法扣款"));
    auto li = At(items.Get(), 1);
    // Both channel and state return to 0, in the item and in its row; a difference between the two
    // would only show after the next load.
    EXPECT_EQ(li->GetJKLX(), 0);
    EXPECT_EQ(li->GetJKZT(), 0);
    EXPECT_EQ(JKZB(kLiSbxh)[0], "0");
    EXPECT_EQ(JKZB(kLiSbxh)[1], "0");
    EXPECT_EQ(Status(kZhangSbxh), 5);
}

TEST_F(PayTaxTest, RefusalWithoutAReadableAnswerHasAnEmptyReason) {
    auto items = Ready({Row(kZhang, kZhangSbxh)});
    // The answer is not JSON, so no reason can be read from it. The line then has empty brackets;
    // the message that came with code 9001 is not used in its place.
    Bureau().Script("J100", script::Fail(9001, "网关拒绝", "<html>"));
    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), Refused(kZhangDesc, ""));
    EXPECT_EQ(Status(kZhangSbxh), 0);
}

// A body that cannot be built sends nothing; the item goes back to where it was, saved, with
// the reason as its line, while the others are paid.
TEST_F(PayTaxTest, ItemWithoutBodyGoesBack) {
    struct Case {
        const char* name;
        std::function<void(PayTaxTest&, ISCJYTaxPayItem*)> arrange;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"agreement not among the agreements",
         [](PayTaxTest&, ISCJYTaxPayItem* zhang) { zhang->SetSFXYDJUUID(u"NOPE"); },
         std::string(kZhangDesc) + " 找不到对应的三方协议[NOPE]。"},
        {"no agreements at all",
         [](PayTaxTest&, ISCJYTaxPayItem* zhang) { zhang->SetSCJYSFXYItems(nullptr); },
         std::string(kZhangDesc) + " 找不到对应的三方协议[" + kZhangAgreement + "]。"},
        {"investor gone", [](PayTaxTest& t, ISCJYTaxPayItem*) { t.Services().TaxNsr().Remove(kZhang); },
         "在纳税人信息找不到投资人。NSRID:1001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(Options());
        // An earlier failed payment: the item is payable again with its old serial number.
        auto items = Ready({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
        auto zhang = At(items.Get(), 0);
        // State 2 and the serial number OLD are saved before the payment, so that going back to
        // the previous values can be told from a reset to 0 and an empty text.
        zhang->SetJKZT(2);
        zhang->SetYBLSH(u"OLD");
        ASSERT_EQ(Manager().SaveTaxPayItem(zhang.Get(), nullptr), 0);
        // Runs after the save, so the row holds the old state while the item or the investor list
        // is already broken.
        c.arrange(*this, zhang.Get());

        EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
        EXPECT_EQ(ErrorCode(), 1);
        // An item without a body does not end the run: its line comes first, Li's request is still
        // sent, and the code stays 1.
        EXPECT_EQ(ErrorText(), c.line + kCRLF + Sent(kLiDesc));
        EXPECT_EQ(zhang->GetJKLX(), 0);
        EXPECT_EQ(zhang->GetJKZT(), 2);
        EXPECT_EQ(zhang->GetYBLSH(), u"OLD");
        auto row = JKZB(kZhangSbxh);
        EXPECT_EQ(row[0], "0");
        EXPECT_EQ(row[1], "2");
        EXPECT_EQ(row[2], "OLD");
        ASSERT_EQ(Bureau().Received("J100").size(), 1u);
        EXPECT_NE(Bureau().Received("J100")[0].body.find(kLiSbxh), std::string::npos);
    }
}

// A failed write before sending: that item is not sent and keeps its row; the next run pays
// it, and no declaration is paid twice.
TEST_F(PayTaxTest, FailedSaveInTheMiddleCanBeContinued) {
    auto items = Ready(ThreeRows());
    Db().FailStatementsMatching(std::string("1, 1, '") + kLiSbxh); // its row's save only
    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    // The failed save of the second item is reported ahead of the first item's success, because
    // saving happens while requests are queued and answers are read only afterwards.
    EXPECT_EQ(ErrorText(), SaveFailed(kLiDesc) + Sent(kZhangDesc) + Sent(kLiDesc));
    auto li = At(items.Get(), 1);
    EXPECT_EQ(li->GetJKZT(), 0);
    EXPECT_EQ(li->GetJKLX(), 0);
    EXPECT_EQ(li->GetYBLSH(), u"");
    EXPECT_EQ(JKZB(kLiSbxh), (std::vector<std::string>{"0", "0", "", "", "", ""}));
    EXPECT_EQ(Bureau().Received("J100").size(), 2u);

    Db().ClearFaults();
    auto sent = Subset(items.Get(), {0, 2});
    EXPECT_EQ(Manager().FeedBack_SFXY(sent.Get(), nullptr), 0);
    // The next run: reload everything, check, pay what may be paid.
    items = Load({0, 1}, true);
    com::ComPtr<ISCJYTaxPayItems> payable;
    Manager().CreateTaxPayItems(&payable);
    for (int32_t i = 0; i < items->Count(); ++i) {
        auto item = At(items.Get(), i);
        item->SetJKLX(1);
        if (Manager().CheckCanPayTax(item.Get()) == 0) payable->Add(item.Get());
    }
    ASSERT_EQ(payable->Count(), 1);
    EXPECT_EQ(At(payable.Get(), 0)->GetSBXH(), rtl::W(kLiSbxh));
    // The arrears are fetched again for the reloaded item; its agreements, stored by the earlier
    // download, are not.
    ASSERT_EQ(Manager().DownLoadQSXX(payable, nullptr), 0) << ErrorText();
    PayAndFetch(payable.Get());
    for (const char* sbxh : {kZhangSbxh, kLiSbxh, kLiSbxh2}) {
        EXPECT_EQ(Status(sbxh), 1) << sbxh;
        // The bureau must have debited each declaration exactly once, two of them in the first run
        // and Li's first one in the second.
        EXPECT_EQ(PaidAtBureau(sbxh), 1) << sbxh;
    }
}

TEST_F(PayTaxTest, FailedRollbackSaveStaysAwaitingFeedbackAndIsNotPaidTwice) {
    auto items = Ready({Row(kZhang, kZhangSbxh)});
    // The scripted refusal serves one request; the payment sent after the feedback below is
    // accepted.
    Bureau().Script("J100", script::Refuse("缴款金额与欠税金额不一致，请重新获取欠税信息"));
    // The first save (sent) passes; the save of the refusal fails.
    Db().FailNthStatement(2);
    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    // One item yields two lines here: the bureau's reason, then the failure to store the return to
    // unpaid.
    EXPECT_EQ(ErrorText(),
              Refused(kZhangDesc, "缴款金额与欠税金额不一致，请重新获取欠税信息") + SaveFailed(kZhangDesc));
    // The row still says 5, as the first save left it. That is the cautious side: it has to go
    // through feedback before it can be paid again.
    EXPECT_EQ(Status(kZhangSbxh), 5);

    // Feedback finds no such payment at the bureau: failed, and payable again.
    items = Load();
    EXPECT_EQ(Manager().FeedBack_SFXY(items.Get(), nullptr), 0);
    EXPECT_EQ(Status(kZhangSbxh), 2);
    ASSERT_EQ(Manager().DownLoadQSXX(items, nullptr), 0);
    PayAndFetch(items.Get());
    EXPECT_EQ(Status(kZhangSbxh), 1);
    EXPECT_EQ(PaidAtBureau(kZhangSbxh), 1);
}

// The claims are stored before queueing: a refusal stops the queueing there, the refused item
// is not paid, and the item claimed after it, which never left the host, is back as its row
// was and pays in the next run.
TEST_F(PayTaxTest, EnqueueRefusedStopsQueueingButCollectsWhatWasQueued) {
    auto items = Ready(ThreeRows());
    Bureau().RefuseEnqueue(1, {7001, "请求队列已满"});
    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorCode(), 1000001);
    EXPECT_EQ(ErrorText(), Refused(kLiDesc, "请求队列已满") + Sent(kZhangDesc));
    EXPECT_EQ(Status(kZhangSbxh), 5);
    EXPECT_EQ(JKZB(kLiSbxh)[0], "0");
    EXPECT_EQ(JKZB(kLiSbxh)[1], "0");
    auto never = JKZB(kLiSbxh2);
    EXPECT_EQ(std::vector<std::string>(never.begin(), never.begin() + 3),
              (std::vector<std::string>{"0", "0", ""}));
    auto li2 = At(items.Get(), 2);
    EXPECT_EQ(li2->GetJKZT(), 0);
    EXPECT_EQ(li2->GetYBLSH(), u"");
    EXPECT_EQ(Bureau().Received("J100").size(), 1u);
    EXPECT_EQ(Services().Net().OpenBatchCount(), 0u);

    auto rest = Subset(items.Get(), {2});
    PayAndFetch(rest.Get());
    EXPECT_EQ(Status(kLiSbxh2), 1);
    EXPECT_EQ(PaidAtBureau(kLiSbxh2), 1);
}

// The service hands back nothing while a request is outstanding: a service failure that keeps
// the lines so far. The bureau had the whole batch: the item not handed back waits for
// feedback, which fetches its verdict, and nothing is paid twice.
TEST_F(PayTaxTest, NoFinishedRequestWhileOutstandingIsAServiceFailure) {
    auto items = Ready({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    Bureau().FailBatchAfter(1, {9999, "请求批次执行失败"});
    auto view = NewView();
    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), view.Get()), -1);
    EXPECT_EQ(ErrorCode(), 1000001);
    EXPECT_EQ(ErrorText(), Sent(kZhangDesc) + "请求批次执行失败" + kCRLF);
    EXPECT_EQ(view->Calls().back(), "Close");
    EXPECT_EQ(Status(kLiSbxh), 5);
    EXPECT_EQ(Bureau().Received("J100").size(), 2u);

    EXPECT_EQ(Manager().FeedBack_SFXY(items.Get(), nullptr), 0);
    for (const char* sbxh : {kZhangSbxh, kLiSbxh}) {
        EXPECT_EQ(Status(sbxh), 1) << sbxh;
        EXPECT_EQ(PaidAtBureau(sbxh), 1) << sbxh;
    }
    EXPECT_EQ(Load()->Count(), 0) << "nothing is payable again";
}

// The claims of a batch are stored together before it is sent: when they cannot be, no request
// leaves the host and every item is payable as before.
TEST_F(PayTaxTest, ClaimsThatCannotBeStoredSendNothingAndLeaveTheItemsPayable) {
    auto items = Ready({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    Db().FailStatementsMatching("COMMIT");
    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), SaveFailed(kZhangDesc) + SaveFailed(kLiDesc));
    EXPECT_TRUE(Bureau().Received("J100").empty());
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(At(items.Get(), i)->GetJKZT(), 0) << i;
        EXPECT_EQ(At(items.Get(), i)->GetYBLSH(), u"") << i;
    }
    EXPECT_EQ(JKZB(kZhangSbxh), (std::vector<std::string>{"0", "0", "", "", "", ""}));
    EXPECT_EQ(JKZB(kLiSbxh), (std::vector<std::string>{"0", "0", "", "", "", ""}));

    Db().ClearFaults();
    PayAndFetch(items.Get());
    for (const char* sbxh : {kZhangSbxh, kLiSbxh}) {
        EXPECT_EQ(Status(sbxh), 1) << sbxh;
        EXPECT_EQ(PaidAtBureau(sbxh), 1) << sbxh;
    }
}
