// The road of one payment as the tripartite-agreement view drives it: load, arrears,
// agreements, the check, payment, feedback and the reload, through the manager that the host
// factory made from the real plug-in. After each step: the payment table and the exact bodies
// that reached the bureau.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bureau.h"
#include "HostFuncs.h"
#include "ScjyFixture.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"

namespace {

constexpr uint64_t kSeed = 0xE2E;
const char kCRLF[] = "\r\n";
const char kZhang[] = "张三[居民身份证：370102198001011234]";
const char kLi[] = "李四[居民身份证：370103198505052345]";

// The host gets the same seed in SetUp, so the expected texts can name generated ids by number.
// The payment uses 1 and 2 for the first item and 4 and 5 for the second; a step that draws one id
// more would shift the numbers after it.
std::string Id(uint64_t n) {
    return rtl::U8(host::THostFuncs::DeterministicID(kSeed, n));
}

using Table = std::vector<std::vector<std::string>>;

class ScjyRoad : public ScjyTest {
protected:
    void SetUp() override {
        host::THostServiceOptions options;
        options.idSeed = kSeed;
        Start(options);
    }

    // Sorted by SBXH rather than by row order, because saving a payment replaces its row and moves
    // it in the load order. The expected tables can thus keep taxpayer 1001 first from start to
    // end.
    Table PaymentTable() {
        return Rows("select NSRID, SBXH, JKLX, JKZT, YBLSH, SFXYDJUUID, JKFKXX, JKSJ from QOR_SCJY_JKZB "
                    "order by SBXH");
    }
    // Keeps the order in which Received lists the exchanges, so a comparison also fails when
    // requests go out in another order or more often than expected.
    std::vector<std::string> Bodies(const std::string& code) {
        std::vector<std::string> bodies;
        for (const auto& exchange : Services().Bureau().Received(code))
            bodies.push_back(exchange.body);
        return bodies;
    }
    // Both JKLX values are asked for because the payment changes a row from 0 to 1; with 0 alone
    // the reload would miss the rows just paid. includeSettled then decides whether rows with JKZT
    // 1 come back. A failed load is reported with EXPECT, since a fatal ASSERT cannot be used in a
    // function that returns a value, so the test checks the count before it indexes.
    com::ComPtr<ISCJYTaxPayItems> Load(bool includeSettled) {
        com::ComPtr<ISCJYTaxPayCondition> condition;
        Manager().CreateCondition(&condition);
        condition->SetJKLXList({0, 1});
        condition->SetIncludeSettled(includeSettled);
        com::ComPtr<ISCJYTaxPayItems> items;
        EXPECT_EQ(Manager().LoadTaxPayItems(items, condition.Get(), nullptr), 0) << ErrorText();
        return items;
    }
    static com::ComPtr<ISCJYTaxPayItem> At(ISCJYTaxPayItems* items, int32_t i) {
        com::ComPtr<ISCJYTaxPayItem> item;
        items->GetItem(i, &item);
        return item;
    }
};

} // namespace

// JKZT in the payment table marks the progress: 0 after loading, 5 once the request is sent, 1
// after the feedback. The steps build on each other and cannot be reordered, since the payment
// body carries the amounts from the arrears and the account from the agreement.
TEST_F(ScjyRoad, OnePaymentFromLoadToReload) {
    // Two filed declarations wait in the payment table, the newest listed first.
    PayRow li;
    li.nsrid = "1002";
    li.sbxh = "10013701000000500002";
    InsertPayRow(li);
    PayRow zhang;
    zhang.sbxh = "10013701000000500001";
    InsertPayRow(zhang);
    const Table unpaid = {{"1001", "10013701000000500001", "0", "0", "", "", "", ""},
                          {"1002", "10013701000000500002", "0", "0", "", "", "", ""}};

    // Load.
    auto items = Load(false);
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ(rtl::U8(At(items.Get(), 0)->GetXM()), "张三");
    EXPECT_EQ(rtl::U8(At(items.Get(), 1)->GetXM()), "李四");
    EXPECT_EQ(PaymentTable(), unpaid);

    // Arrears.
    ASSERT_EQ(Manager().DownLoadQSXX(items, nullptr), 0) << ErrorText();
    EXPECT_EQ(Bodies("J099"), (std::vector<std::string>{
                                  R"({"nsrdah":"37010219800101123401","sbxhs":["10013701000000500001"]})",
                                  R"({"nsrdah":"37010319850505234502","sbxhs":["10013701000000500002"]})"}));
    com::ComPtr<ISCJYQSXXItem> arrears;
    At(items.Get(), 1)->GetSCJYQSXXItem(&arrears);
    EXPECT_EQ(rtl::FormatMoney(arrears->GetYBTYE(), 2), "860.00");
    EXPECT_EQ(rtl::FormatMoney(arrears->GetZNJ(), 2), "1.29");
    EXPECT_EQ(PaymentTable(), unpaid);

    // Agreements, stored and chosen by the office of the arrears.
    ASSERT_EQ(Manager().DownloadSFXY(items, nullptr), 0) << ErrorText();
    EXPECT_EQ(Bodies("J120"),
              (std::vector<std::string>{
                  R"({"djxh":"10213701000000100001","zjlxdm":"201","zjhm":"370102198001011234",)"
                  R"("xm":"张三","gjdqdm":"156"})",
                  R"({"djxh":"10213701000000100002","zjlxdm":"201","zjhm":"370103198505052345",)"
                  R"("xm":"李四","gjdqdm":"156"})"}));
    // Taxpayer 1001 has two agreements with different offices. Both are stored, but the item gets
    // the one of office 13701020000, the same office that the payment body later names in
    // skssswjgDm.
    EXPECT_EQ(Rows("select NSRID, SFXYDJUUID, SKSSSWJGDM from QOR_SCJY_SFXY order by rowid"),
              (Table{{"1001", "A0000000000000000000000000000001", "13701020000"},
                     {"1001", "A0000000000000000000000000000002", "13701030000"},
                     {"1002", "A0000000000000000000000000000003", "13701020000"}}));
    EXPECT_EQ(rtl::U8(At(items.Get(), 0)->GetSFXYDJUUID()), "A0000000000000000000000000000001");
    EXPECT_EQ(rtl::U8(At(items.Get(), 1)->GetSFXYDJUUID()), "A0000000000000000000000000000003");
    // The chosen agreement sits on the item alone at this point: SFXYDJUUID in the table stays
    // empty until the payment saves it.
    EXPECT_EQ(PaymentTable(), unpaid);

    // The view's check of each ticked row, paid by agreement.
    for (int32_t i = 0; i < 2; ++i) {
        At(items.Get(), i)->SetJKLX(1);
        EXPECT_EQ(Manager().CheckCanPayTax(At(items.Get(), i).Get()), 0) << ErrorText();
    }

    // Payment.
    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorCode(), 1);
    const std::string sent = " 缴款请求发送成功，请稍后点击【获取反馈】按钮获取获取反馈。";
    EXPECT_EQ(ErrorText(), kZhang + sent + kCRLF + kLi + sent + kCRLF);
    // The bodies are compared as text, so field order and number format count too: sjje goes out
    // as 1234.5 for one item and as 860.00 for the other.
    EXPECT_EQ(
        Bodies("J100"),
        (std::vector<std::string>{
            R"({"yblsh":")" + Id(1) + R"(","requestId":")" + Id(2) +
                R"(","nsrdah":"37010219800101123401","jyqdDm":"13","sfxyInfoDTO":{"djxh":"10213701000000100001",)"
                R"("skssswjgdm":"13701020000","sfxyh":"3701020000000001","yhhbdm":"102","yhyywddm":"102451000101",)"
                R"("xzqhszdm":"370102","qsyhhh":"102451000018","khyhhh":"102451000101","jkzh":"6222021602000000001",)"
                R"("jkzhmc":"张三","sfxyztdm":"02","sfxyyzxx":"验证通过","sfxyyztgrq":"2023-01-05","pkbz":"Y"},)"
                R"("kpSkDTOs":[{"sbxh":"10013701000000500001","ybtskxh":"20013701000000500001","sjje":1234.5,)"
                R"("znj":0.00,"skssswjgDm":"13701020000","version":"1"}]})",
            R"({"yblsh":")" + Id(4) + R"(","requestId":")" + Id(5) +
                R"(","nsrdah":"37010319850505234502","jyqdDm":"13","sfxyInfoDTO":{"djxh":"10213701000000100002",)"
                R"("skssswjgdm":"13701020000","sfxyh":"3701020000000003","yhhbdm":"103","yhyywddm":"103451000303",)"
                R"("xzqhszdm":"370102","qsyhhh":"103451000012","khyhhh":"103451000303","jkzh":"6228481602000000003",)"
                R"("jkzhmc":"李四","sfxyztdm":"02","sfxyyzxx":"验证通过","sfxyyztgrq":"2022-11-20","pkbz":"Y"},)"
                R"("kpSkDTOs":[{"sbxh":"10013701000000500002","ybtskxh":"20013701000000500002","sjje":860.00,)"
                R"("znj":1.29,"skssswjgDm":"13701020000","version":"2"}]})"}));
    // YBLSH must be saved with the request, as the feedback asks for the payment by it: the J100
    // body, this row and the J101 body all carry Id(1) for taxpayer 1001.
    EXPECT_EQ(PaymentTable(), (Table{{"1001", "10013701000000500001", "1", "5", Id(1),
                                      "A0000000000000000000000000000001", "", ""},
                                     {"1002", "10013701000000500002", "1", "5", Id(4),
                                      "A0000000000000000000000000000003", "", ""}}));

    // Feedback.
    EXPECT_EQ(Manager().FeedBack_SFXY(items.Get(), nullptr), 0);
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorText(),
              std::string("本次共获取2条缴款记录反馈，其中缴款成功2条，缴款失败0条，状态不明0条。"
                          "具体记录如下：") +
                  kCRLF + kZhang + " 缴款成功。" + kCRLF + kLi + " 缴款成功。" + kCRLF);
    EXPECT_EQ(Bodies("J101"), (std::vector<std::string>{R"({"yblsh":")" + Id(1) + R"("})",
                                                        R"({"yblsh":")" + Id(4) + R"("})"}));
    const std::string today = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date());
    const Table paid = {{"1001", "10013701000000500001", "1", "1", Id(1), "A0000000000000000000000000000001",
                         "扣款成功", today},
                        {"1002", "10013701000000500002", "1", "1", Id(4), "A0000000000000000000000000000003",
                         "扣款成功", today}};
    EXPECT_EQ(PaymentTable(), paid);

    // Reload: nothing is left to pay; the settled items still show and refuse a second payment.
    EXPECT_EQ(Load(false)->Count(), 0);
    items = Load(true);
    ASSERT_EQ(items->Count(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(At(items.Get(), i)->GetJKZT(), 1);
        EXPECT_EQ(At(items.Get(), i)->GetJKSJ(), rtl::W(today));
    }
    // Each save replaced its row, so the one saved last is listed first.
    EXPECT_EQ(rtl::U8(At(items.Get(), 0)->GetXM()), "李四");
    // The order has turned round since the first load, so index 1 is now taxpayer 1001.
    EXPECT_EQ(Manager().CheckCanPayTax(At(items.Get(), 1).Get()), -1);
    EXPECT_EQ(ErrorText(), "张三 已经缴款成功！");
    EXPECT_EQ(Manager().DownLoadQSXX(items, nullptr), -1) << "the bureau has nothing owed any more";
    // One item's failure does not stop the next: both are collected, one line each, in the new
    // list order.
    EXPECT_EQ(ErrorText(), std::string(kLi) + " 获取欠税信息失败，失败原因[没有返回欠税信息。]" + kCRLF +
                               kZhang + " 获取欠税信息失败，失败原因[没有返回欠税信息。]" + kCRLF);
    EXPECT_EQ(PaymentTable(), paid);
}
