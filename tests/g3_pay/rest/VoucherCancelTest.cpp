// Voiding file-exchange vouchers (J015): a voucher of several numbers counts as voided, and its
// stored rows of this agent go, only when every one of its numbers was voided.
#include <gtest/gtest.h>

#include "RestFixture.h"

using namespace g3test;

namespace {

// Runs CancelYHJKPZ on vouchers that are put straight into the host's table and the bureau's
// ledger, without printing them first. StoredVoucher plants one voucher of two numbers and loads
// it back through the manager. The tests then compare the request sent, the ledger, the stored
// rows and the declaration. The result is 0 when all vouchers given were voided, 1 when some were,
// and -1 when none was.
class G3VoucherCancelTest : public G3RestTest {
protected:
    // The stored voucher "N1,N2" of the SB0702 declaration, under this agent and another one,
    // and its numbers in the ledger; answers the loaded voucher list holding it alone.
    com::ComPtr<ITaxPayYHDJKPZItems> StoredVoucher() {
        // The second row differs only in its agent, which shows whether the delete is limited to
        // the current one.
        for (int agent : {AgentId(), AgentId() + 1})
            Exec("INSERT INTO YHDJKPZXXB (KJYWRID, WYSBH, YHDZSPHM, DYCS, DYSJ, SJJE) VALUES (" +
                 std::to_string(agent) + ", '" + kSB0702.wysbh +
                 "', 'N1,N2', 1, '2024-06-01 10:00:00', 200)");
        // N2 is pushed last, so the tests reach it as vouchers.back().
        for (const char* n : {"N1", "N2"}) {
            bureau::TVoucher v;
            v.dzsphm = n;
            v.owner = kAgentDjxh;
            Bureau().Ledger().vouchers.push_back(v);
        }
        Host().GlobalAccess().PeriodInfo().SetCurrentSDYF(u"2024-05");
        com::ComPtr<ITaxPayYHDJKPZItems> loaded, list;
        Manager().CreateYHDJKPZItems(&loaded);
        Manager().CreateYHDJKPZItems(&list);
        auto cond = Condition();
        EXPECT_EQ(Manager().LoadTaxPayYHDJKPZObject(cond.Get(), loaded, nullptr), 0) << ErrorText();
        // Loading can bring in vouchers of other declarations too. Copying just the wanted one
        // keeps them out of the cancel call, so that its result and its single request belong to
        // "N1,N2".
        for (int32_t i = 0; i < loaded->Count(); ++i) {
            com::ComPtr<ITaxPayYHDJKPZItem> v;
            loaded->GetItem(i, &v);
            if (v->GetYHDZSPHM() != u"N1,N2") continue;
            com::ComPtr<ITaxPayYHDJKPZItem> copy;
            list->AddNew(&copy);
            com::ComPtr<IQOR_DeclareInfo> info;
            v->GetDeclareInfo(&info);
            // The copy needs its declaration as well as its numbers, since a cancel also has to
            // find the declaration.
            copy->SetDeclareInfo(info.Get());
            copy->SetYHDZSPHM(v->GetYHDZSPHM());
        }
        EXPECT_EQ(list->Count(), 1);
        return list;
    }
    std::string Rows(int agent) {
        return Cell("SELECT count(*) FROM YHDJKPZXXB WHERE YHDZSPHM='N1,N2' AND KJYWRID=" +
                    std::to_string(agent));
    }
};

TEST_F(G3VoucherCancelTest, AllNumbersVoidedDeletesOnlyThisAgentsRows) {
    auto list = StoredVoucher();
    ASSERT_EQ(Manager().CancelYHJKPZ(list.Get(), nullptr), 0) << ErrorText();
    auto sent = Bureau().Received("J015");
    ASSERT_EQ(sent.size(), 1u);
    const json::Value body = Body(sent[0]);
    // One voucher gives one request with two grid entries: "N1,N2" is split at the comma, and N2
    // is the entry at index 1.
    ASSERT_EQ(body["pzzfxxGrid"].Count(), 2u);
    EXPECT_EQ(body["pzzfxxGrid"].Items()[1]["dzsphm"].AsText(), "N2");
    EXPECT_FALSE(body["pzzfxxGrid"].Items()[0]["swjg"].AsText().empty());
    EXPECT_TRUE(Bureau().Ledger().vouchers.back().voided);
    EXPECT_EQ(Rows(AgentId()), "0");
    EXPECT_EQ(Rows(AgentId() + 1), "1") << "another agent's rows stay";
    EXPECT_EQ(Declaration(kSB0702.wysbh).DZSPHM, "");
    // A null list is refused with -1.
    EXPECT_EQ(Manager().CancelYHJKPZ(nullptr, nullptr), -1);
}

// The agent's row must stay when the bureau refuses one number, and also when its answer can't be
// read or lacks the data.
TEST_F(G3VoucherCancelTest, ANumberNotVoidedKeepsTheVoucher) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string text; // empty: only the code and result are checked
    };
    const std::vector<Case> cases = {
        {"one number paid", [&] { Bureau().Ledger().vouchers.back().paid = true; }, "已缴款"},
        {"answer without data",
         [&] { Bureau().Script("J015", bureau::script::Edit([](bureau::Json& j) { j.erase("data"); })); },
         "没有返回作废结果"},
        {"not JSON", [&] { Bureau().Script("J015", bureau::script::Raw("<html>")); }, "没有返回作废结果"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case keeps its row on purpose. Without clearing, the second case would find two
        // rows for the agent where "1" is expected.
        Exec("DELETE FROM YHDJKPZXXB");
        Bureau().Ledger().vouchers.clear();
        auto list = StoredVoucher();
        // Runs after StoredVoucher because the first case marks vouchers.back(), which doesn't
        // exist until the ledger is filled again.
        c.arrange();
        EXPECT_EQ(Manager().CancelYHJKPZ(list.Get(), nullptr), -1);
        EXPECT_EQ(ErrorCode(), 1);
        // Searched as a part of the message, because the full text may also name the report and
        // the number.
        EXPECT_NE(ErrorText().find(c.text), std::string::npos) << ErrorText();
        EXPECT_EQ(Rows(AgentId()), "1");
    }
}

} // namespace

// Two declarations with one voucher each, VSB0702 unpaid and VSB0703 paid, go into one call, so
// one is voided and the other refused.
TEST_F(G3VoucherCancelTest, OneOfTwoVouchersVoidedIsPartlyDoneAndNamesTheOther) {
    Host().GlobalAccess().PeriodInfo().SetCurrentSDYF(u"2024-05");
    for (const auto* d : {&kSB0702, &kSB0703}) {
        const std::string number = std::string("V") + d->bblb;
        Exec("INSERT INTO YHDJKPZXXB (KJYWRID, WYSBH, YHDZSPHM, DYCS, DYSJ, SJJE) VALUES (" +
             std::to_string(AgentId()) + ", '" + d->wysbh + "', '" + number +
             "', 1, '2024-06-01 10:00:00', 1)");
        bureau::TVoucher v;
        v.dzsphm = number;
        v.owner = kAgentDjxh;
        // Compares addresses, which works because the loop runs over pointers to the two constants
        // themselves.
        v.paid = d == &kSB0703;
        Bureau().Ledger().vouchers.push_back(v);
    }
    com::ComPtr<ITaxPayYHDJKPZItems> vouchers;
    Manager().CreateYHDJKPZItems(&vouchers);
    auto cond = Condition();
    ASSERT_EQ(Manager().LoadTaxPayYHDJKPZObject(cond.Get(), vouchers, nullptr), 0) << ErrorText();
    // 1 means partly done: the refused voucher doesn't undo the one that was voided.
    ASSERT_EQ(Manager().CancelYHJKPZ(vouchers.Get(), nullptr), 1) << ErrorText();
    WideString title;
    GetDeclareTableTitle(u"SB0703", title);
    EXPECT_EQ(ErrorCode(), 1);
    // Each failure starts with "\n\r" and the report's title. With one refusal the text is a
    // single such entry, and the voided voucher isn't mentioned.
    EXPECT_EQ(ErrorText(), "\n\r" + rtl::U8(title) + "作废失败：电子税票号码[VSB0703]已缴款，不可作废");
    // group_concat would list both numbers if the voided voucher's row were still there.
    EXPECT_EQ(Cell("SELECT group_concat(YHDZSPHM) FROM YHDJKPZXXB"), "VSB0703");
    EXPECT_EQ(Declaration(kSB0702.wysbh).DZSPHM, "");
}

TEST_F(G3VoucherCancelTest, OneNumberAnsweredTwiceDoesNotVoidAVoucherOfTwo) {
    auto list = StoredVoucher();
    Bureau().Script("J015", bureau::script::Edit([](bureau::Json& j) {
        bureau::Json first = j["data"][0];
        j["data"] = bureau::Json::array({first, first});
    }));
    EXPECT_EQ(Manager().CancelYHJKPZ(list.Get(), nullptr), -1);
    EXPECT_EQ(Rows(AgentId()), "1");
}

TEST_F(G3VoucherCancelTest, AVoidWhoseLocalDeleteFailsIsToldWithTheDeletesError) {
    auto list = StoredVoucher();
    Exec("CREATE TRIGGER KeepVouchers BEFORE DELETE ON YHDJKPZXXB BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_EQ(Manager().CancelYHJKPZ(list.Get(), nullptr), 1);
    EXPECT_EQ(ErrorCode(), 1000002);
    EXPECT_EQ(ErrorText(), "执行数据库操作失败，请联系主管税务机关。");
    EXPECT_TRUE(Bureau().Ledger().vouchers.back().voided);
    EXPECT_EQ(Rows(AgentId()), "1");
}
