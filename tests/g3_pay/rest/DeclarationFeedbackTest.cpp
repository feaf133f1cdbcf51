// FeedBack and AutoFeedBack over the seed's four withholding declarations of May 2024: which
// group each declaration falls in by payment and declaration state, what is refreshed, and
// what the user is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "G3Fixture.h"

using namespace g3test;

namespace {

// Payment state, declaration state and report state of one declaration.
struct TState {
    // The defaults describe a declared, unpaid, active declaration, the same state as kDeclared.
    // The aggregates below rely on the field order: payment state, declaration state, report
    // state, active.
    int32_t jkzt = 0, declare = 3, report = 3;
    bool active = true;
};
// kWaitingDone and kWaitingOpen both have payment state 0 and declaration state 2, so both get
// refreshed. Only the report state tells them apart afterwards: 3 counts as declared and unpaid, 1
// as not complete.
constexpr TState kNotDone{0, 1, 1}, kWaitingDone{0, 2, 3}, kWaitingOpen{0, 2, 1}, kDeclared{0, 3, 3},
    kPaid{1, 3, 3}, kNoNeed{3, 3, 3}, kSent{5, 3, 3}, kUndetermined{6, 3, 3}, kInactive{0, 3, 3, false};

// The position here ties a case's states to its declarations: states[2] goes to SB0703. Asked()
// walks the forms in the same order, so its result can be compared directly with a list built by
// position.
constexpr const char* kWysbhs[] = {kSB0701.wysbh, kSB0702.wysbh, kSB0703.wysbh, kSB0636.wysbh};
constexpr char kUndeterminedText[] =
    "缴款状态不明，请确认账户是否扣款成功或联系税局查询缴款情况。"
    "若缴款成功，可从申报表报送界面更新缴款结果（建议第二天更新）。若缴款失败，请重新缴款。";

class G3DeclarationFeedbackTest : public G3Test {
protected:
    // The four declarations in these states; a refresh is asked for every one waiting.
    void Arrange(const std::vector<TState>& states) {
        // The states are matched to kWysbhs by index, so a case may give at most four; a
        // declaration beyond the end of a shorter list would keep its seeded state. FLAGS is set
        // to 2 on each row written, whatever its state.
        for (size_t i = 0; i < states.size(); ++i)
            Exec("UPDATE SBZB SET JKZT=" + std::to_string(states[i].jkzt) + ", DECLARESTATE=" +
                 std::to_string(states[i].declare) + ", REPORTSTATE=" + std::to_string(states[i].report) +
                 ", ACTIVE=" + (states[i].active ? "1" : "0") + ", FLAGS=2 WHERE WYSBH='" + kWysbhs[i] + "'");
    }
    com::ComPtr<ITaxPayG3PCQueryCondition> Months(const char* from, const char* to) {
        com::ComPtr<ITaxPayG3PCQueryCondition> cond;
        Manager().CreatePCQueryCondition(&cond);
        cond->SetSDYF_Q(rtl::W(from));
        cond->SetSDYF_Z(rtl::W(to));
        return cond;
    }
    // The requests are gathered form by form, so the result shows which declarations were asked
    // for but not in which order the forms were called.
    std::vector<std::string> Asked() {
        std::vector<std::string> asked;
        for (const char* bblb : {"SB0701", "SB0702", "SB0703", "SB0636"})
            for (const auto& w : Services().Declarations().Manager(bblb)->FeedBackAsked())
                asked.push_back(w);
        return asked;
    }
};

} // namespace

TEST_F(G3DeclarationFeedbackTest, AutoFeedBackSortsTheDeclarationsIntoTheirGroups) {
    // The result and needPay have to be read together: -1 with true means nothing is declared yet,
    // 0 with true means there is something to pay and no text is given, 0 with false means the
    // text explains why nothing can be paid now.
    struct Case {
        const char* name;
        std::vector<TState> states;
        int32_t result;
        bool needPay;
        std::string text;       // code 2002007 when not empty
        bool refreshed = false; // the waiting ones were refreshed
        const char* from = "2024-05";
        const char* to = "2024-05";
    };
    const std::string may = "2024年05月";
    // A sent declaration decides the text even beside an undetermined one, and paid outranks under
    // one yuan. Once some are complete and others are not, each declaration gets its own line,
    // ordered by group: paid, under one yuan, not complete, undetermined. That is why the last
    // case names the paid SB0636 before the open SB0703.
    const std::vector<Case> cases = {
        {"none complete",
         {kNotDone, kNotDone, kNotDone, kNotDone},
         -1,
         true,
         may + "申报未完成，暂无需缴款。"},
        {"none in the months",
         {kDeclared, kDeclared, kDeclared, kDeclared},
         -1,
         true,
         "2023年01月申报未完成，暂无需缴款。",
         false,
         "2023-01",
         "2023-01"},
        {"none active",
         {kInactive, kInactive, kInactive, kInactive},
         -1,
         true,
         may + "申报未完成，暂无需缴款。"},
        {"all paid", {kPaid, kPaid, kPaid, kPaid}, 0, false, may + "缴款已经完成，暂无需缴款。"},
        {"all paid over months",
         {kPaid, kPaid, kPaid, kPaid},
         0,
         false,
         "2024年01月 至 2024年05月缴款已经完成，暂无需缴款。",
         false,
         "2024-01",
         "2024-05"},
        {"all under one yuan",
         {kNoNeed, kNoNeed, kNoNeed, kNoNeed},
         0,
         false,
         may + "税款不足一元，无需缴款。"},
        {"under one yuan and paid",
         {kNoNeed, kPaid, kPaid, kPaid},
         0,
         false,
         may + "缴款已经完成，暂无需缴款。"},
        {"one sent",
         {kPaid, kSent, kUndetermined, kNoNeed},
         0,
         false,
         may + "缴款未完成，请点击【缴款反馈】按钮查询缴款结果。"},
        {"one undetermined", {kPaid, kUndetermined, kPaid, kNoNeed}, 0, false, may + kUndeterminedText},
        {"one declared and unpaid", {kPaid, kDeclared, kPaid, kPaid}, 0, true, ""},
        {"one waiting, declared after the refresh", {kPaid, kWaitingDone, kPaid, kPaid}, 0, true, "", true},
        {"waiting and not complete",
         {kNotDone, kWaitingOpen, kNotDone, kNotDone},
         -1,
         true,
         may + "申报未完成，暂无需缴款。",
         true},
        {"a line per declaration",
         {kPaid, kNoNeed, kWaitingOpen, kUndetermined},
         0,
         false,
         "\n\r" + may + "综合所得预扣预缴表缴款已经完成，暂无需缴款。\n\r" + may +
             "分类所得代扣代缴表税款不足一元，无需缴款。\n\r" + may +
             "非居民代扣代缴表申报未完成，暂无需缴款。\n\r" + may + "限售股转让所得扣缴表" +
             kUndeterminedText,
         true},
        {"a sent one gets no line",
         {kPaid, kSent, kWaitingOpen, kPaid},
         0,
         false,
         "\n\r" + may + "综合所得预扣预缴表缴款已经完成，暂无需缴款。\n\r" + may +
             "限售股转让所得扣缴表缴款已经完成，暂无需缴款。\n\r" + may +
             "非居民代扣代缴表申报未完成，暂无需缴款。",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run inside one test, so the fixture is rebuilt by hand to keep rows and
        // recorded requests of one case out of the next. The calls stay paired with those of
        // gtest, which did the first SetUp and will do the last TearDown.
        TearDown();
        SetUp();
        Arrange(c.states);
        auto cond = Months(c.from, c.to);
        // Starting from the opposite value proves that the call writes needPay; an untouched
        // variable would fail the check below.
        bool needPay = !c.needPay;
        EXPECT_EQ(Manager().AutoFeedBack(cond.Get(), needPay, nullptr), c.result) << ErrorText();
        EXPECT_EQ(needPay, c.needPay);
        EXPECT_EQ(ErrorText(), c.text);
        if (!c.text.empty()) {
            EXPECT_EQ(ErrorCode(), 2002007);
        }
        // Only the declarations waiting for feedback are refreshed.
        std::vector<std::string> waiting;
        // The expected requests are derived from the states and not listed per case. A declaration
        // waits when its declaration state is 2 and its payment state 0; the report state plays no
        // part.
        for (size_t i = 0; i < c.states.size(); ++i)
            if (c.states[i].declare == 2 && c.states[i].jkzt == 0) waiting.push_back(kWysbhs[i]);
        EXPECT_EQ(Asked(), c.refreshed ? waiting : std::vector<std::string>{});
    }
}

TEST_F(G3DeclarationFeedbackTest, FeedBackRefreshesTheWaitingDeclarationsOfTheMonths) {
    struct Case {
        const char* name;
        std::vector<TState> states;
        // Only the lower bound varies, as the upper one is fixed at 2024-12 below. Starting at
        // 2024-06 therefore leaves out the May declarations.
        const char* from;
        int32_t result;
        std::vector<std::string> asked;
        std::string text;
        bool moduleFails = false;
    };
    // In the failing case the request is not recorded as asked, and the module's own text reaches
    // the user unchanged while the result is -1.
    const std::vector<Case> cases = {
        {"none waiting",
         {kDeclared, kPaid, kSent, kNotDone},
         "2024-05",
         -1,
         {},
         "不存在需要获取反馈的记录！"},
        {"waiting in another month",
         {kWaitingDone, kDeclared, kDeclared, kDeclared},
         "2024-06",
         -1,
         {},
         "不存在需要获取反馈的记录！"},
        {"two waiting",
         {kWaitingDone, kDeclared, kWaitingOpen, kPaid},
         "2024-05",
         0,
         {kSB0701.wysbh, kSB0703.wysbh},
         ""},
        {"the module fails",
         {kWaitingDone, kDeclared, kDeclared, kDeclared},
         "2024-05",
         -1,
         {},
         "申报表已锁定",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Arrange(c.states);
        // The failure has to be set after SetUp and before FeedBack. It is put on the SB0701
        // manager because the first declaration is the one waiting in that case.
        if (c.moduleFails)
            Services().Declarations().Manager("SB0701")->FailNext("FeedBack", {77, "申报表已锁定"});
        auto cond = Months(c.from, "2024-12");
        EXPECT_EQ(Manager().FeedBack(cond.Get(), nullptr), c.result);
        EXPECT_EQ(ErrorText(), c.text);
        EXPECT_EQ(Asked(), c.asked);
    }
}
