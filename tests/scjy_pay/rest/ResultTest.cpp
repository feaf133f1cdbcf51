// Payment results (J147): the answer mapping onto one item, and the same verdicts whether a
// list goes one by one (below ten) or through one batch (ten and more, answers out of order).
#include <algorithm>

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

TEST_F(ResultTest, AnswerMapping) {
    struct Case {
        std::string answer;
        // The expected return code and the expected stored status. The two are separate, since 0
        // goes with status 0, 1 or 6 in the cases below.
        int32_t result, jkzt;
        std::string jksj, error;
    };
    const std::string noResult = "没有返回明细状态。";
    const std::string noAmount = "没有返回应补（退）税额，缴款状态未变更。";
    // Wraps the inner text unchecked, so data("null") yields an answer whose data is a JSON null.
    auto data = [](const std::string& inner) { return R"({"type":"SUCCESS","data":)" + inner + "}"; };
    // An amount of zero, below zero or as small as 0.004 gives status 1. With an amount still owed
    // the entries decide: A3 on both gives 6 and the date 2023-05-01, while A3 beside A1, or the
    // unlisted B9, gives 0. Blanks around 12.5 do no harm, and the date text "NULL" is stored as
    // empty.
    const std::vector<Case> cases = {
        {data(R"({"ybtye":"0","spList":[]})"), 0, 1, "", ""},
        {data(R"({"ybtye":"-5.00"})"), 0, 1, "", ""},
        {data(R"({"ybtye":"0.004"})"), 0, 1, "", ""},
        {data(R"({"ybtye":" 12.5 ","spList":[{"jsztDm":"a1","jkrq":"NULL"}]})"), 0, 0, "", ""},
        {data(
             R"({"ybtye":"100","spList":[{"jsztDm":"A3","jkrq":"2023-05-06"},{"jsztDm":"A3","jkrq":"2023-05-01"}]})"),
         0, 6, "2023-05-01", ""},
        {data(R"({"ybtye":"100","spList":[{"jsztDm":"A3"},{"jsztDm":"A1"}]})"), 0, 0, "", ""},
        {data(R"({"ybtye":"100","spList":[{"jsztDm":"B9"}]})"), 0, 0, "", ""},
        // No verdict: the item keeps waiting.
        {R"({"type":"SUCCESS"})", -1, 5, "", noResult},
        {data("null"), -1, 5, "", noResult},
        {"not json", -1, 5, "", noResult},
        {"", -1, 5, "", noResult},
        {data(R"({"spList":[]})"), -1, 5, "", noAmount},
        {data(R"({"ybtye":"abc"})"), -1, 5, "", noAmount},
    };
    for (const auto& c : cases) {
        Stop();
        Start(Options());
        PayRow row = Row(kZhang, kZhangSbxh);
        // Starting from 5 makes both outcomes visible: a verdict has to replace it, and a case
        // without one has to leave it alone.
        row.jkzt = 5;
        InsertPayRow(row);
        auto items = Load({0, 1, 2, 3});
        Bureau().Script("J147", script::Raw(c.answer));
        auto view = NewView();
        EXPECT_EQ(Manager().GetTaxPaymentResult(At(items.Get(), 0).Get(), view.Get()), c.result) << c.answer;
        EXPECT_EQ(Status(kZhangSbxh), c.jkzt) << c.answer;
        EXPECT_EQ(JKZB(kZhangSbxh).at(5), c.jksj) << c.answer;
        // An empty expected text means that the text is not checked, not that it has to be empty.
        if (!c.error.empty()) {
            EXPECT_EQ(ErrorText(), c.error) << c.answer;
        }
        // The progress window has to be gone after failures as well as after verdicts.
        EXPECT_FALSE(view->Visible()) << c.answer;
    }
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
    // Counts J147 requests, to show that a batch also asks once per item.
    size_t asked;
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

    // Runs one list of n items on a fresh host and gathers the outcome in a form that does not
    // depend on the order of the answers. Expectations inside it hold for any mix of paid and
    // unpaid items.
    RunOutcome Run(int n, bool lifo, IProgressView* view = nullptr) {
        Stop();
        host::THostServiceOptions options = Options();
        options.ledger = ManyDeclarations(n);
        Start(options);
        // Rows go in from last to first, so that insertion order differs from index order.
        for (int i = n - 1; i >= 0; --i) {
            PayRow row = Row(kZhang, Sbxh(i));
            // The month and bblb together keep the rows apart: index 0 gets 2024-01 with 1, index
            // 9 gets 2024-01 with 2. The remainder also keeps the month to one digit, as the
            // "2024-0" prefix needs.
            row.skssqq = "2024-0" + std::to_string(1 + i % 9) + "-01";
            row.bblb = 1 + i / 9;
            InsertPayRow(row);
        }
        // Set after Start, since Start brings up the bureau that has to answer in reverse.
        if (lifo) Bureau().SetOrder(bureau::order::Lifo());
        auto items = Load({0, 1, 2, 3});
        RunOutcome out;
        out.result = Manager().GetTaxPaymentResultsWithThread(items.Get(), view);
        EXPECT_EQ(ErrorCode(), 1);
        std::string text = ErrorText();
        EXPECT_EQ(text.rfind("\n\r", 0), 0u) << text;
        // Each line is preceded by "\n\r", in that order, so "\n\rA\n\rB" is cut into "A" and "B".
        // Moving on by 2 steps over the mark just handled and lets the search find the next one.
        for (size_t at = 0; (at = text.find("\n\r", at)) != std::string::npos;) {
            size_t next = text.find("\n\r", at + 2);
            out.lines.push_back(
                text.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2));
            at += 2;
        }
        // Answers may arrive in either order, so the lines are compared as a sorted set.
        std::sort(out.lines.begin(), out.lines.end());
        for (int i = 0; i < n; ++i)
            out.statuses.push_back(Status(Sbxh(i)));
        out.asked = Bureau().Received("J147").size();
        return out;
    }
};

// Nine and ten lie on either side of the batch limit. Both lists mix paid and unpaid items, which
// gives the result 1.
TEST_F(ResultListTest, BatchAndSequentialAgree) {
    for (bool lifo : {false, true}) {
        RunOutcome nine = Run(9, lifo);
        RunOutcome ten = Run(10, lifo);
        EXPECT_EQ(nine.result, 1);
        EXPECT_EQ(ten.result, 1);
        EXPECT_EQ(nine.asked, 9u);
        EXPECT_EQ(ten.asked, 10u);
        ASSERT_EQ(nine.lines.size(), 9u);
        ASSERT_EQ(ten.lines.size(), 10u);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(ten.statuses[i], nine.statuses[i]) << i;
        // Index 9 exists only in the longer run, and being odd it is settled.
        EXPECT_EQ(ten.statuses[9], 1);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(nine.statuses[i], i % 2 ? 1 : 0) << i;
        auto paid = [](const RunOutcome& o) {
            return std::count_if(o.lines.begin(), o.lines.end(), [](const std::string& l) {
                return l.find(" 缴款成功。") != std::string::npos;
            });
        };
        // The odd indexes below 9 are 1, 3, 5 and 7; the run of ten adds 9.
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

} // namespace
