// Payment results (J147): the answer mapping onto one item, the exact lines of a run, and the
// same verdicts whether a list goes one by one (below ten) or through one batch (ten and more,
// answers out of order), with the failures that end a batch.
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "RestFixture.h"

using namespace paytest;
namespace script = bureau::script;

namespace {

// Checks what a J147 answer does to the return code, the stored status and the error text. The
// single-item tests feed in scripted answers or let the bureau answer from its ledger. The list
// tests build a ledger of n declarations, run it through GetTaxPaymentResultsWithThread and cut
// the error text into lines, so that a run of nine can be compared with a run of ten. Hosts are
// restarted between cases and runs, because each needs its own rows, ledger and scripts.
class ResultTest : public RestTest {};

// The answer applied to an item of each status it can be queried in. An item whose payment was
// sent (5) or is undetermined (6) waits for the debit verdict: the query may only settle it as
// paid, never make it payable again.
TEST_F(ResultTest, AnswerMapping) {
    struct Case {
        int32_t from;
        std::string answer;
        int32_t result, jkzt;
        std::string jksj, error;
    };
    const std::string noResult = "没有返回明细状态。";
    const std::string noAmount = "没有返回应补（退）税额，缴款状态未变更。";
    auto data = [](const std::string& inner) { return R"({"type":"SUCCESS","data":)" + inner + "}"; };
    const std::string owedA1 = data(R"({"ybtye":" 12.5 ","spList":[{"jsztDm":"a1","jkrq":"NULL"}]})");
    const std::string owedA3 = data(
        R"({"ybtye":"100","spList":[{"jsztDm":"A3","jkrq":"2023-05-06"},{"jsztDm":"A3","jkrq":"2023-05-01"}]})");
    const std::string owedBoth = data(R"({"ybtye":"100","spList":[{"jsztDm":"A3"},{"jsztDm":"A1"}]})");
    const std::string owedOther = data(R"({"ybtye":"100","spList":[{"jsztDm":"B9"}]})");
    const std::vector<Case> cases = {
        {5, data(R"({"ybtye":"0","spList":[]})"), 0, 1, "", ""},
        {5, data(R"({"ybtye":"-5.00"})"), 0, 1, "", ""},
        {5, data(R"({"ybtye":"0.004"})"), 0, 1, "", ""},
        {6, data(R"({"ybtye":"0"})"), 0, 1, "", ""},
        {0, owedA1, 0, 0, "", ""},
        {0, owedA3, 0, 6, "2023-05-01", ""},
        {0, owedBoth, 0, 0, "", ""},
        {0, owedOther, 0, 0, "", ""},
        {2, owedA1, 0, 0, "", ""}, // a failed debit: the bureau's word makes it payable
        // Waiting for the debit verdict: never down.
        {5, owedA1, 0, 5, "", ""},
        {5, owedA3, 0, 5, "2023-05-01", ""},
        {5, owedBoth, 0, 5, "", ""},
        {5, owedOther, 0, 5, "", ""},
        {6, owedA1, 0, 6, "", ""},
        {6, owedOther, 0, 6, "", ""},
        // No verdict: the item keeps waiting.
        {5, R"({"type":"SUCCESS"})", -1, 5, "", noResult},
        {5, data("null"), -1, 5, "", noResult},
        {5, "not json", -1, 5, "", noResult},
        {5, "", -1, 5, "", noResult},
        {5, data(R"({"spList":[]})"), -1, 5, "", noAmount},
        {5, data(R"({"ybtye":"abc"})"), -1, 5, "", noAmount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + ": " + c.answer);
        Stop();
        Start(Options());
        PayRow row = Row(kZhang, kZhangSbxh);
        row.jkzt = c.from;
        InsertPayRow(row);
        auto items = Load({0, 1, 2, 3});
        ASSERT_EQ(items->Count(), 1);
        Bureau().Script("J147", script::Raw(c.answer));
        auto view = NewView();
        EXPECT_EQ(Manager().GetTaxPaymentResult(At(items.Get(), 0).Get(), view.Get()), c.result);
        EXPECT_EQ(Status(kZhangSbxh), c.jkzt);
        EXPECT_EQ(JKZB(kZhangSbxh).at(5), c.jksj);
        if (!c.error.empty()) {
            EXPECT_EQ(ErrorText(), c.error);
        }
        EXPECT_FALSE(view->Visible());
    }
}

// The road the fault took: a sent agreement payment that a result query saw still owed stays
// waiting, so the payment check does not offer it again.
TEST_F(ResultTest, SentPaymentStaysWaitingWhenTheBureauStillSeesItOwed) {
    auto items = Ready({Row(kZhang, kZhangSbxh)});
    ASSERT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    ASSERT_EQ(Status(kZhangSbxh), 5);
    Bureau().Script("J147", script::Raw(R"({"data":{"ybtye":"1234.50","spList":[{"jsztDm":"A1"}]}})"));
    EXPECT_EQ(Manager().GetTaxPaymentResultsWithThread(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), std::string("\n\r") + kZhangDesc + " 缴款状态为：缴款待反馈,请先获取缴款反馈。");
    EXPECT_EQ(Status(kZhangSbxh), 5);
    EXPECT_EQ(Manager().CheckCanPayTax(At(items.Get(), 0).Get()), -1);
}

// Every line of a run, exactly, and the result that the lines make.
TEST_F(ResultTest, LinesAndResultOfARun) {
    const std::string paid = " 缴款成功。";
    const std::string owed = " 当前还未缴款，请先缴款后再获取反馈";
    const std::string unknown =
        " 缴款状态为【状态不明】，需等待系统后台处理，可隔天再重新获取反馈或与主管税务机关确认缴款"
        "结果，尽可能避免产生滞纳金";
    const std::string waiting = " 缴款状态为：缴款待反馈,请先获取缴款反馈。";
    PayRow settled = Row(kZhang, kZhangSettled, 2);
    PayRow sent = Row(kLi, kLiSbxh2, 2);
    sent.jkzt = 5;
    const PayRow stranger = Row("9999", "10019999000000000001", 3);
    struct Case {
        const char* name;
        std::vector<PayRow> rows;
        int32_t result;
        std::string text;
    };
    const std::string lf = "\n\r";
    const std::vector<Case> cases = {
        {"all paid", {settled}, 0, lf + kZhangDesc + paid},
        {"all unpaid", {Row(kZhang, kZhangSbxh)}, -1, lf + kZhangDesc + owed},
        {"every kind of line",
         {settled, Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh), sent, stranger},
         1,
         lf + kZhangDesc + paid + lf + kZhangDesc + owed + lf + kLiDesc + unknown + lf + kLiDesc + waiting +
             lf + " 缴款失败，原因：在纳税人信息找不到投资人。NSRID:9999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(Options());
        InsertRows(c.rows);
        auto items = Load({0, 1, 2, 3});
        ASSERT_EQ(items->Count(), static_cast<int32_t>(c.rows.size()));
        Bureau().ScriptIf(
            "J147", [](const bureau::TExchange& e) { return e.body.find(kLiSbxh) != std::string::npos; },
            script::Raw(R"({"data":{"ybtye":"861.29","spList":[{"jsztDm":"A3"}]}})"));
        EXPECT_EQ(Manager().GetTaxPaymentResultsWithThread(items.Get(), nullptr), c.result);
        EXPECT_EQ(ErrorCode(), 1);
        EXPECT_EQ(ErrorText(), c.text);
    }
}

// Values with a quote, a backslash and a slash: the first two escaped, the slash as it is.
TEST_F(ResultTest, BodyEscapesQuoteAndBackslashOnly) {
    InsertPayRow(Row(kZhang, "A\"B\\C/D"));
    auto items = Load({0, 1, 2, 3});
    Manager().GetTaxPaymentResult(At(items.Get(), 0).Get(), nullptr);
    ASSERT_EQ(Bodies("J147").size(), 1u);
    EXPECT_EQ(Bodies("J147")[0], std::string(R"({"nsrlx":"0","btzdwdjxh":")") +
                                     rtl::U8(Services().Agent().GetDJXH()) +
                                     R"(","nsrdah":"37010219800101123401","sbxh":"A\"B\\C/D"})");
}

// A progress view that fails: both operations end with -1 and code 1000001.
TEST_F(ResultTest, AnExceptionGivesMinusOneWithTheUnexpectedCode) {
    class TFailingView : public host::THostProgressView {
    public:
        void STDCALL SetPosition(int32_t) override { throw std::runtime_error("view gone"); }
    };
    InsertPayRow(Row(kZhang, kZhangSbxh));
    auto items = Load({0, 1, 2, 3});
    com::ComPtr<TFailingView> view(new TFailingView());
    EXPECT_EQ(Manager().GetTaxPaymentResult(At(items.Get(), 0).Get(), view.Get()), -1);
    EXPECT_EQ(ErrorCode(), 1000001);
    EXPECT_NE(ErrorText().find("view gone"), std::string::npos) << ErrorText();
    EXPECT_EQ(Manager().GetTaxPaymentResultsWithThread(items.Get(), view.Get()), -1);
    EXPECT_EQ(ErrorCode(), 1000001);
    EXPECT_NE(ErrorText().find("view gone"), std::string::npos) << ErrorText();
}

// Compares the whole body as text, so key order and the empty space between tokens count as well
// as the values. No answer is scripted here, which leaves the ledger to decide the status.
TEST_F(ResultTest, BodyIsExact) {
    InsertPayRow(Row(kZhang, kZhangSbxh));
    auto items = Load();
    ASSERT_EQ(Manager().GetTaxPaymentResult(At(items.Get(), 0).Get(), nullptr), 0) << ErrorText();
    // The size is asserted first because the next check indexes the list.
    ASSERT_EQ(Bodies("J147").size(), 1u);
    EXPECT_EQ(Bodies("J147")[0], std::string(R"({"nsrlx":"0","btzdwdjxh":")") +
                                     rtl::U8(Services().Agent().GetDJXH()) +
                                     R"(","nsrdah":"37010219800101123401","sbxh":")" + kZhangSbxh + "\"}");
    EXPECT_EQ(Status(kZhangSbxh), 0); // the bureau still holds 1234.50 owed
}

// n declarations of Zhang, the odd ones settled: the result code, the lines (as a set) and
// the stored statuses of a run.
struct RunOutcome {
    int32_t result;
    std::vector<std::string> lines;
    std::vector<int32_t> statuses;
    size_t asked;
    int64_t commits; // of the run: its saves are stored together
};

class ResultListTest : public RestTest {
protected:
    // Even indexes owe 100 and odd ones 0. For n = 3, S100 and S102 are unpaid and S101 is
    // settled. The lines are added to those of the standard ledger.
    static bureau::TLedger ManyDeclarations(int n) {
        bureau::TLedger ledger = Ledger();
        for (int i = 0; i < n; ++i) {
            bureau::TLevyLine line;
            line.ybtskxh = "L" + std::to_string(i);
            line.ybtye = rtl::Currency::FromInt(i % 2 ? 0 : 100);
            line.skssswjgDm = kOffice;
            line.version = "1";
            ledger.declarations.push_back({"37010219800101123401", Sbxh(i), "", "", {line}});
        }
        return ledger;
    }
    static std::string Sbxh(int i) { return "S" + std::to_string(100 + i); }

    // A fresh host whose ledger and payment table hold the n declarations, loaded.
    com::ComPtr<ISCJYTaxPayItems> Prepare(int n) {
        Stop();
        host::THostServiceOptions options = Options();
        options.ledger = ManyDeclarations(n);
        Start(options);
        for (int i = n - 1; i >= 0; --i) {
            PayRow row = Row(kZhang, Sbxh(i));
            row.skssqq = "2024-0" + std::to_string(1 + i % 9) + "-01";
            row.bblb = 1 + i / 9;
            InsertPayRow(row);
        }
        return Load({0, 1, 2, 3});
    }

    // With `nilFirst` the list starts with a nil entry before the n items.
    RunOutcome Run(int n, bool lifo, IProgressView* view = nullptr, bool nilFirst = false) {
        auto items = Prepare(n);
        if (lifo) Bureau().SetOrder(bureau::order::Lifo());
        if (nilFirst) {
            com::ComPtr<ISCJYTaxPayItems> list;
            Manager().CreateTaxPayItems(&list);
            list->Add(nullptr);
            for (int32_t i = 0; i < items->Count(); ++i)
                list->Add(At(items.Get(), i).Get());
            items = list;
        }
        RunOutcome out;
        const int64_t commits = Db().Commits();
        out.result = Manager().GetTaxPaymentResultsWithThread(items.Get(), view);
        out.commits = Db().Commits() - commits;
        EXPECT_EQ(ErrorCode(), 1);
        std::string text = ErrorText();
        EXPECT_EQ(text.rfind("\n\r", 0), 0u) << text;
        for (size_t at = 0; (at = text.find("\n\r", at)) != std::string::npos;) {
            size_t next = text.find("\n\r", at + 2);
            out.lines.push_back(
                text.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2));
            at += 2;
        }
        std::sort(out.lines.begin(), out.lines.end());
        for (int i = 0; i < n; ++i)
            out.statuses.push_back(Status(Sbxh(i)));
        out.asked = Bureau().Received("J147").size();
        return out;
    }
};

TEST_F(ResultListTest, BatchAndSequentialAgree) {
    for (bool lifo : {false, true}) {
        RunOutcome nine = Run(9, lifo);
        RunOutcome ten = Run(10, lifo);
        EXPECT_EQ(nine.result, 1);
        EXPECT_EQ(ten.result, 1);
        EXPECT_EQ(nine.asked, 9u);
        EXPECT_EQ(ten.asked, 10u);
        EXPECT_EQ(nine.commits, 1);
        EXPECT_EQ(ten.commits, 1);
        ASSERT_EQ(nine.lines.size(), 9u);
        ASSERT_EQ(ten.lines.size(), 10u);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(ten.statuses[i], nine.statuses[i]) << i;
        EXPECT_EQ(ten.statuses[9], 1);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(nine.statuses[i], i % 2 ? 1 : 0) << i;
        auto paid = [](const RunOutcome& o) {
            return std::count_if(o.lines.begin(), o.lines.end(), [](const std::string& l) {
                return l.find(" 缴款成功。") != std::string::npos;
            });
        };
        EXPECT_EQ(paid(nine), 4);
        EXPECT_EQ(paid(ten), 5);
    }
}

TEST_F(ResultListTest, ProgressOfNineAndOfTen) {
    auto positions = [](const host::THostProgressView& view) {
        std::vector<int> out;
        for (const auto& call : view.Calls())
            if (call.rfind("SetPosition(", 0) == 0) out.push_back(std::stoi(call.substr(12)));
        return out;
    };
    auto nine = NewView();
    Run(9, false, nine.Get());
    // One by one: 10 at the start, nine steps of 10 up to 100, then a closing 100.
    EXPECT_EQ(positions(*nine), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100}));
    auto ten = NewView();
    Run(10, true, ten.Get());
    // As a batch: 10 at the start, ten steps of 4 up to 50, ten steps of 5 up to 100, then a
    // closing 100. The answers come in reverse here, yet the position never goes back.
    EXPECT_EQ(positions(*ten), (std::vector<int>{10, 14, 18, 22, 26, 30, 34, 38, 42, 46,  50,
                                                 55, 60, 65, 70, 75, 80, 85, 90, 95, 100, 100}));
    EXPECT_EQ(ten->Calls().front(), "Show(正在获取缴款反馈信息,100,进度)");
    EXPECT_EQ(ten->Calls().back(), "Close");
}

TEST_F(ResultListTest, AllUnpaidIsMinusOneAndABatchLearningNothingCountsUnpaid) {
    RunOutcome one = Run(1, false);
    EXPECT_EQ(one.result, -1); // S100 owes 100
    EXPECT_NE(one.lines.at(0).find(" 当前还未缴款，请先缴款后再获取反馈"), std::string::npos);

    // A batch whose answers say nothing: every item gets a failed line and counts as unpaid.
    Stop();
    // Run cannot be used here, because the script has to be set between the start of the host and
    // the query.
    host::THostServiceOptions options = Options();
    options.ledger = ManyDeclarations(10);
    Start(options);
    for (int i = 9; i >= 0; --i) {
        PayRow row = Row(kZhang, Sbxh(i));
        row.bblb = 1 + i;
        InsertPayRow(row);
    }
    auto items = Load({0, 1, 2, 3});
    // The one script has to serve all ten requests, hence the -1 as its count.
    Bureau().Script("J147", script::Fail(9002, "网关拒绝", R"({"errorMessage":"x"})"), -1);
    EXPECT_EQ(Manager().GetTaxPaymentResultsWithThread(items.Get(), nullptr), -1);
    const std::string text = ErrorText();
    size_t failed = 0;
    // Stepping one byte past a match keeps the search from finding the same place again.
    for (size_t at = 0; (at = text.find(" 缴款失败，原因：", at)) != std::string::npos; ++at)
        ++failed;
    EXPECT_EQ(failed, 10u) << text;
}

TEST_F(ResultListTest, ANilEntryIsSkippedWithALineOnBothPaths) {
    for (int n : {1, 9}) {
        SCOPED_TRACE(n);
        RunOutcome run = Run(n, false, nullptr, true);
        ASSERT_EQ(run.lines.size(), static_cast<size_t>(n + 1));
        EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "列表第1项不是缴款项目，已跳过。"), 1);
        EXPECT_EQ(run.asked, static_cast<size_t>(n));
        // The entry is not known to be paid: with S100 owing, every entry counts as not paid.
        EXPECT_EQ(run.result, n == 1 ? -1 : 1);
    }
}

TEST_F(ResultListTest, BatchFailuresEndTheRunWithTheServiceError) {
    struct Case {
        const char* name;
        std::function<void(bureau::TBureau&)> arrange;
        std::string text;
        int32_t code; // 0: the request service's own
    };
    const std::vector<Case> cases = {
        {"queueing refused",
         [](bureau::TBureau& b) {
             b.RefuseEnqueue(3, {9001, "队列已满"});
         },
         "队列已满", 0},
        {"a failed request without an answer",
         [](bureau::TBureau& b) { b.Script("J147", script::Fail(8001, "连接超时")); }, "连接超时", 0},
        {"no request handed back",
         [](bureau::TBureau& b) {
             b.FailBatchAfter(2, {9999, "批次执行失败"});
         },
         "批次执行失败", 1000001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto items = Prepare(10);
        c.arrange(Bureau());
        EXPECT_EQ(Manager().GetTaxPaymentResultsWithThread(items.Get(), nullptr), -1);
        EXPECT_EQ(ErrorText(), c.text);
        if (c.code != 0) {
            EXPECT_EQ(ErrorCode(), c.code);
        }
    }
}

} // namespace
