// What the downloads and the payment make of odd input: a nil or foreign entry in an item
// list, arrears amounts that are no plain decimal number, and how the log grows with a batch
// of refusals.
#include <gtest/gtest.h>

#include <functional>

#include "PayFixture.h"

using namespace paytest;
namespace script = bureau::script;

namespace {

// Feeds the manager lists, amounts and refusals that a normal run would not contain, then checks
// the return value, the message and the stored amount. The tables run each case on a freshly
// started host, because a case leaves rows, scripts and text behind that would colour the next
// one. Manager is made public here because the lambdas in the case table reach it through a
// reference to the test.
class OddInputTest : public PayTest {
public:
    using PayTest::Manager;
};

// The position in the line counts from 1, so the entry at index 0 is reported as item 1. The line
// end is added by each case.
const char kSkipped[] = "列表第1项不是缴款项目，已跳过。";

} // namespace

TEST_F(OddInputTest, NilOrForeignEntryIsSkippedWithALine) {
    using Operation = std::function<int32_t(OddInputTest&, com::ComPtr<ISCJYTaxPayItems>&)>;
    // The list is passed as a ComPtr reference because the two downloads take the pointer object
    // itself, while payment and feedback take the raw pointer.
    struct Case {
        const char* name;
        Operation run;
        int32_t result;
        std::function<std::string()> text; // the whole message after the run
    };
    const std::string crlf = kCRLF;
    const std::vector<Case> cases = {
        {"DownLoadQSXX",
         [](OddInputTest& t, auto& items) { return t.Manager().DownLoadQSXX(items, nullptr); }, -1,
         [&] { return kSkipped + crlf; }},
        {"DownloadSFXY",
         [](OddInputTest& t, auto& items) { return t.Manager().DownloadSFXY(items, nullptr); }, -1,
         [&] {
             // The skipped entry counts as a failure: two entries give a total of 2, with 1
             // fetched and 1 failed.
             return "本次共获取2位投资者三方协议信息，其中成功1位，失败1位。失败记录如下：" + crlf +
                    kSkipped + crlf;
         }},
        {"PayTax_SFXY",
         [](OddInputTest& t, auto& items) { return t.Manager().PayTax_SFXY(items.Get(), nullptr); }, -1,
         [&] {
             return kSkipped + crlf + kZhangDesc +
                    " 缴款请求发送成功，请稍后点击【获取反馈】按钮获取获取反馈。" + crlf;
         }},
        {"FeedBack_SFXY",
         [](OddInputTest& t, auto& items) {
             // Feedback needs a payment to ask about, so one is sent first. The expected text
             // holds the skip line only once, which shows that feedback starts its message afresh.
             EXPECT_EQ(t.Manager().PayTax_SFXY(items.Get(), nullptr), -1);
             return t.Manager().FeedBack_SFXY(items.Get(), nullptr);
         },
         0,
         [&] {
             return "本次共获取2条缴款记录反馈，其中缴款成功1条，缴款失败1条，状态不明0条。具体记录如下：" +
                    crlf + kSkipped + crlf + kZhangDesc + " 缴款成功。" + crlf;
         }},
    };
    for (const auto& c : cases) {
        for (bool foreign : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (foreign ? ", foreign entry" : ", nil entry"));
            Stop();
            Start(Options());
            auto ready = Ready({Row(kZhang, kZhangSbxh)});
            com::ComPtr<ISCJYTaxPayItems> items;
            Manager().CreateTaxPayItems(&items);
            com::ComPtr<com::IInterface> stranger(foreign ? new com::Implements<com::IInterface>() : nullptr);
            // The odd entry goes in ahead of the good one, so the run has to get past it to reach
            // the real item.
            items->Add(stranger.Get());
            items->Add(At(ready.Get(), 0).Get());
            EXPECT_EQ(c.run(*this, items), c.result);
            EXPECT_EQ(ErrorText(), c.text());
        }
    }
}

TEST_F(OddInputTest, ArrearsAmountThatIsNoPlainNumberIsNotOfferedForPayment) {
    struct Case {
        const char* name;
        bureau::Json ybtye;
        int32_t fetchState;
        std::string owed; // the record's YBTYE after the fetch
    };
    // A null amount is accepted and stored as zero; the other values that are not plain
    // non-negative numbers leave the old amount alone and set the fetch state to -1.
    const std::vector<Case> cases = {
        {"a number", 1234.5, 0, "1234.50"},
        {"a plain decimal text", "1234.50", 0, "1234.50"},
        {"missing (null)", nullptr, 0, "0.00"},
        {"thousands separator", "1,234.50", -1, "7.00"},
        {"currency sign", "¥1234.50", -1, "7.00"},
        {"unit after the number", "1234.50元", -1, "7.00"},
        {"true", true, -1, "7.00"},
        {"an object", bureau::Json::object(), -1, "7.00"},
        {"negative text", "-1234.50", -1, "7.00"},
        {"negative number", -1234.5, -1, "7.00"},
        {"too large", "1e40", -1, "7.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(Options());
        InsertRows({Row(kZhang, kZhangSbxh)});
        auto items = Load();
        auto arrears = Arrears(At(items.Get(), 0).Get());
        // The 7 tells the outcomes apart: a refused answer must leave 7.00, while a null one must
        // overwrite it with 0.00.
        arrears->SetYBTYE(rtl::Currency::FromInt(7)); // what an earlier fetch left
        arrears->SetFetchState(0);
        Bureau().Script("J099", script::Edit([&](bureau::Json& a) { a["data"][0]["ybtye"] = c.ybtye; }));
        EXPECT_EQ(Manager().DownLoadQSXX(items, nullptr), c.fetchState == 0 ? 0 : -1);
        EXPECT_EQ(arrears->GetFetchState(), c.fetchState);
        EXPECT_EQ(rtl::FormatMoney(arrears->GetYBTYE(), 2), c.owed);
        if (c.fetchState != 0) {
            EXPECT_NE(ErrorText().find("返回的欠税金额无法识别"), std::string::npos) << ErrorText();
        }
    }
}

// Each refusal logs its own line: the log of a batch grows with the batch, not its square.
TEST_F(OddInputTest, LogOfRefusedPaymentsGrowsLinearly) {
    auto logBytes = [&](int n) {
        Stop();
        Start(Options());
        // The agreement is written straight to the table and each row names it, so the items can
        // be paid without running the downloads.
        Exec(std::string("insert into QOR_SCJY_SFXY (KJYWRID, NSRID, SFXYDJUUID, SKSSSWJGDM) values (") +
             std::to_string(AgentId()) + ", '" + kZhang + "', '" + kZhangAgreement + "', '" + kOffice + "')");
        for (int i = 0; i < n; ++i) {
            PayRow row = Row(kZhang, "D" + std::to_string(i));
            // The day repeats after 28 rows, i = 0 and i = 28 both giving 2024-01-1; SBXH and sblx
            // still differ for each row.
            row.skssqq = "2024-01-" + std::to_string(1 + i % 28);
            row.sblx = i;
            row.sfxydjuuid = kZhangAgreement;
            InsertPayRow(row);
        }
        auto items = Load();
        EXPECT_EQ(items->Count(), n);
        Bureau().Script("J100", script::Refuse("缴款金额与欠税金额不一致，请重新获取欠税信息"), -1);
        // Read after loading, so that only the bytes logged by the payment are counted.
        const uint64_t before = Host().Debugger().TotalBytes();
        EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
        EXPECT_EQ(Bureau().Received("J100").size(), static_cast<size_t>(n));
        return static_cast<double>(Host().Debugger().TotalBytes() - before);
    };
    const double hundred = logBytes(100);
    const double thousand = logBytes(1000);
    // Ten times the items should log about ten times the bytes. A log that repeated all earlier
    // lines with each refusal would come near 100 times, so 12 leaves room for longer numbers and
    // still catches that.
    EXPECT_LT(thousand / hundred, 12.0) << hundred << " bytes for 100, " << thousand << " for 1,000";
}
