// The manager's methods that no slot reaches, on this program's own copy of the withholding
// service over the same host: the write-back of debit codes to the declarations, the bridge
// to the declaration modules, and the writers of the local tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "G3Fixture.h"
#include "f_BusinessIntf_Text.h"
#include "f_TaxPayG3Impl.h"

using namespace g3test;

namespace {

class WriteBackTest : public G3Test {
protected:
    void SetUp() override {
        // The base set-up comes first, since Exec below and the manager work on what it prepares.
        G3Test::SetUp();
        // Each case declares what it needs.
        Exec("DELETE FROM SBZB");
        manager_ = new TTaxPayG3Manager();
    }
    void TearDown() override {
        // The manager is released before the base class tears down the host services it works
        // over.
        manager_ = nullptr;
        G3Test::TearDown();
    }
    // Usable only between SetUp and TearDown, while manager_ is set. This object is separate from
    // the one Manager() returns, so its errors are read through OwnCode and OwnText.
    TTaxPayG3Manager& Own() { return *manager_.Get(); }
    int32_t OwnCode() {
        com::ComPtr<IErrorInfo> info;
        manager_->GetErrorInfo(&info);
        return info->GetCode();
    }
    std::string OwnText() {
        com::ComPtr<IErrorInfo> info;
        manager_->GetErrorInfo(&info);
        WideString text;
        info->GetMessage(text);
        return rtl::U8(text);
    }
    // The default state 3 counts as declared in the feedback test below, and 2 does not. Flags
    // default to 0, which keeps DoFeedBack from asking about the declaration.
    void Declare(const std::string& wysbh, const std::string& bblb, int32_t jkzt = 0,
                 const std::string& jkxx = "", int32_t state = 3, uint32_t flags = 0) {
        host::TDeclareRecord r;
        r.KJYWRID = AgentId();
        r.DJXH = kAgentDjxh;
        r.WYSBH = wysbh;
        r.BBLB = bblb;
        r.SDYF = "2024-05";
        r.JKZT = jkzt;
        r.JKXX = jkxx;
        r.DECLARESTATE = state;
        r.FLAGS = flags;
        Services().Declarations().Add(r);
    }
    com::ComPtr<ITaxPayG3PCItem> Add(ITaxPayG3PCItems* items, const std::string& wysbh, const char16_t* code,
                                     const char16_t* bblb = u"SB0702", double sjse = 0,
                                     const char16_t* reason = u"") {
        com::ComPtr<ITaxPayG3PCItem> batch;
        items->AddNew(&batch);
        batch->SetWYSBH(rtl::W(wysbh));
        batch->SetYZPZXH(rtl::W("Y" + wysbh));
        batch->SetKKFHDM(code);
        batch->SetBBLB(bblb);
        batch->SetSDYF(u"2024-05");
        batch->SetSJSE(rtl::Currency::FromDouble(sjse));
        batch->SetKKFHMC(reason);
        // None of the debit codes used here maps to status 4, so a batch that still shows 4 was
        // not updated.
        batch->SetJKZT(4);
        return batch;
    }
    com::ComPtr<ITaxPayG3PCItems> NewList() {
        com::ComPtr<ITaxPayG3PCItems> items;
        Own().CreatePCItems(&items);
        return items;
    }
    host::TDeclareRecord Declaration(const std::string& wysbh) {
        // Returns a copy, so call it again after each change. An unknown number yields a default
        // record, not a failure.
        return Services().Declarations().Find(wysbh).value_or(host::TDeclareRecord{});
    }

    com::ComPtr<TTaxPayG3Manager> manager_;
};

} // namespace

TEST_F(WriteBackTest, EveryDebitCodeGivesItsStatusAndLineAndTheMessagesAreJoined) {
    struct CodeCase {
        const char* wysbh;
        const char16_t* code;
        double sjse;
        const char16_t* reason;
        int32_t jkzt;
        const char* line;
    };
    // Code 001 and the empty code set status 0, whereas the loader reads both as 2. W2 stands
    // before W1 so that the joined message can be seen to follow the list order and not the code
    // order.
    const std::vector<CodeCase> cases = {
        {"W0", u"000", 1234.5, u"", 1, "缴款成功，扣款金额[1234.50]！\r\n"},
        {"W2", u"002", 0, u"账户余额不足", 2, "缴款失败，失败原因[账户余额不足]！\r\n"},
        {"W1", u"001", 10, u"", 0,
         "部分扣款成功，已缴金额[10.00],若您的银行账户余额不足，请尽快充值后重新缴纳剩余税款。\r\n"},
        {"WE", u"", 0, u"", 0, ""},
        {"W3", u"003", 0, u"", 5, ""},
        {"W4", u"004", 0, u"", 6, ""},
    };
    auto items = NewList();
    for (const auto& c : cases) {
        // Starting from status 4 and an old text makes the expected 0 and empty line the result of
        // a real write.
        Declare(c.wysbh, "SB0702", 4, "旧信息");
        Add(items.Get(), c.wysbh, c.code, u"SB0702", c.sjse, c.reason);
    }
    // A code outside the table leaves its declaration and batch as they were.
    Declare("WX", "SB0702", 4, "旧信息");
    Add(items.Get(), "WX", u"005");

    ASSERT_EQ(Own().UpadteJKZT(items.Get()), 0) << OwnText();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].wysbh);
        EXPECT_EQ(Declaration(cases[i].wysbh).JKZT, cases[i].jkzt);
        EXPECT_EQ(Declaration(cases[i].wysbh).JKXX, cases[i].line);
        EXPECT_EQ(At(items.Get(), static_cast<int32_t>(i))->GetJKZT(), cases[i].jkzt);
    }
    EXPECT_EQ(Declaration("WX").JKZT, 4);
    EXPECT_EQ(Declaration("WX").JKXX, "旧信息");
    // Index 6 is WX, added after the six table cases.
    EXPECT_EQ(At(items.Get(), 6)->GetJKZT(), 4);
    // Only codes with a line of their own add to the message, each with its month and report name
    // in front; the empty code, 003 and 004 add nothing.
    EXPECT_EQ(OwnText(),
              "[2024年05月][分类所得代扣代缴表]缴款成功，扣款金额[1234.50]！\r\n"
              "[2024年05月][分类所得代扣代缴表]缴款失败，失败原因[账户余额不足]！\r\n"
              "[2024年05月][分类所得代扣代缴表]部分扣款成功，已缴金额[10.00],若您的银行账户余额不足，请尽快"
              "充值后重新缴纳剩余税款。\r\n");
    // Every batch stamps the host's declaration table, with the agent's keys.
    const auto& calls = Services().Portal().Calls();
    // Six table cases plus WX: the unknown code changes no declaration but still counts as a
    // stamped batch.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].table, "SBZB");
    EXPECT_EQ(calls[0].djxh, kAgentDjxh);
    EXPECT_EQ(calls[0].keyValue, "2024-05");
    EXPECT_EQ(calls[0].keyField, "SDYF");
    EXPECT_EQ(calls[0].agentId, AgentId());
    EXPECT_TRUE(calls[0].written);
}

TEST_F(WriteBackTest, QuietCodesEmptyListsAndMissingDeclarationsLeaveTheMessage) {
    com::ComPtr<IErrorInfo> info;
    manager_->GetErrorInfo(&info);
    // An error from before is set so that the quiet paths can be shown to keep both its code and
    // its text.
    info->SetError(9, u"之前的信息");
    auto empty = NewList();
    EXPECT_EQ(Own().UpadteJKZT(empty.Get()), 0);
    EXPECT_EQ(OwnText(), "之前的信息");
    EXPECT_TRUE(Services().Portal().Calls().empty());

    auto items = NewList();
    Add(items.Get(), "GONE", u"003");
    EXPECT_EQ(Own().UpadteJKZT(items.Get()), 0);
    EXPECT_EQ(OwnText(), "之前的信息");
    EXPECT_EQ(OwnCode(), 9);
    EXPECT_EQ(At(items.Get(), 0)->GetJKZT(), 5) << "the batch is set although no declaration has it";
    // The stamp is made even when no declaration matches; the empty list above made none.
    EXPECT_EQ(Services().Portal().Calls().size(), 1u);
}

TEST_F(WriteBackTest, TheDeclarationModulesAreAskedInReportOrderAndTheirFailuresCopied) {
    Declare("A1", "SB0701");
    // The last two arguments are state and flags. B1 awaits feedback and is flagged but has state
    // 2; D1 awaits feedback with state 3 but has no flag. The two feedback methods therefore
    // choose differently.
    Declare("B1", "SB0702", 5, "", 2, 2);
    Declare("C1", "SB0703", 0, "", 3, 2);
    Declare("D1", "SB0636", 5, "", 3, 0);
    com::ComPtr<IQOR_DeclareInfos> infos;
    ASSERT_EQ(Own().LoadDeclareInfos(nullptr, infos), 0);
    std::vector<std::string> order;
    for (int32_t i = 0; i < infos->Count(); ++i) {
        com::ComPtr<IQOR_DeclareInfo> info;
        infos->GetItem(i, &info);
        order.push_back(rtl::U8(info->GetWYSBH()));
    }
    // SB0636 is expected last, so the order is not that of the report numbers.
    EXPECT_EQ(order, (std::vector<std::string>{"A1", "B1", "C1", "D1"}));

    // Only flagged declarations of the four reports are refreshed.
    ASSERT_EQ(Own().DoFeedBack(infos.Get()), 0);
    EXPECT_TRUE(Services().Declarations().Manager("SB0701")->FeedBackAsked().empty());
    // B1 is asked about although its state is 2: the flag decides here, not the state.
    EXPECT_EQ(Services().Declarations().Manager("SB0702")->FeedBackAsked(), (std::vector<std::string>{"B1"}));
    EXPECT_EQ(Services().Declarations().Manager("SB0703")->FeedBackAsked(), (std::vector<std::string>{"C1"}));

    // A declared one awaiting feedback exists (D1); B1 waits too but is not declared.
    EXPECT_TRUE(Own().CanFeedBack());
    // CanFeedBack needs state 3 and status 5 in the same declaration. With D1 moved to state 2, C1
    // still has the state and B1 the status, but none has both.
    Exec("UPDATE SBZB SET DECLARESTATE=2 WHERE WYSBH='D1'");
    EXPECT_FALSE(Own().CanFeedBack());

    // SB0701 is loaded before the failing module, so A1 is already in the list when the load
    // stops. The module's own code and text become the manager's error.
    Services().Declarations().Manager("SB0702")->FailNext("Load", {5, "分类所得模块未就绪"});
    EXPECT_EQ(Own().LoadDeclareInfos(nullptr, infos), -1);
    EXPECT_EQ(OwnCode(), 5);
    EXPECT_EQ(OwnText(), "分类所得模块未就绪");
    ASSERT_EQ(infos->Count(), 1) << "the first module's declarations stay";

    Services().Declarations().Manager("SB0703")->FailNext("FeedBack", {6, "刷新失败"});
    // The load works again because the earlier fault applied to one call only.
    ASSERT_EQ(Own().LoadDeclareInfos(nullptr, infos), 0);
    EXPECT_EQ(Own().DoFeedBack(infos.Get()), -1);
    EXPECT_EQ(OwnText(), "刷新失败");
    // B1 was asked about a second time before SB0703 failed. The failed request is not counted, so
    // that module stays at one.
    EXPECT_EQ(Services().Declarations().Manager("SB0702")->FeedBackAsked().size(), 2u);
    EXPECT_EQ(Services().Declarations().Manager("SB0703")->FeedBackAsked().size(), 1u);
}

TEST_F(WriteBackTest, SavingGoesThroughTheModuleOfTheExactReportType) {
    Declare("A1", "SB0701");
    com::ComPtr<IQOR_DeclareInfos> infos;
    ASSERT_EQ(Own().LoadDeclareInfos(nullptr, infos), 0);
    com::ComPtr<IQOR_DeclareInfo> info;
    infos->GetItem(0, &info);
    // Changes the object only; the stored declaration follows when SaveDeclareInfo runs.
    info->SetJKZT(1);
    ASSERT_EQ(Own().SaveDeclareInfo(info.Get()), 0);
    EXPECT_EQ(Declaration("A1").JKZT, 1);

    // Another report type, also one of the four in lower case, saves nothing.
    Exec("UPDATE SBZB SET BBLB='sb0701'");
    ASSERT_EQ(Own().LoadDeclareInfos(nullptr, infos), 0);
    EXPECT_EQ(infos->Count(), 0);
    // The list is empty now, but info still holds the object from the first load. Its record is
    // reached through the host's concrete class to give it the lower-case type.
    auto* own = dynamic_cast<host::THostDeclareInfo*>(info->GetInstance());
    ASSERT_TRUE(own);
    own->Record.BBLB = "sb0701";
    info->SetJKZT(2);
    // Success with nothing written: the object holds status 2 while the stored declaration stays
    // at 1.
    EXPECT_EQ(Own().SaveDeclareInfo(info.Get()), 0);
    EXPECT_EQ(Declaration("A1").JKZT, 1);
}

TEST_F(WriteBackTest, BatchesAreInsertedOnceAndUpdatedAfterwardsWithTheirFirstAgreement) {
    com::ComPtr<ITaxPayG3XYItems> agreements;
    Own().CreateXYItems(&agreements);
    com::ComPtr<ITaxPayG3XYItem> first, second;
    agreements->AddNew(&first);
    first->SetSFXYH(u"X1");
    first->SetXZQHSZDM(u"370102");
    // Day 45444 is 2024-06-01 and the half is noon, as the stored text is checked to say further
    // down.
    first->SetGXSJ(45444.5);
    agreements->AddNew(&second);
    second->SetSFXYH(u"X2");

    auto empty = NewList();
    EXPECT_EQ(Own().UpdateJKZB(empty.Get(), first.Get()), 0);
    EXPECT_TRUE(Rows("SELECT * FROM JKZB").empty());

    auto items = NewList();
    // The amount has three decimals and is expected back as 12.35, just as 2.675 in the levy item
    // is expected as 2.68.
    auto batch = Add(items.Get(), "W1", u"002", u"SB0701", 12.345);
    com::ComPtr<ITaxPayG3ZSPMItems> zspms;
    batch->GetZSPMs(&zspms);
    com::ComPtr<ITaxPayG3ZSPMItem> levy;
    zspms->AddNew(&levy);
    levy->SetWYSBH(u"W1");
    levy->SetYBTSE(rtl::Currency::FromDouble(2.675));
    levy->SetZNJ(rtl::Currency::FromDouble(1.25));
    levy->SetZNTS(rtl::Currency::FromDouble(7));
    levy->SetJKQX(StrToDateTimeEx("2024-06-20"));
    // Each date differs from the others, including the levy item's 20 June, so values written to
    // the wrong column would be noticed.
    batch->SetJKRQ(StrToDateTimeEx("2024-06-03"));
    batch->SetJKQX(StrToDateTimeEx("2024-06-15"));
    ASSERT_EQ(Own().UpdateJKZB(items.Get(), first.Get()), 0) << OwnText();
    // Inserted: each value in its own column.
    EXPECT_EQ(Rows("SELECT substr(JKRQ, 1, 10), substr(JKQX, 1, 10) FROM JKZB"),
              (std::vector<std::vector<std::string>>{{"2024-06-03", "2024-06-15"}}));
    EXPECT_EQ(Rows("SELECT printf('%.2f', ZNJ), printf('%.2f', ZNTS), substr(JKQX, 1, 10) FROM JKMX"),
              (std::vector<std::vector<std::string>>{{"1.25", "7.00", "2024-06-20"}}));
    // The key number and the agreement both change before the second call, yet the stored row must
    // keep YW1 and X1. Only the debit code moves to 000.
    batch->SetYZPZXH(u"CHANGED");
    batch->SetKKFHDM(u"000");
    ASSERT_EQ(Own().UpdateJKZB(items.Get(), second.Get()), 0) << OwnText();
    EXPECT_EQ(Rows("SELECT YZPZXH, SFXYH, KKFHDM, printf('%.2f', SJSE) FROM JKZB"),
              (std::vector<std::vector<std::string>>{{"YW1", "X1", "000", "12.35"}}));
    // A single row is expected: updating the batch must not insert its levy item again.
    EXPECT_EQ(Rows("SELECT printf('%.2f', YBTSE) FROM JKMX"),
              (std::vector<std::vector<std::string>>{{"2.68"}}));

    // One call that updates a stored batch and inserts a new one: each row and levy line
    // holds its own batch's values.
    auto added = Add(items.Get(), "W2", u"002", u"SB0701", 3);
    added->SetKKFHMC(u"余额不足");
    com::ComPtr<ITaxPayG3ZSPMItems> addedLevies;
    added->GetZSPMs(&addedLevies);
    for (int k = 1; k <= 2; ++k) {
        com::ComPtr<ITaxPayG3ZSPMItem> line;
        addedLevies->AddNew(&line);
        line->SetWYSBH(u"W2");
        line->SetYZPZMXXH(k);
        line->SetYBTSE(rtl::Currency::FromInt(k));
    }
    batch->SetKKFHDM(u"001");
    // The second agreement is passed for both batches. It applies to W2, which is inserted now,
    // while W1 keeps X1 from its own insertion.
    ASSERT_EQ(Own().UpdateJKZB(items.Get(), second.Get()), 0) << OwnText();
    EXPECT_EQ(
        Rows("SELECT WYSBH, YZPZXH, SFXYH, KKFHDM, KKFHMC, printf('%.2f', SJSE) FROM JKZB ORDER BY WYSBH"),
        (std::vector<std::vector<std::string>>{{"W1", "YW1", "X1", "001", "", "12.35"},
                                               {"W2", "YW2", "X2", "002", "余额不足", "3.00"}}));
    EXPECT_EQ(Rows("SELECT WYSBH, YZPZMXXH, printf('%.2f', YBTSE) FROM JKMX ORDER BY WYSBH, YZPZMXXH"),
              (std::vector<std::vector<std::string>>{
                  {"W1", "0", "2.68"}, {"W2", "1", "1.00"}, {"W2", "2", "2.00"}}));

    ASSERT_EQ(Own().UpdateSFXY(agreements.Get()), 0);
    com::ComPtr<ITaxPayG3XYItems> loaded;
    ASSERT_EQ(Own().LoadXYObjects(loaded, nullptr, nullptr), 0);
    ASSERT_EQ(loaded->Count(), 2);
    com::ComPtr<ITaxPayG3XYItem> back;
    loaded->GetItem(0, &back);
    EXPECT_EQ(back->GetXZQHSZDM(), u"370102");
    EXPECT_EQ(Cell("SELECT GXSJ FROM SFXY WHERE SFXYH='X1'"), "2024-06-01 12:00:00");

    // Both batches are stored by now, so the call takes the update path and meets the fault.
    Db().FailStatementsMatching("UPDATE JKZB");
    EXPECT_EQ(Own().UpdateJKZB(items.Get(), nullptr), -1);
    EXPECT_EQ(OwnCode(), 1000002);
    EXPECT_EQ(OwnText(), "执行数据库操作失败，请联系主管税务机关。");
}

TEST_F(WriteBackTest, TheBankVoucherModeLoadsTheAgentsStoredBatchesOfPayableDeclarations) {
    Declare("W1", "SB0701");
    Declare("W2", "SB0701", 1);
    // Agent 99 has a batch with the same number W1, so a load that matched on the number alone
    // would pick up a foreign row.
    Exec("INSERT INTO JKZB (KJYWRID, WYSBH, SDYF, KKFHDM) VALUES (" + std::to_string(AgentId()) +
         ", 'W1', '2024-05', '002'), (" + std::to_string(AgentId()) +
         ", 'W2', '2024-05', '000'), (99, 'W1', "
         "'2024-05', '')");
    // The foreign item of 5 must stay out of the sum, which is 10 + 20 = 30 for the agent's own
    // W1.
    Exec("INSERT INTO JKMX (KJYWRID, WYSBH, YZPZMXXH, YBTSE) VALUES (" + std::to_string(AgentId()) +
         ", 'W1', 1, 10), (" + std::to_string(AgentId()) + ", 'W1', 2, 20), (99, 'W1', 1, 5)");
    com::ComPtr<ITaxPayG3PCQueryCondition> cond;
    Own().CreatePCQueryCondition(&cond);
    cond->SetSDYF_Q(u"2024-05");
    cond->SetSDYF_Z(u"2024-05");
    auto items = NewList();
    Own().LoadYHDObjects(cond.Get(), items.Get(), u"");
    EXPECT_EQ(items->Count(), 0) << "the agreement mode loads nothing";

    // The same condition and list are used again, so the mode alone explains the different result.
    Own().SetPayTaxModel(u"YHD");
    Own().LoadYHDObjects(cond.Get(), items.Get(), u"");
    ASSERT_EQ(items->Count(), 1) << "only the unpaid declaration, and only the agent's own row";
    EXPECT_EQ(At(items.Get(), 0)->GetKKFHDM(), u"002");
    com::ComPtr<ITaxPayG3ZSPMItems> levy;
    At(items.Get(), 0)->GetZSPMs(&levy);
    ASSERT_EQ(levy->Count(), 2) << "with its levy items";
    EXPECT_EQ(At(items.Get(), 0)->GetYBTSE(), rtl::Currency::FromDouble(30));
    // Naming the numbers brings in W2 although its declaration has status 1. W1 is already in the
    // list from the call before and is skipped, which gives two entries.
    Own().LoadYHDObjects(cond.Get(), items.Get(), u"W1,W2");
    EXPECT_EQ(items->Count(), 2) << "W1 is not loaded twice";

    cond->SetSDYF_Z(u"");
    auto none = NewList();
    Own().LoadYHDObjects(cond.Get(), none.Get(), u"");
    EXPECT_EQ(none->Count(), 0) << "an empty upper month admits only an empty month";
}

TEST_F(WriteBackTest, ABatchKeepsItsStatusWhenItsDeclarationCannotBeSaved) {
    Declare("W1", "SB0702");
    Declare("W2", "SB0702");
    auto items = NewList();
    Add(items.Get(), "W1", u"000", u"SB0702", 10);
    Add(items.Get(), "W2", u"002", u"SB0702");
    // The trailing 1 lets one save pass first: W1 is stored and the fault meets W2.
    Services().Declarations().Manager("SB0702")->FailNext("Save", {77, "申报表已锁定", 1});
    EXPECT_EQ(Own().UpadteJKZT(items.Get()), -1);
    EXPECT_EQ(OwnText(), "申报表已锁定");
    // A batch takes its new status only after its declaration is saved, so a failure part way
    // leaves the earlier batches updated and the failing one at the 4 that Add gave it.
    EXPECT_EQ(At(items.Get(), 0)->GetJKZT(), 1) << "its declaration was saved";
    EXPECT_EQ(At(items.Get(), 1)->GetJKZT(), 4) << "its declaration was not saved";
    EXPECT_EQ(Declaration("W2").JKZT, 0);
}
