// Feedback of agreement payments (J101): the answer mapping with the summary counts, and what
// a queueing refusal, a failing request service or a failed write leaves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "PayFixture.h"
#include "rtl/StrUtils.h"

using namespace paytest;
namespace script = bureau::script;

namespace {

// Sends agreement payments against the simulated bureau, asks for their results and checks what
// the user reads, what the items hold in memory and what their QOR_SCJY_JKZB rows store. A typical
// test goes from Ready to PayTax_SFXY to FeedBack_SFXY, so feedback starts from items in status 5,
// awaiting a result. From there a verdict moves an item to 1 (paid), 2 (failed) or 6
// (undetermined), and anything less clear leaves it at 5. Debit plans are set in the bureau's
// ledger before paying, while faults aimed at feedback are set after it, so that the payment
// itself goes through. The text helpers below build the expected messages, which are compared
// whole.
class FeedbackTest : public PayTest {};

// The three counts need not add up to the total: an item still in status 5 is counted only in
// total, so one unfinished item gives 1, 0, 0, 0.
std::string Summary(int total, int paid, int failed, int undetermined) {
    return rtl::Format(
               "本次共获取%d条缴款记录反馈，其中缴款成功%d条，缴款失败%d条，状态不明%d条。具体记录如下：",
               {total, paid, failed, undetermined}) +
           kCRLF;
}
std::string PaidLine(const std::string& who) {
    return who + " 缴款成功。" + kCRLF;
}
std::string FailedLine(const std::string& who, const std::string& reason) {
    return who + " 缴款失败，失败原因为[" + reason + "]" + kCRLF;
}
// Used for items that stay in status 5. The wording differs from FailedLine because no verdict on
// the debit has been received.
std::string UnfinishedLine(const std::string& who, const std::string& reason) {
    return who + " 缴款未完成，原因为[" + reason + "]" + kCRLF;
}
std::string UndeterminedLine(const std::string& who) {
    return who + " 暂无法获取到明确缴款状态，请隔天再次点击【获取反馈】获取。" + kCRLF;
}
// Follows a reason taken from the answer. The two are joined with nothing between them, so a
// message without a full stop runs straight into this text.
const char kFetchAgainTail[] = "请稍后再次点击【获取反馈】获取。";
// The complete reason when the answer offers no message of its own, as with an empty object or
// text that is not JSON.
const char kFetchAgain[] = "没有返回缴款结果。请稍后再次点击【获取反馈】获取。";

// Sets how the bureau's debit of one declaration will end. With pendingAsks at 1 the first J101 is
// told that the debit is still being processed, whatever the planned state. A second call for the
// same sbxh replaces the first plan.
void Plan(bureau::TBureau& b, const std::string& sbxh, const std::string& state,
          const std::string& message = "", int pendingAsks = 0) {
    b.Ledger().debitPlans[sbxh] = {state, message, pendingAsks};
}

} // namespace

TEST_F(FeedbackTest, NilOrEmptyListDoesNothing) {
    auto view = NewView();
    com::ComPtr<ISCJYTaxPayItems> empty;
    Manager().CreateTaxPayItems(&empty);
    // A null list and an empty one end alike: -1 with no error text, and the progress view is not
    // even shown.
    EXPECT_EQ(Manager().FeedBack_SFXY(nullptr, view.Get()), -1);
    EXPECT_EQ(Manager().FeedBack_SFXY(empty.Get(), view.Get()), -1);
    EXPECT_EQ(ErrorText(), "");
    EXPECT_TRUE(view->Calls().empty());
}

// One paid item, one J101 answer: where the item ends, the line and the counts.
TEST_F(FeedbackTest, AnswerMapping) {
    // One row of the table: beforePay arranges the ledger, beforeFeedback the J101 answer, and
    // either may be null. The remaining fields are the expected channel, status, feedback message,
    // whether a payment date is set, the user's line and the three counts.
    struct Case {
        const char* name;
        std::function<void(FeedbackTest&)> beforePay, beforeFeedback;
        int32_t jklx, jkzt;
        std::string jkfkxx;
        bool today;
        std::string line;
        int paid, failed, undetermined;
    };
    const std::string who = kZhangDesc;
    // Returns a step instead of installing the rule at once, because the loop restarts the host
    // for each case. The bureau is therefore looked up when the step runs, after the restart and
    // the payment.
    auto j101 = [](bureau::TAction action) {
        return [action](FeedbackTest& t) { t.Bureau().Script("J101", action); };
    };
    // Channel and status together tell two failures apart. A failed debit ends at 1 and 2, still
    // on the agreement channel, while an unknown serial number ends at 0 and 2, with the channel
    // reset. The unfinished cases keep 1 and 5 and store no message, even when their line shows
    // one: "busy" puts its text in the line but leaves jkfkxx empty.
    const std::vector<Case> cases = {
        {"paid", nullptr, nullptr, 1, 1, "扣款成功", true, PaidLine(who), 1, 0, 0},
        {"undetermined", [](FeedbackTest& t) { Plan(t.Bureau(), kZhangSbxh, "undetermined"); }, nullptr, 1, 6,
         "银行扣款状态不明", false, UndeterminedLine(who), 0, 0, 1},
        {"debit failed", [](FeedbackTest& t) { Plan(t.Bureau(), kZhangSbxh, "failed", "账户余额不足"); },
         nullptr, 1, 2, "账户余额不足", false, FailedLine(who, "账户余额不足"), 0, 1, 0},
        {"still processing (10042)", [](FeedbackTest& t) { Plan(t.Bureau(), kZhangSbxh, "paid", "", 1); },
         nullptr, 1, 5, "", false, UnfinishedLine(who, "扣款处理中，请稍后再试"), 0, 0, 0},
        {"unknown serial number (10043)", nullptr, j101(script::ErrorCode("10043", "未找到该笔缴款请求")), 0,
         2, "未找到该笔缴款请求", false, FailedLine(who, "未找到该笔缴款请求"), 0, 1, 0},
        // Only an explicit refusal of the serial number or a debit verdict changes the status.
        {"success in lower case", nullptr,
         j101(script::Edit([](bureau::Json& a) { a["data"][0]["code"] = "success"; })), 1, 5, "", false,
         UnfinishedLine(who, std::string("未返回明确的扣款结果[success]。") + kFetchAgainTail), 0, 0, 0},
        {"empty data", nullptr,
         j101(script::Edit([](bureau::Json& a) { a["data"] = bureau::Json::array(); })), 1, 5, "", false,
         UnfinishedLine(who, kFetchAgain), 0, 0, 0},
        {"data text null with a message", nullptr, j101(script::Edit([](bureau::Json& a) {
             a["data"] = "null";
             a["errorMessage"] = "暂无扣款结果";
         })),
         1, 5, "", false, UnfinishedLine(who, std::string("暂无扣款结果") + kFetchAgainTail), 0, 0, 0},
        {"code missing", nullptr, j101(script::DropMember("code")), 1, 5, "", false,
         UnfinishedLine(who, std::string("未返回明确的扣款结果[]。") + kFetchAgainTail), 0, 0, 0},
        {"message missing", nullptr, j101(script::DropMember("message")), 1, 1, "", true, PaidLine(who), 1, 0,
         0},
        {"refused with a readable answer", nullptr, j101(script::Refuse("系统繁忙")), 1, 5, "", false,
         UnfinishedLine(who, std::string("系统繁忙") + kFetchAgainTail), 0, 0, 0},
        {"an empty object", nullptr, j101(script::Raw("{}")), 1, 5, "", false,
         UnfinishedLine(who, kFetchAgain), 0, 0, 0},
        {"busy, failed with an answer", nullptr,
         j101(script::Fail(1, "系统繁忙", R"({"type":"FAIL","errorMessage":"系统繁忙"})")), 1, 5, "", false,
         UnfinishedLine(who, std::string("系统繁忙") + kFetchAgainTail), 0, 0, 0},
        // No readable answer is no verdict: the item keeps waiting for feedback.
        {"not JSON", nullptr, j101(script::Raw("<html>504</html>")), 1, 5, "", false,
         UnfinishedLine(who, kFetchAgain), 0, 0, 0},
        {"empty answer", nullptr, j101(script::Raw("")), 1, 5, "", false, UnfinishedLine(who, kFetchAgain), 0,
         0, 0},
        {"JSON null", nullptr, j101(script::Raw("null")), 1, 5, "", false, UnfinishedLine(who, kFetchAgain),
         0, 0, 0},
        {"failed without an answer", nullptr, j101(script::Fail(9001, "网关拒绝")), 1, 5, "", false,
         UnfinishedLine(who, kFetchAgain), 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host for each case drops the previous case's rules and rows and restarts the
        // identifier sequence. Without the restart the serial number expected below would not be
        // Id(1) again.
        Stop();
        Start(Options());
        auto items = Ready({Row(kZhang, kZhangSbxh)});
        if (c.beforePay) c.beforePay(*this);
        // -1 is the normal end of sending, not a failure; PayAndFetch in the fixture expects the
        // same value together with error code 1.
        ASSERT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
        if (c.beforeFeedback) c.beforeFeedback(*this);

        EXPECT_EQ(Manager().FeedBack_SFXY(items.Get(), nullptr), 0);
        // The error information also carries the report of a successful run: the return value is
        // 0, the code 1, and the text holds the summary followed by the item's line.
        EXPECT_EQ(ErrorCode(), 1);
        EXPECT_EQ(ErrorText(), Summary(1, c.paid, c.failed, c.undetermined) + c.line);
        auto item = At(items.Get(), 0);
        EXPECT_EQ(item->GetJKLX(), c.jklx);
        EXPECT_EQ(item->GetJKZT(), c.jkzt);
        EXPECT_EQ(rtl::U8(item->GetJKFKXX()), c.jkfkxx);
        // Only a paid item gets a payment date; failed, undetermined and waiting items keep it
        // empty, in memory and in the row.
        const std::string jksj = c.today ? Today() : "";
        EXPECT_EQ(rtl::U8(item->GetJKSJ()), jksj);
        // Compares the whole row, so the serial number and the agreement must survive each
        // outcome, including the one where the bureau does not know the serial number.
        EXPECT_EQ(JKZB(kZhangSbxh), (std::vector<std::string>{std::to_string(c.jklx), std::to_string(c.jkzt),
                                                              Id(1), kZhangAgreement, c.jkfkxx, jksj}));
    }
}

// The answers of a batch finish in any order: each one still reaches its own item.
TEST_F(FeedbackTest, PaymentAndFeedbackReachTheirItemsWhateverOrderTheAnswersFinishIn) {
    const std::string refused = "三方协议状态异常，无法扣款";
    for (auto [name, order] : {std::pair{"last in first out", bureau::order::Lifo()},
                               std::pair{"scripted", bureau::order::Sequence({1, 2, 0})}}) {
        SCOPED_TRACE(name);
        Stop();
        Start(Options());
        auto items = Ready(ThreeRows());
        Bureau().SetOrder(order);
        // The refusal is tied to the declaration in the body, not to a position, so it concerns
        // the same item whichever order the answers finish in.
        Bureau().ScriptIf(
            "J100", [](const bureau::TExchange& e) { return e.body.find(kLiSbxh) != std::string::npos; },
            script::Refuse(refused));
        Plan(Bureau(), kLiSbxh2, "failed", "账户余额不足");

        EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
        const std::string sent = ErrorText();
        for (const std::string& line : {kZhangDesc + std::string(" 缴款请求发送成功"),
                                        kLiDesc + std::string(" 发送缴款请求失败，失败原因为[") + refused})
            EXPECT_NE(sent.find(line), std::string::npos) << sent;
        EXPECT_EQ(Status(kZhangSbxh), 5);
        EXPECT_EQ(Status(kLiSbxh), 0) << "the refusal went back to its own item";
        EXPECT_EQ(Status(kLiSbxh2), 5);

        // Leaves out the refused item, which has nothing to ask about. The subset refers to the
        // same item objects, which is why the checks below can read the results through the
        // original list.
        auto sent2 = Subset(items.Get(), {0, 2});
        EXPECT_EQ(Manager().FeedBack_SFXY(sent2.Get(), nullptr), 0) << ErrorText();
        EXPECT_EQ(Status(kZhangSbxh), 1);
        EXPECT_EQ(Status(kLiSbxh), 0);
        EXPECT_EQ(Status(kLiSbxh2), 2);
        // Position 4 of the row is JKFKXX, the message of the bureau, in the column order of the
        // fixture's JKZB query.
        EXPECT_EQ(JKZB(kLiSbxh2).at(4), "账户余额不足");
        EXPECT_EQ(rtl::U8(At(items.Get(), 2)->GetJKFKXX()), "账户余额不足");
        EXPECT_EQ(At(items.Get(), 0)->GetJKZT(), 1);
    }
}

// Identifiers are matched without regard to case: a request service may hand a finished
// request back under its identifier in lower case.
TEST_F(FeedbackTest, ARequestHandedBackUnderItsIdentifierInAnotherCaseFindsItsItem) {
    auto items = Ready({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    // A rule that sees the request (through its match) and hands it back in lower case.
    auto lowering = [this](const std::string& code, std::function<bool(const bureau::TExchange&)> match,
                           bureau::TAction action) {
        // Shared by the match and the change, which both outlive this call. It holds one
        // identifier per rule, so a request's change has to run before the same rule matches
        // another request.
        auto id = std::make_shared<std::string>();
        Bureau().ScriptIf(
            code,
            [id, match](const bureau::TExchange& e) {
                *id = e.requestId;
                return match(e);
            },
            {action.answerFirst,
             [id, inner = action.change](bureau::TReply& r) {
                 // The wrapped change runs first and the identifier is written last, so an inner
                 // action such as Refuse cannot put back the original spelling.
                 if (inner) inner(r);
                 r.requestId = rtl::LowerCase(*id);
             }},
            -1);
    };
    auto isLi = [](const bureau::TExchange& e) { return e.body.find(kLiSbxh) != std::string::npos; };
    // Registered ahead of the catch-all rule for J100 below, which also matches this request. The
    // expected status 0 depends on the refusal being the rule applied.
    lowering("J100", isLi, script::Refuse("三方协议状态异常，无法扣款"));
    for (const char* code : {"J100", "J101"})
        lowering(code, [](const bureau::TExchange&) { return true; }, {true, nullptr});

    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    EXPECT_EQ(Status(kZhangSbxh), 5);
    EXPECT_EQ(Status(kLiSbxh), 0) << "the refusal found its item";
    EXPECT_EQ(Manager().FeedBack_SFXY(Subset(items.Get(), {0}).Get(), nullptr), 0) << ErrorText();
    EXPECT_EQ(Status(kZhangSbxh), 1) << "the feedback found its item";
}

TEST_F(FeedbackTest, BodiesAndRequestIdentifiers) {
    auto items = Ready({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    ASSERT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    EXPECT_EQ(Manager().FeedBack_SFXY(items.Get(), nullptr), 0);
    auto received = Bureau().Received("J101");
    ASSERT_EQ(received.size(), 2u);
    // Feedback asks by the serial number of the payment, not by the declaration. Paying draws
    // three identifiers per item, with the serial number first, so the two payments hold Id(1) and
    // Id(4).
    EXPECT_EQ(received[0].body, R"({"yblsh":")" + Id(1) + R"("})");
    EXPECT_EQ(received[1].body, R"({"yblsh":")" + Id(4) + R"("})");
    // The six identifiers drawn while paying are 1 to 6, so the feedback requests get 7 and 8. The
    // item then carries the identifier of its latest request.
    EXPECT_EQ(received[0].requestId, Id(7));
    EXPECT_EQ(received[1].requestId, Id(8));
    EXPECT_EQ(rtl::U8(At(items.Get(), 1)->GetRequestId()), Id(8));
}

TEST_F(FeedbackTest, SummaryOfFourAndTheProgress) {
    auto items = Ready(ThreeRows());
    Plan(Bureau(), kLiSbxh, "undetermined");
    Plan(Bureau(), kLiSbxh2, "paid", "", 1);
    ASSERT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    // A fourth item waits for a payment the bureau never took.
    PayRow gone = Row(kZhang, "S9", 9);
    gone.jklx = 1;
    gone.jkzt = 5;
    InsertPayRow(gone);
    Exec("update QOR_SCJY_JKZB set YBLSH = 'GONE' where SBXH = 'S9'");
    auto all = Load();
    ASSERT_EQ(all->Count(), 4);
    com::ComPtr<ISCJYTaxPayItems> four;
    Manager().CreateTaxPayItems(&four);
    // Adds the items in a fixed order, since the load lists the newest row first and would put S9
    // at the head. The expected lines follow this order.
    for (const char* sbxh : {kZhangSbxh, kLiSbxh, kLiSbxh2, "S9"}) {
        com::ComPtr<ISCJYTaxPayItem> item;
        all->FindBySBXH(rtl::W(sbxh), &item);
        ASSERT_TRUE(item) << sbxh;
        four->Add(item.Get());
    }

    auto view = NewView();
    EXPECT_EQ(Manager().FeedBack_SFXY(four.Get(), view.Get()), 0);
    // The total is 4 but the counts add up to 3, because the debit still being processed has only
    // a line. The last line shows the bureau itself answering for an unknown serial number.
    EXPECT_EQ(ErrorText(), Summary(4, 1, 1, 1) + PaidLine(kZhangDesc) + UndeterminedLine(kLiDesc) +
                               UnfinishedLine(kLiDesc, "扣款处理中，请稍后再试") +
                               FailedLine(kZhangDesc, "未找到该笔缴款请求"));
    // The position stays at 20 for five calls, then takes four steps of 12 (32, 44, 56, 68) before
    // 100. A change in the number of items or in the order of reporting shows up here.
    EXPECT_EQ(view->Calls(),
              (std::vector<std::string>{"Show(正在获取缴款反馈信息,100,进度)", "SetPosition(20)=>20",
                                        "SetPosition(20)=>20", "SetPosition(20)=>20", "SetPosition(20)=>20",
                                        "SetPosition(20)=>20", "SetPosition(32)=>32", "SetPosition(44)=>44",
                                        "SetPosition(56)=>56", "SetPosition(68)=>68", "SetPosition(100)=>100",
                                        "Close"}));
    EXPECT_EQ(Status(kZhangSbxh), 1);
    EXPECT_EQ(Status(kLiSbxh), 6);
    EXPECT_EQ(Status(kLiSbxh2), 5);
    EXPECT_EQ(Status("S9"), 2);
}

// A local refusal says nothing about the debit: the item stays awaiting feedback, and what
// was queued before it is still collected.
TEST_F(FeedbackTest, EnqueueRefusedLeavesTheItemAwaitingFeedback) {
    auto items = Ready({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    ASSERT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    // Lets the first request into the queue and refuses the second, so Zhang's is outstanding when
    // Li's is turned away.
    Bureau().RefuseEnqueue(1, {7001, "请求队列已满"});
    EXPECT_EQ(Manager().FeedBack_SFXY(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorCode(), 1000001);
    // The refusal is reported while queueing, so Li's line precedes Zhang's although Zhang comes
    // first in the list. A run that ends with -1 has no summary.
    EXPECT_EQ(ErrorText(),
              std::string(kLiDesc) +
                  " 获取缴款反馈失败，失败原因为[请求队列已满]。请稍后再次点击【获取反馈】获取。" + kCRLF +
                  PaidLine(kZhangDesc));
    EXPECT_EQ(Status(kZhangSbxh), 1);
    EXPECT_EQ(At(items.Get(), 1)->GetJKZT(), 5);
    EXPECT_EQ(At(items.Get(), 1)->GetJKLX(), 1);
    EXPECT_EQ(Status(kLiSbxh), 5);

    EXPECT_EQ(Manager().FeedBack_SFXY(Subset(items.Get(), {1}).Get(), nullptr), 0);
    EXPECT_EQ(Status(kLiSbxh), 1);
    // Asking twice must not debit twice: the bureau holds exactly one paid payment for the
    // declaration.
    EXPECT_EQ(PaidAtBureau(kLiSbxh), 1);
}

TEST_F(FeedbackTest, NoFinishedRequestWhileOutstandingIsAServiceFailure) {
    auto items = Ready({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    ASSERT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    // One answer is delivered and then the batch fails with Li's request outstanding. Zhang's
    // result must be kept, and Li's item must stay open to a later feedback.
    Bureau().FailBatchAfter(1, {9999, "请求批次执行失败"});
    EXPECT_EQ(Manager().FeedBack_SFXY(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorCode(), 1000001);
    // The service's message stands on a line without a name, since it belongs to the batch and not
    // to an item; there is no summary either.
    EXPECT_EQ(ErrorText(), PaidLine(kZhangDesc) + "请求批次执行失败" + kCRLF);
    EXPECT_EQ(Status(kLiSbxh), 5);
    // The batch must be closed on the failure path too, or it would remain open in the request
    // service.
    EXPECT_EQ(Services().Net().OpenBatchCount(), 0u);

    EXPECT_EQ(Manager().FeedBack_SFXY(Subset(items.Get(), {1}).Get(), nullptr), 0);
    EXPECT_EQ(Status(kLiSbxh), 1);
}

// A result that could not be stored is reported and asked again next time; the bureau is
// not asked to pay again.
TEST_F(FeedbackTest, FailedSaveIsAskedAgain) {
    auto items = Ready({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    ASSERT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    // The pattern matches the channel and status values 1, 1 followed by the declaration number,
    // so it depends on the column order of the save statement. Changing that order would stop the
    // fault from firing.
    Db().FailStatementsMatching(std::string("1, 1, '") + kZhangSbxh); // its row's save only
    EXPECT_EQ(Manager().FeedBack_SFXY(items.Get(), nullptr), 0);
    // The summary counts the bureau's verdicts, not the saves: both items count as paid although
    // one row was not written. The save failure follows that item's own line, and the run still
    // returns 0.
    EXPECT_EQ(ErrorText(), Summary(2, 2, 0, 0) + PaidLine(kZhangDesc) + kZhangDesc +
                               " 保存缴款信息失败，失败原因[执行数据库操作失败，请联系主管税务机关。]" +
                               kCRLF + PaidLine(kLiDesc));
    EXPECT_EQ(Status(kZhangSbxh), 5);
    EXPECT_EQ(Status(kLiSbxh), 1);

    Db().ClearFaults();
    // Reloading takes the state from the database. Li's row is settled and left out, so only the
    // item whose save failed is asked about again.
    items = Load();
    ASSERT_EQ(items->Count(), 1);
    EXPECT_EQ(Manager().FeedBack_SFXY(items.Get(), nullptr), 0);
    EXPECT_EQ(Status(kZhangSbxh), 1);
    EXPECT_EQ(PaidAtBureau(kZhangSbxh), 1);
    EXPECT_EQ(Bureau().Received("J100").size(), 2u);
}

// The line's reason is read before the description, which, for an investor no longer known,
// puts its own text into the error information.
TEST_F(FeedbackTest, ReasonIsReadBeforeTheDescription) {
    auto items = Ready({Row(kZhang, kZhangSbxh)});
    Plan(Bureau(), kZhangSbxh, "failed", "账户余额不足");
    ASSERT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    // Removed after the payment, which still needed the investor's details. During feedback the
    // description comes back empty, so the expected line starts without a name but must keep the
    // bank's reason.
    Services().TaxNsr().Remove(kZhang);
    EXPECT_EQ(Manager().FeedBack_SFXY(items.Get(), nullptr), 0);
    EXPECT_EQ(ErrorText(), Summary(1, 0, 1, 0) + FailedLine("", "账户余额不足"));
}

// The verdicts of a collection are stored together: when they cannot be, every item still waits
// (in its row and in memory), and the next feedback asks for them again.
TEST_F(FeedbackTest, VerdictsThatCannotBeStoredAreAskedAgain) {
    auto items = Ready({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    ASSERT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    // Fails the commit instead of one row's statement, so neither verdict is stored, unlike the
    // fault on a single save, which leaves the other item's result in place.
    Db().FailStatementsMatching("COMMIT");
    EXPECT_EQ(Manager().FeedBack_SFXY(items.Get(), nullptr), 0);
    const std::string failed = " 保存缴款信息失败，失败原因[执行数据库操作失败，请联系主管税务机关。]";
    EXPECT_EQ(ErrorText(), Summary(2, 2, 0, 0) + PaidLine(kZhangDesc) + kZhangDesc + failed + kCRLF +
                               PaidLine(kLiDesc) + kLiDesc + failed + kCRLF);
    // The items in memory must return to 5 as well. If they showed 1 while the rows said 5, the
    // list would claim a result that the next load contradicts.
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(At(items.Get(), i)->GetJKZT(), 5) << i;
    EXPECT_EQ(Status(kZhangSbxh), 5);
    EXPECT_EQ(Status(kLiSbxh), 5);

    Db().ClearFaults();
    items = Load();
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ(Manager().FeedBack_SFXY(items.Get(), nullptr), 0);
    for (const char* sbxh : {kZhangSbxh, kLiSbxh}) {
        EXPECT_EQ(Status(sbxh), 1) << sbxh;
        EXPECT_EQ(PaidAtBureau(sbxh), 1) << sbxh;
    }
    // Still the two requests of the first payment: the second round only asked for results and
    // sent no J100.
    EXPECT_EQ(Bureau().Received("J100").size(), 2u);
}
