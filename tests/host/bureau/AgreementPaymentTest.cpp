// J100 and J101: what the bureau takes as an agreement payment, what it refuses, how the
// debit turns out per plan, and that a paid declaration owes nothing afterwards.
#include <gtest/gtest.h>

#include <string>

#include "Bureau.h"

using namespace bureau;

namespace {

// Builds the ledger the payment tests start from. For DAH1, X1 is the agreement that works; X2
// belongs to another office, X3 is in state 03, and X4 belongs to the other investor. S1 owes one
// line and S2 owes nothing. The refusal cases depend on these differences, so a change here can
// alter which refusal a case meets.
TLedger PaymentLedger() {
    TLedger ledger;
    ledger.investors.push_back({"DAH1", "DJXH1", "201", "370102198001011234", "张三", "156"});
    ledger.investors.push_back({"DAH2", "DJXH2", "201", "370103198505052345", "李四", "156"});
    auto agreement = [](const char* uuid, const char* djxh, const char* sfxyh, const char* office,
                        const char* state) {
        TAgreement a;
        a.sfxydjuuid = uuid;
        a.djxh = djxh;
        a.sfxyh = sfxyh;
        a.skssswjgDm = office;
        a.sfxyztDm = state;
        return a;
    };
    ledger.agreements = {agreement("U1", "DJXH1", "X1", "13701020000", "02"),
                         agreement("U2", "DJXH1", "X2", "13701030000", "02"),
                         agreement("U3", "DJXH1", "X3", "13701020000", "03"),
                         agreement("U4", "DJXH2", "X4", "13701020000", "02")};
    TLevyLine owed;
    owed.ybtskxh = "Y1";
    owed.ybtye = rtl::Currency::FromRaw(12345000); // 1234.50
    owed.znj = rtl::Currency::FromRaw(12900);      // 1.29
    owed.skssswjgDm = "13701020000";
    owed.version = "3";
    // Copied from the owed line, so only the line number and the two zero amounts differ. A
    // refusal for S2 therefore cannot come from its office or version.
    TLevyLine settled = owed;
    settled.ybtskxh = "Y2";
    settled.ybtye = settled.znj = {};
    ledger.declarations.push_back({"DAH1", "S1", "", "", {owed}});
    ledger.declarations.push_back({"DAH1", "S2", "", "", {settled}});
    return ledger;
}

// A J100 body in the form the payment service writes it; each part can be changed.
struct TPay {
    // The defaults describe a payment the bureau accepts against PaymentLedger: X1 pays line Y1 of
    // S1 at version 3. A test changes just the part it is about.
    std::string yblsh = "L1", nsrdah = "DAH1", jyqd = "13", djxh = "DJXH1", sfxyh = "X1";
    std::string sbxh = "S1", ybtskxh = "Y1", sjje = "1234.5", znj = "1.29", office = "13701020000";
    std::string version = "3";
    std::string dto;   // replaces the whole sfxyInfoDTO member when set
    std::string lines; // replaces the whole kpSkDTOs member when set

    // Joins the parts as raw text without escaping. sjje and znj go in unquoted and become JSON
    // numbers, so 1e300 can be sent as one. office is written into both the agreement and the levy
    // line, so changing it moves both together. dto and lines must bring their own member name,
    // which lets a case send a wrong type, such as an array for sfxyInfoDTO.
    std::string Body() const {
        std::string d = dto.empty() ? R"("sfxyInfoDTO":{"djxh":")" + djxh + R"(","skssswjgdm":")" + office +
                                          R"(","sfxyh":")" + sfxyh + R"(","yhhbdm":"102","jkzh":"6222"})"
                                    : dto;
        std::string l = lines.empty()
                            ? R"("kpSkDTOs":[{"sbxh":")" + sbxh + R"(","ybtskxh":")" + ybtskxh +
                                  R"(","sjje":)" + sjje + R"(,"znj":)" + znj + R"(,"skssswjgDm":")" + office +
                                  R"(","version":")" + version + R"("}])"
                            : lines;
        return R"({"yblsh":")" + yblsh + R"(","requestId":"R)" + yblsh + R"(","nsrdah":")" + nsrdah +
               R"(","jyqdDm":")" + jyqd + R"(",)" + d + "," + l + "}";
    }
};

TExchange Req(const std::string& code, const std::string& body) {
    TExchange e;
    e.code = code;
    e.body = body;
    return e;
}

TReply Feedback(TBureau& b, const std::string& yblsh) {
    return b.Exchange(Req("J101", R"({"yblsh":")" + yblsh + R"("})"));
}

// Asks J099 for S1 and counts the rows in data. An answer that is not JSON also counts as 0, so
// the 1 taken before a payment is what gives a later 0 its meaning.
size_t ArrearsRows(TBureau& b) {
    TReply reply = b.Exchange(Req("J099", R"({"nsrdah":"DAH1","sbxhs":["S1"]})"));
    auto answer = ParseJson(reply.text);
    return answer ? (*answer)["data"].size() : 0;
}

} // namespace

TEST(AgreementPayment, AcceptedPaymentIsPaidAndTheDeclarationOwesNothing) {
    TBureau b(PaymentLedger());
    ASSERT_EQ(ArrearsRows(b), 1u);
    TReply reply = b.Exchange(Req("J100", TPay{}.Body()));
    EXPECT_EQ(reply.result, 0) << reply.error.text;
    EXPECT_EQ(reply.text, R"({"data":{"yblsh":"L1"},"errorCode":"","errorMessage":"","type":"SUCCESS"})");

    const TPayment* paid = b.Ledger().FindPayment("J100", "L1");
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(paid->state, "paid");
    EXPECT_EQ(paid->owner, "DAH1");
    EXPECT_EQ(paid->sfxyh, "X1");
    EXPECT_EQ(paid->sbxhs, std::vector<std::string>{"S1"});
    // Tax and late fee together, in ten-thousandths: 12345000 + 12900 = 12357900, which is
    // 1235.79.
    EXPECT_EQ(paid->amount, rtl::Currency::FromRaw(12357900));
    EXPECT_EQ(paid->dzsphm, "33700000000000000001");
    EXPECT_EQ(ArrearsRows(b), 0u) << "a paid declaration owes nothing on the next J099";

    TReply feedback = Feedback(b, "L1");
    EXPECT_EQ(feedback.result, 0);
    EXPECT_EQ(feedback.text, R"({"data":[{"code":"SUCCESS","message":"扣款成功"}],"errorCode":"",)"
                             R"("errorMessage":"","type":"SUCCESS"})");

    // A new serial number is needed here; with L1 again, the refusal could come from the reused
    // number instead of the paid declaration.
    TPay again;
    again.yblsh = "L2";
    TReply second = b.Exchange(Req("J100", again.Body()));
    EXPECT_EQ(second.result, 1);
    EXPECT_EQ(second.error.text, "申报序号[S1]已缴款，无需重复缴款") << "nothing is paid twice";
}

// Each case starts from its own bureau and makes one request, then checks the error in the reply
// and in the JSON text, the number of payments and the arrears of S1.
TEST(AgreementPayment, RefusalsLeaveTheLedgerAsItWas) {
    struct Case {
        const char* what;
        TPay pay;
        int32_t result;
        std::string error;
    };
    // Starts from the accepted payment and applies one change, so a refusal can be traced to that
    // change.
    auto with = [](auto change) {
        TPay p;
        change(p);
        return p;
    };
    // Some cases also fix the order of the checks. The settled case still sends 1234.5 against a
    // balance of zero, yet must be told that S2 is paid, not that the amount differs. X1 with
    // DJXH2 is reported as not found, so an agreement is matched by its registration number too.
    // In the X2 case the agreement and the request name the same office, but the ledger's line
    // belongs to 13701020000, so it is still refused.
    Case cases[] = {
        {"serial number empty", with([](TPay& p) { p.yblsh = ""; }), 1, "缴款流水号不能为空"},
        {"serial number used", with([](TPay& p) { p.yblsh = "USED"; }), 1,
         "缴款流水号[USED]已使用，请勿重复提交"},
        {"unknown investor", with([](TPay& p) { p.nsrdah = "DAH9"; }), 1,
         "未找到纳税人档案号[DAH9]对应的投资者"},
        {"channel", with([](TPay& p) { p.jyqd = "12"; }), 1, "交易渠道代码[12]不正确"},
        {"agreement object missing", with([](TPay& p) { p.dto = R"("sfxyInfoDTO":[])"; }), 1,
         "请求参数sfxyInfoDTO不是对象"},
        {"unknown agreement", with([](TPay& p) { p.sfxyh = "X9"; }), 1, "未找到三方协议[X9]"},
        {"another investor's agreement", with([](TPay& p) { p.sfxyh = "X4"; }), 1, "未找到三方协议[X4]"},
        {"agreement registration number", with([](TPay& p) { p.djxh = "DJXH2"; }), 1, "未找到三方协议[X1]"},
        {"agreement not valid", with([](TPay& p) { p.sfxyh = "X3"; }), 1, "三方协议[X3]状态异常，无法扣款"},
        {"no lines", with([](TPay& p) { p.lines = R"("kpSkDTOs":[])"; }), 1, "请求参数kpSkDTOs不能为空"},
        {"unknown declaration", with([](TPay& p) { p.sbxh = "S9"; }), 1, "未找到申报序号[S9]的欠税信息"},
        {"unknown levy line", with([](TPay& p) { p.ybtskxh = "Y9"; }), 1, "未找到申报序号[S1]的欠税信息"},
        {"settled declaration", with([](TPay& p) { p.sbxh = "S2", p.ybtskxh = "Y2"; }), 1,
         "申报序号[S2]已缴款，无需重复缴款"},
        {"stale version", with([](TPay& p) { p.version = "2"; }), 1, "欠税信息已变更，请重新获取欠税信息"},
        {"amount short", with([](TPay& p) { p.sjje = "1234.00"; }), 1,
         "缴款金额与欠税金额不一致，请重新获取欠税信息"},
        {"late fee missing", with([](TPay& p) { p.znj = "0.00"; }), 1,
         "缴款金额与欠税金额不一致，请重新获取欠税信息"},
        {"agreement of another office", with([](TPay& p) { p.sfxyh = "X2", p.office = "13701030000"; }), 1,
         "三方协议的主管税务机关与税款所属税务机关不一致，无法扣款"},
        {"office of the line not the agreement's", with([](TPay& p) { p.office = "13701030000"; }), 1,
         "三方协议的主管税务机关与税款所属税务机关不一致，无法扣款"},
    };
    for (const auto& c : cases) {
        TLedger ledger = PaymentLedger();
        // A payment already in the ledger, in state failed: even a failed payment uses up its
        // serial number. It names no declaration, so it does not affect S1. Since it is present in
        // each case, the size of 1 checked below means that nothing was added.
        TPayment used;
        used.yblsh = "USED";
        used.code = "J100";
        used.state = "failed";
        ledger.payments.push_back(used);
        TBureau b(std::move(ledger));
        TReply reply = b.Exchange(Req("J100", c.pay.Body()));
        EXPECT_EQ(reply.result, c.result) << c.what;
        EXPECT_EQ(reply.error.text, c.error) << c.what;
        auto answer = ParseJson(reply.text);
        ASSERT_TRUE(answer) << c.what;
        EXPECT_EQ(TextOf(*answer, "errorMessage"), c.error) << c.what << ": the batch reads errorMessage";
        EXPECT_EQ(b.Ledger().payments.size(), 1u) << c.what;
        EXPECT_EQ(ArrearsRows(b), 1u) << c.what;
    }
    // A body that is not JSON gets kRejected instead of the result 1 and a message of the cases
    // above.
    TBureau b(PaymentLedger());
    TReply notJson = b.Exchange(Req("J100", "yblsh=L1"));
    EXPECT_EQ(notJson.result, kRejected);
    EXPECT_TRUE(b.Ledger().payments.empty());
}

TEST(AgreementPayment, AnAmountOutOfRangeFailsTheRequest) {
    // 1000000000000000 fits a 64-bit integer as it stands, but in ten-thousandths it is 10^19,
    // past the signed limit of about 9.22 × 10^18. The check therefore has to cover the scaled
    // value, not just the number as parsed.
    for (const char* sjje : {"1e300", "1000000000000000", "18446744073709551615"}) {
        TBureau b(PaymentLedger());
        TPay pay;
        pay.sjje = sjje;
        TReply reply = b.Exchange(Req("J100", pay.Body()));
        EXPECT_EQ(reply.result, 9999) << sjje;
        EXPECT_NE(reply.error.text.find("Amount out of range"), std::string::npos) << reply.error.text;
        EXPECT_TRUE(b.Ledger().payments.empty()) << sjje;
    }
}

TEST(AgreementPayment, FeedbackReportsThePlannedDebit) {
    struct Case {
        const char* what;
        // Filled in the order state, message, pendingAsks. An empty plan means paid, and an empty
        // message gives the bureau's standard wording.
        TDebitPlan plan;
        bool byDeclaration;
        std::vector<std::string> answers; // exact J101 texts, in order of asking
        size_t owedAfter;                 // J099 rows for S1 after the payment
    } cases[] = {
        {"paid",
         {},
         false,
         {R"({"data":[{"code":"SUCCESS","message":"扣款成功"}],"errorCode":"","errorMessage":"","type":"SUCCESS"})"},
         0},
        {"failed with the bank's words",
         {"failed", "账户余额不足", 0},
         true,
         {R"({"data":[{"code":"FAIL","message":"账户余额不足"}],"errorCode":"","errorMessage":"","type":"SUCCESS"})"},
         1},
        {"undetermined",
         {"undetermined", "", 0},
         false,
         {R"({"data":[{"code":"ZTBM","message":"银行扣款状态不明"}],"errorCode":"","errorMessage":"","type":"SUCCESS"})"},
         1},
        {"paid after two asks",
         {"paid", "", 2},
         true,
         {R"({"errorCode":"10042","errorMessage":"扣款处理中，请稍后再试","type":"FAIL"})",
          R"({"errorCode":"10042","errorMessage":"扣款处理中，请稍后再试","type":"FAIL"})",
          R"({"data":[{"code":"SUCCESS","message":"扣款成功"}],"errorCode":"","errorMessage":"","type":"SUCCESS"})",
          R"({"data":[{"code":"SUCCESS","message":"扣款成功"}],"errorCode":"","errorMessage":"","type":"SUCCESS"})"},
         0},
    };
    for (const auto& c : cases) {
        TLedger ledger = PaymentLedger();
        // A plan can be filed under the payment's serial number or under a declaration it pays;
        // the cases use both.
        ledger.debitPlans[c.byDeclaration ? "S1" : "L1"] = c.plan;
        // A decoy for a declaration this payment does not touch. If its message turned up, plans
        // would be matched too widely.
        ledger.debitPlans["S2"] = {"failed", "不该用到", 0};
        TBureau b(std::move(ledger));
        ASSERT_EQ(b.Exchange(Req("J100", TPay{}.Body())).result, 0) << c.what;
        // Counted before the first J101, so the payment that needs two asks already owes nothing
        // while its feedback still says processing.
        EXPECT_EQ(ArrearsRows(b), c.owedAfter) << c.what;
        // pendingAsks 2 gives two answers with 10042, then SUCCESS, and a further ask repeats
        // SUCCESS. The exchange result is 0 even for the FAIL answers, so a caller has to read the
        // text.
        for (const auto& want : c.answers) {
            TReply r = Feedback(b, "L1");
            EXPECT_EQ(r.result, 0) << c.what;
            EXPECT_EQ(r.text, want) << c.what;
        }
    }
    TBureau b(PaymentLedger());
    EXPECT_EQ(Feedback(b, "L9").text,
              R"({"errorCode":"10043","errorMessage":"未找到该笔缴款请求","type":"FAIL"})");
    // An array is valid JSON but not an object, and is rejected as a request, unlike the unknown
    // serial number, which gets a regular answer with 10043.
    EXPECT_EQ(b.Exchange(Req("J101", "[]")).result, kRejected);
}

// The state of the first payment decides whether a second one for S1 is taken. In the still
// processing case the plan is to fail after one ask, but no J101 is sent between the payments, so
// the outcome is still open and the second is refused.
TEST(AgreementPayment, OnlyAFailedDebitLetsTheDeclarationBePaidAgain) {
    struct Case {
        const char* what;
        TDebitPlan plan;
        int32_t secondResult;
        std::string secondError;
    } cases[] = {
        {"failed", {"failed", "", 0}, 0, ""},
        {"undetermined", {"undetermined", "", 0}, 1, "申报序号[S1]有一笔缴款尚未确定结果，请先获取缴款反馈"},
        {"still processing", {"failed", "", 1}, 1, "申报序号[S1]有一笔缴款尚未确定结果，请先获取缴款反馈"},
        {"paid", {"paid", "", 0}, 1, "申报序号[S1]已缴款，无需重复缴款"},
    };
    for (const auto& c : cases) {
        TLedger ledger = PaymentLedger();
        // No plan is filed for L1 or S1, so both payments fall back to this default.
        ledger.defaultDebit = c.plan;
        TBureau b(std::move(ledger));
        ASSERT_EQ(b.Exchange(Req("J100", TPay{}.Body())).result, 0) << c.what;
        TPay second;
        second.yblsh = "L2";
        TReply r = b.Exchange(Req("J100", second.Body()));
        EXPECT_EQ(r.result, c.secondResult) << c.what;
        EXPECT_EQ(r.error.text, c.secondError) << c.what;
    }
}

TEST(AgreementPayment, DebitPlansComeFromALedgerFile) {
    TLedger ledger = TLedger::FromJsonText(R"({"defaultDebit":{"state":"undetermined"},
        "debitPlans":{"S1":{"state":"failed","message":"账户已冻结","pendingAsks":1}}})");
    EXPECT_EQ(ledger.defaultDebit.state, "undetermined");
    EXPECT_EQ(ledger.defaultDebit.pendingAsks, 0);
    // Neither L1 nor S0 has a plan, so the search goes on to S1. A match on a later declaration of
    // the same payment is enough.
    const TDebitPlan& plan = ledger.DebitPlanFor("L1", {"S0", "S1"});
    EXPECT_EQ(plan.state, "failed");
    EXPECT_EQ(plan.message, "账户已冻结");
    EXPECT_EQ(plan.pendingAsks, 1);
    // Compares addresses: with no match the ledger's own default is returned by reference, not a
    // copy.
    EXPECT_EQ(&ledger.DebitPlanFor("L1", {"S0"}), &ledger.defaultDebit);
    EXPECT_TRUE(TLedger::Seed().debitPlans.empty());
    EXPECT_EQ(TLedger::Seed().defaultDebit.state, "paid");
}

// Guards lookup by code and serial number while the payments list is changed directly from
// outside.
TEST(AgreementPayment, PaymentsAreFoundAfterAppendsAndEdits) {
    TLedger ledger;
    for (int i = 0; i < 3; ++i) {
        TPayment p;
        p.code = "J100";
        p.yblsh = "P" + std::to_string(i);
        ledger.payments.push_back(p);
        // Looking up after each append makes sure that payments added since the previous lookup
        // are found without a call to ReindexPayments.
        ASSERT_NE(ledger.FindPayment("J100", p.yblsh), nullptr);
    }
    EXPECT_EQ(ledger.FindPayment("J128", "P1"), nullptr);
    // Removing P0 moves P2 from position 2 to 1, so a remembered position would be wrong. The
    // serial number is compared as well, since a non-null result alone could be the wrong payment.
    ledger.payments.erase(ledger.payments.begin());
    EXPECT_EQ(ledger.FindPayment("J100", "P0"), nullptr);
    ASSERT_NE(ledger.FindPayment("J100", "P2"), nullptr);
    EXPECT_EQ(ledger.FindPayment("J100", "P2")->yblsh, "P2");
    // Renaming P1 in place leaves the number of payments as it was, so the list's size gives no
    // sign of the change. ReindexPayments is called before the new number is looked up.
    ledger.payments[0].yblsh = "Q1";
    ledger.ReindexPayments();
    EXPECT_NE(ledger.FindPayment("J100", "Q1"), nullptr);
}
