// LoadTaxPayItems of the real plug-in over a fresh database: which rows the condition
// loads and in what order, what each channel list attaches, and failures of the selects.
#include <gtest/gtest.h>

#include <algorithm>

#include "ScjyFixture.h"

namespace {

class ScjyLoad : public ScjyTest {
protected:
    // The defaults narrow nothing but the status: no period, report type 0 for any type, and an
    // empty channel list for any channel. Tests name just the fields they change.
    struct Cond {
        const char16_t* skssqq = u"";
        const char16_t* skssqz = u"";
        int bblb = 0;
        std::vector<int32_t> channels = {};
        bool includeSettled = false;
    };

    // Runs one load and checks its result code. The list is returned even when the code is wrong
    // or the load was meant to fail, so a caller has to allow for nil.
    com::ComPtr<ISCJYTaxPayItems> Load(const Cond& c, int32_t expectResult = 0) {
        com::ComPtr<ISCJYTaxPayCondition> condition;
        Manager().CreateCondition(&condition);
        condition->SetSKSSQQ(c.skssqq);
        condition->SetSKSSQZ(c.skssqz);
        condition->SetBBLB(c.bblb);
        condition->SetJKLXList(c.channels);
        condition->SetIncludeSettled(c.includeSettled);
        com::ComPtr<ISCJYTaxPayItems> items;
        // An ASSERT macro can't be used here, because it returns without a value from a function
        // that must return one.
        EXPECT_EQ(Manager().LoadTaxPayItems(items, condition.Get(), nullptr), expectResult);
        return items;
    }
    // A nil list gives no keys, so a load that produced nothing fails in the comparison and not
    // with a crash.
    static std::vector<std::string> Keys(ISCJYTaxPayItems* items) {
        std::vector<std::string> keys;
        for (int32_t i = 0; items && i < items->Count(); ++i) {
            com::ComPtr<ISCJYTaxPayItem> item;
            items->GetItem(i, &item);
            keys.push_back(rtl::U8(item->GetSBXH()));
        }
        return keys;
    }
    // Answers nil when the key isn't in the list. Tests that call straight through the result rely
    // on having inserted that row.
    static com::ComPtr<ISCJYTaxPayItem> Find(ISCJYTaxPayItems* items, const char16_t* sbxh) {
        com::ComPtr<ISCJYTaxPayItem> item;
        items->FindBySBXH(sbxh, &item);
        return item;
    }
    // The other columns are derived from the arguments, so a mixed-up column shows in the value:
    // "U2" gives "H-U2" as SFXYH and "6222U2" as JKZH. The texts go into the statement as they are
    // and must not contain quotes.
    void InsertAgreement(int agent, const std::string& nsrid, const std::string& uuid,
                         const std::string& office) {
        Exec(
            "insert into QOR_SCJY_SFXY (KJYWRID, NSRID, SFXYDJUUID, DJXH, SKSSSWJGDM, SFXYH, JKZH) values (" +
            std::to_string(agent) + ", '" + nsrid + "', '" + uuid + "', 'DJ" + nsrid + "', '" + office +
            "', 'H-" + uuid + "', '6222" + uuid + "')");
    }
    // Leaves a code and a text behind before a load, so a test can see which of the two the
    // failure replaces.
    void SetErrorFirst() {
        com::ComPtr<IErrorInfo> info;
        Manager().GetErrorInfo(&info);
        info->SetError(7, u"earlier");
    }
    // The whole message has to match, including the method name in brackets at its front.
    bool Logged(const std::string& text) {
        auto errors = Host().Debugger().Messages("ErrorW");
        return std::find(errors.begin(), errors.end(), text) != errors.end();
    }
};

TEST_F(ScjyLoad, TheConditionFiltersAndNewestRowsComeFirst) {
    // The statuses run through 0 to 6 once each. S3, S5 and S7 have 1, 3 and 4, which count as
    // settled; the rows with 0, 2, 5 and 6 are the unsettled ones.
    struct Row {
        const char* sbxh;
        const char* nsrid;
        const char* q;
        const char* z;
        int bblb, jklx, jkzt;
    } rows[] = {
        {"S1", "1001", "2024-01-01", "2024-03-31", 1, 0, 0},
        {"S2", "1001", "2024-04-01", "2024-06-30", 1, 1, 5},
        {"S3", "1002", "2024-01-01", "2024-03-31", 2, 3, 1},
        {"S4", "1002", "2023-10-01", "2023-12-31", 1, 2, 2},
        {"S5", "1001", "2024-07-01", "2024-09-30", 2, 0, 3},
        {"S6", "1002", "2024-04-01", "2024-06-30", 1, 1, 6},
        {"S7", "1001", "2024-10-01", "2024-12-31", 1, 0, 4},
    };
    // The order of insertion matters, because the loads below return the rows in reverse of it. It
    // isn't the order of the periods: S4 is from 2023 and still comes before S3, S2 and S1.
    for (const auto& r : rows) {
        PayRow row;
        row.sbxh = r.sbxh, row.nsrid = r.nsrid, row.skssqq = r.q, row.skssqz = r.z;
        row.bblb = r.bblb, row.jklx = r.jklx, row.jkzt = r.jkzt;
        InsertPayRow(row);
    }
    // Another agent's row is never loaded.
    Exec("insert into QOR_SCJY_JKZB (KJYWRID, NSRID, SBXH) values (2, '1001', 'S8')");

    using V = std::vector<std::string>;
    // One call per case: g++ 12 at -O3 misreads the destruction of an array of conditions
    // that hold vectors and warns of uninitialised ones.
    auto expect = [&](const char* what, const Cond& cond, const V& want) {
        // The temporary list lives until the end of the whole expression, so the raw pointer stays
        // valid while Keys reads it.
        EXPECT_EQ(Keys(Load(cond).Get()), want) << what;
    };
    expect("default: unsettled only", {}, V{"S6", "S4", "S2", "S1"});
    expect("every status", {.includeSettled = true}, V{"S7", "S6", "S5", "S4", "S3", "S2", "S1"});
    // One bound alone is ignored. S4 ended in 2023 and S1 began in January, yet both stay. The
    // next case shows the same for the end date.
    expect("only the start set: no period filter", {.skssqq = u"2024-04-01"}, V{"S6", "S4", "S2", "S1"});
    expect("only the end set: no period filter", {.skssqz = u"2023-12-31"}, V{"S6", "S4", "S2", "S1"});
    // S4 drops out because of its period. S3 lies within the bounds but is settled, so it is
    // missing as well.
    expect("both bounds", {.skssqq = u"2024-01-01", .skssqz = u"2024-06-30"}, V{"S6", "S2", "S1"});
    // Both rows of type 2 are settled, so without includeSettled this case would return nothing.
    expect("report type", {.bblb = 2, .includeSettled = true}, V{"S5", "S3"});
    // S5 and S7 are on channel 0 too, but their status keeps them out.
    expect("channels 0 and 1", {.channels = {0, 1}}, V{"S6", "S2", "S1"});
    expect("card network only", {.channels = {2}}, V{"S4"});
    // S1 fails on the period alone, while S3 and S4 fail on both period and channel. S5 shows that
    // report type 0 lets type 2 through.
    expect("all together",
           {.skssqq = u"2024-04-01", .skssqz = u"2024-12-31", .channels = {0, 1}, .includeSettled = true},
           V{"S7", "S6", "S5", "S2"});
    // If the quote ended the text in the statement, the "or" would let rows through. Taken as
    // plain text, the start date is later than all of them and nothing is returned.
    expect("a quote in the condition stays text",
           {.skssqq = u"9999' or '1'='1", .skssqz = u"2099-12-31", .includeSettled = true}, V{});
}

TEST_F(ScjyLoad, TheChannelListChoosesTheAttachments) {
    auto row = [&](const char* sbxh, const char* nsrid, const char* z, int jklx, const char* uuid,
                   const char* voucher = "") {
        PayRow r;
        r.sbxh = sbxh, r.nsrid = nsrid, r.skssqz = z, r.skssqq = std::string(z).substr(0, 4) + "-01-01";
        r.jklx = jklx, r.sfxydjuuid = uuid, r.yhddzsphm = voucher;
        InsertPayRow(r);
    };
    row("S1", "1001", "2024-03-31", 1, "U1");
    row("S2", "1001", "2024-06-30", 1, "u2"); // the investor's latest period names U2
    row("S3", "1002", "2024-03-31", 3, "", "D1");
    row("S4", "1002", "2024-06-30", 2, "");
    row("S5", "1002", "2024-09-30", 0, "");
    InsertAgreement(AgentId(), "1001", "U1", "A");
    InsertAgreement(AgentId(), "1001", "U2", "B");
    InsertAgreement(AgentId() + 1, "1001", "U9", "A");
    Exec("insert into QOR_SCJY_YHDJKPZXX (KJYWRID, YHDDZSPHM, YBTSE, ZNJ) values (1, 'D1', 100.5, 1.25)");
    Exec("insert into QOR_SCJY_QSXX (KJYWRID, SBXH, YBTSKXH, SKSSSWJGDM, VERSION, ZNJ, YBTYE) values "
         "(1, 'S4', 'K4', 'A', 'v3', 0.5, 88.88), (1, 'S5', 'K5', 'A', 'v1', 0, 9)");

    struct Want {
        const char16_t* sbxh;
        int agreements;
        const char16_t* chosen;
        int64_t ybtye, znj; // in 1/10000
        const char16_t* ybtskxh;
    };
    struct Case {
        const char* what;
        std::vector<int32_t> channels = {};
        std::vector<Want> want;
    } cases[] = {
        {"no channel list: nothing attached",
         {},
         {{u"S1", 0, u"U1", 0, 0, u""}, {u"S3", 0, u"", 0, 0, u""}, {u"S4", 0, u"", 0, 0, u""}}},
        {"agreements with the last used one",
         {0, 1},
         {{u"S1", 2, u"U2", 0, 0, u""}, {u"S2", 2, u"U2", 0, 0, u""}, {u"S5", 0, u"", 0, 0, u""}}},
        {"voucher amounts", {0, 3}, {{u"S3", 0, u"", 1005000, 12500, u""}, {u"S5", 0, u"", 0, 0, u""}}},
        {"stored arrears of unpaid card-network items",
         {0, 2},
         {{u"S4", 0, u"", 888800, 5000, u"K4"}, {u"S5", 0, u"", 0, 0, u""}}},
    };
    for (const auto& c : cases) {
        auto items = Load({.channels = c.channels});
        for (const auto& w : c.want) {
            auto item = Find(items.Get(), w.sbxh);
            ASSERT_TRUE(item) << c.what << " " << rtl::U8(w.sbxh);
            com::ComPtr<ISCJYSFXYItems> agreements;
            item->GetSCJYSFXYItems(&agreements);
            com::ComPtr<ISCJYQSXXItem> arrears;
            item->GetSCJYQSXXItem(&arrears);
            std::string where = std::string(c.what) + " " + rtl::U8(w.sbxh);
            EXPECT_EQ(agreements->Count(), w.agreements) << where;
            EXPECT_EQ(item->GetSFXYDJUUID(), w.chosen) << where;
            EXPECT_EQ(arrears->GetYBTYE().Raw(), w.ybtye) << where;
            EXPECT_EQ(arrears->GetZNJ().Raw(), w.znj) << where;
            EXPECT_EQ(arrears->GetYBTSKXH(), w.ybtskxh) << where;
            EXPECT_EQ(arrears->GetFetchState(), 0) << where;
        }
    }

    // An arrears record comes with every text of its row.
    com::ComPtr<ISCJYQSXXItem> arrears;
    Find(Load({.channels = {0, 2}}).Get(), u"S4")->GetSCJYQSXXItem(&arrears);
    EXPECT_EQ(arrears->GetSBXH(), u"S4");
    EXPECT_EQ(arrears->GetYBTSKXH(), u"K4");
    EXPECT_EQ(arrears->GetSKSSSWJGDM(), u"A");
    EXPECT_EQ(arrears->GetVERSION(), u"v3");

    // The agreements come with every column of their row.
    auto items = Load({.channels = {0, 1}});
    com::ComPtr<ISCJYSFXYItems> agreements;
    Find(items.Get(), u"S1")->GetSCJYSFXYItems(&agreements);
    com::ComPtr<ISCJYSFXYItem> second;
    agreements->GetItem(1, &second);
    EXPECT_EQ(second->GetNSRID(), u"1001");
    EXPECT_EQ(second->GetSFXYDJUUID(), u"U2");
    EXPECT_EQ(second->GetDJXH(), u"DJ1001");
    EXPECT_EQ(second->GetSKSSSWJGDM(), u"B");
    EXPECT_EQ(second->GetSFXYH(), u"H-U2");
    EXPECT_EQ(second->GetJKZH(), u"6222U2");
}

TEST_F(ScjyLoad, AStaleLastUsedAgreementKeepsTheItemsOwnChoice) {
    // The later period names an agreement that the investor doesn't have. It must not be handed to
    // S1, which keeps "U1", and S2 isn't changed to the existing one either.
    PayRow early, late;
    early.sbxh = "S1", early.jklx = 1, early.sfxydjuuid = "U1";
    late.sbxh = "S2", late.skssqq = "2024-04-01", late.skssqz = "2024-06-30", late.jklx = 1,
    late.sfxydjuuid = "GONE";
    InsertPayRow(early);
    InsertPayRow(late);
    InsertAgreement(AgentId(), "1001", "U1", "A");
    auto items = Load({.channels = {1}});
    EXPECT_EQ(Find(items.Get(), u"S1")->GetSFXYDJUUID(), u"U1");
    EXPECT_EQ(Find(items.Get(), u"S2")->GetSFXYDJUUID(), u"GONE");
}

TEST_F(ScjyLoad, TheInvestorRecordIsAttachedWhenTheHostHasOne) {
    PayRow a, b;
    a.sbxh = "S1";
    b.sbxh = "S2", b.nsrid = "1002";
    InsertPayRow(a);
    InsertPayRow(b);
    // The record has to be removed before the load, which is when records are attached.
    Services().HDXX().Remove("1002");
    auto items = Load({});
    com::ComPtr<IHDXXTZZItem> record;
    Find(items.Get(), u"S1")->GetTZZItem(&record);
    ASSERT_TRUE(record);
    EXPECT_EQ(rtl::U8(record->GetXM()), "张三");
    auto without = Find(items.Get(), u"S2");
    // record still holds the one of S1, so the nil shows that an item without a record doesn't
    // leave the earlier value in place.
    without->GetTZZItem(&record);
    EXPECT_FALSE(record);
    EXPECT_EQ(rtl::U8(without->GetXM()), "李四") << "the taxpayer manager's name";
}

TEST_F(ScjyLoad, EachItemGetsTheInvestorRecordOfItsOwnPeriod) {
    Services().HDXX().Clear();
    // Two records of one investor for two quarters. The start date is part of the name, so the
    // name read from an item tells which record it got.
    for (const char* q : {"2024-01-01", "2024-04-01"}) {
        host::TAssessedRecord record;
        record.NSRID = "1001";
        record.SKSSQQ = q;
        // One side is made a std::string so that the texts are compared; two plain char pointers
        // would be compared by address.
        record.SKSSQZ = q == std::string("2024-01-01") ? "2024-03-31" : "2024-06-30";
        record.XM = std::string("张三") + q;
        Services().HDXX().Add(record);
    }
    PayRow first, second, third;
    first.sbxh = "S1";
    second.sbxh = "S2", second.skssqq = "2024-04-01", second.skssqz = "2024-06-30";
    // The same quarter as S1 but report type 2. It still gets the first quarter's record, so the
    // report type plays no part in the choice.
    third.sbxh = "S3", third.bblb = 2;
    for (const PayRow& row : {first, second, third})
        InsertPayRow(row);
    auto items = Load({});
    EXPECT_EQ(rtl::U8(Find(items.Get(), u"S1")->GetXM()), "张三2024-01-01");
    EXPECT_EQ(rtl::U8(Find(items.Get(), u"S2")->GetXM()), "张三2024-04-01");
    EXPECT_EQ(rtl::U8(Find(items.Get(), u"S3")->GetXM()), "张三2024-01-01");
}

TEST_F(ScjyLoad, TheListIsMadeWhenNilAndEmptiedWhenGiven) {
    InsertPayRow({});
    com::ComPtr<ISCJYTaxPayItems> items;
    // Both the list and the condition are nil here: the load makes the list itself and applies no
    // filter.
    ASSERT_EQ(Manager().LoadTaxPayItems(items, nullptr, nullptr), 0) << "no condition: every row";
    ASSERT_TRUE(items);
    EXPECT_EQ(Keys(items.Get()), std::vector<std::string>{"S1"});
    com::ComPtr<ISCJYTaxPayItem> stray;
    // This item exists in the list but not in the table. If the second load added to the list
    // instead of emptying it, the keys would show "STRAY" and a second "S1".
    items->AddNew(&stray);
    stray->SetSBXH(u"STRAY");
    // Kept to compare addresses: the load has to refill the caller's list and not swap it for a
    // new one.
    ISCJYTaxPayItems* same = items.Get();
    com::ComPtr<ISCJYTaxPayCondition> condition;
    Manager().CreateCondition(&condition);
    ASSERT_EQ(Manager().LoadTaxPayItems(items, condition.Get(), nullptr), 0);
    EXPECT_EQ(items.Get(), same);
    EXPECT_EQ(Keys(items.Get()), std::vector<std::string>{"S1"});
}

TEST_F(ScjyLoad, AFailedSelectOfTheTableFailsTheLoadWithTheDatabaseText) {
    InsertPayRow({});
    SetErrorFirst();
    // Set after the insert, so that the first statement to run under the fault is the load's own
    // select.
    Db().FailNthStatement(1, "disk I/O error");
    Load({}, -1);
    // The database text replaces "earlier" while the code 7 stays. The stored text is the bare
    // database message; the method name is added in the log.
    EXPECT_EQ(ErrorCode(), 7) << "the code is left as it was";
    EXPECT_EQ(ErrorText(), "disk I/O error");
    EXPECT_TRUE(Logged("[TSCJYTaxPayManager.LoadTaxPayItems]disk I/O error"));
}

// A stored integer that is no number never reads as 0 (a status 'x' as "not paid" would make a
// paid declaration payable): its row is left out with a line naming it, the others load.
TEST_F(ScjyLoad, ARowWithAnUnreadableIntegerIsLeftOutAlone) {
    struct Case {
        const char* column;
        const char* value;
        std::string reason;
    } cases[] = {
        {"DYCS", "'x'", "DYCS: 'x' is not a valid integer value"},
        {"JKZT", "'paid'", "JKZT: 'paid' is not a valid integer value"},
        {"BBLB", "3000000000", "BBLB: 3000000000 is not within the range of an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        Exec("delete from QOR_SCJY_JKZB");
        Host().Debugger().Clear();
        PayRow bad, good;
        bad.sbxh = "S1";
        good.sbxh = "S2", good.skssqq = "2024-04-01", good.skssqz = "2024-06-30";
        InsertPayRow(bad);
        InsertPayRow(good);
        Exec(std::string("update QOR_SCJY_JKZB set ") + c.column + " = " + c.value + " where SBXH = 'S1'");
        SetErrorFirst();
        auto items = Load({.includeSettled = true});
        EXPECT_EQ(Keys(items.Get()), std::vector<std::string>{"S2"});
        const std::string line =
            "[TSCJYTaxPayManager.LoadTaxPayItems]NSRID:1001 SKSSQQ:2024-01-01 SKSSQZ:2024-03-31 SBXH:S1 " +
            c.reason;
        EXPECT_TRUE(Logged(line)) << line;
        EXPECT_EQ(ErrorText(), line + "\r\n");
        EXPECT_EQ(ErrorCode(), 7) << "the code is left as it was";
    }
}

// Each kind of attachment is read in one query for all the agent's rows; a row whose amount
// cannot be read fails only the item that needs that row.
TEST_F(ScjyLoad, AnUnreadableAmountFailsOnlyTheItemOfItsRow) {
    PayRow g1, bad, d1, d2;
    g1.sbxh = "G1", g1.jklx = 2;
    bad.sbxh = "BAD", bad.skssqq = "2024-04-01", bad.jklx = 2;
    d1.sbxh = "V1", d1.skssqq = "2024-05-01", d1.jklx = 3, d1.yhddzsphm = "D1";
    d2.sbxh = "V2", d2.skssqq = "2024-06-01", d2.jklx = 3, d2.yhddzsphm = "D2";
    for (const PayRow& r : {g1, bad, d1, d2})
        InsertPayRow(r);
    Exec("insert into QOR_SCJY_QSXX (KJYWRID, SBXH, YBTSKXH, ZNJ, YBTYE) values (1, 'G1', 'K1', 0, 12.5), "
         "(1, 'BAD', 'K2', 0, 'twelve'), (1, 'NOTLOADED', 'K3', 'x', 1)");
    Exec("insert into QOR_SCJY_YHDJKPZXX (KJYWRID, YHDDZSPHM, YBTSE, ZNJ) values (1, 'D1', 7, 0.5), "
         "(1, 'D2', 'seven', 0)");
    struct Case {
        std::vector<int32_t> channels;
        const char16_t* good;
        const char16_t* failing;
        int64_t ybtye; // of the good item, in 1/10000
        std::string logged;
    } cases[] = {
        {{2}, u"G1", u"BAD", 125000, "[TSCJYTaxPayManager._LoadQSXX]YBTYE: 'twelve' is not a valid amount"},
        {{3}, u"V1", u"V2", 70000, "[_LoadYHDJKXX]YBTSE: 'seven' is not a valid amount"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        Host().Debugger().Clear();
        auto items = Load({.channels = c.channels});
        auto good = Find(items.Get(), c.good), failing = Find(items.Get(), c.failing);
        ASSERT_TRUE(good);
        ASSERT_TRUE(failing);
        com::ComPtr<ISCJYQSXXItem> arrears;
        good->GetSCJYQSXXItem(&arrears);
        EXPECT_EQ(arrears->GetYBTYE().Raw(), c.ybtye);
        if (c.channels[0] == 2) {
            EXPECT_EQ(arrears->GetSBXH(), u"G1");
        }
        failing->GetSCJYQSXXItem(&arrears);
        EXPECT_EQ(arrears->GetYBTYE().Raw(), 0);
        EXPECT_EQ(arrears->GetSBXH(), u"") << "nothing of an unreadable row";
        EXPECT_EQ(Host().Debugger().Messages("ErrorW"), std::vector<std::string>{c.logged});
    }
}

// Each item gets agreements of its own: a change through one item's list is not another's.
TEST_F(ScjyLoad, ItemsOfOneInvestorDoNotShareAgreements) {
    PayRow a, b;
    a.sbxh = "S1", a.jklx = 1;
    b.sbxh = "S2", b.skssqq = "2024-04-01", b.skssqz = "2024-06-30", b.jklx = 1;
    InsertPayRow(a);
    InsertPayRow(b);
    InsertAgreement(AgentId(), "1001", "U1", "A");
    auto items = Load({.channels = {1}});
    auto first = [&](const char16_t* sbxh) {
        com::ComPtr<ISCJYSFXYItems> agreements;
        Find(items.Get(), sbxh)->GetSCJYSFXYItems(&agreements);
        com::ComPtr<ISCJYSFXYItem> agreement;
        agreements->GetItem(0, &agreement);
        return agreement;
    };
    // Each item has agreements of its own, made from the same texts read.
    first(u"S1")->SetJKZH(u"changed");
    EXPECT_EQ(first(u"S1")->GetJKZH(), u"changed");
    EXPECT_EQ(first(u"S2")->GetJKZH(), u"6222U1");
    first(u"S2")->SetSFXYH(u"other");
    EXPECT_EQ(first(u"S1")->GetSFXYH(), u"H-U1");
    EXPECT_EQ(first(u"S1")->GetSFXYDJUUID(), u"U1") << "a copy has every text";
    EXPECT_EQ(first(u"S1")->GetDJXH(), u"DJ1001");
    EXPECT_EQ(first(u"S1")->GetSKSSSWJGDM(), u"A");
    EXPECT_NE(first(u"S1").Get(), first(u"S2").Get());
}

TEST_F(ScjyLoad, AFailingNestedLoaderNeverStopsTheLoad) {
    PayRow a, b;
    // Both items are on channel 1, so the load needs the agreements as well as the last used one,
    // and each of the two faults below hits a statement that really runs.
    a.sbxh = "S1", a.jklx = 1, a.sfxydjuuid = "U1";
    b.sbxh = "S2", b.nsrid = "1002", b.skssqz = "2024-06-30", b.jklx = 1;
    InsertPayRow(a);
    InsertPayRow(b);
    InsertAgreement(AgentId(), "1001", "U1", "A");
    struct Case {
        const char* pattern;
        std::string logged;
    } cases[] = {
        {"from QOR_SCJY_SFXY", "[TSCJYTaxPayManager._LoadSFXYItems]injected"},
        {"select max(SKSSQZ)", "[TSCJYTaxPayManager._LoadLastUsedSFXY]injected"},
    };
    for (const auto& c : cases) {
        // The log and the faults of the round before are cleared, so neither an old message nor an
        // old fault can decide this round.
        Host().Debugger().Clear();
        Db().ClearFaults();
        Db().FailStatementsMatching(c.pattern, "injected");
        auto items = Load({.channels = {1}});
        // Load has already checked for result 0. Both items are there in the usual order, and the
        // failure shows in the error text and the log alone.
        EXPECT_EQ(Keys(items.Get()), (std::vector<std::string>{"S2", "S1"})) << c.pattern;
        EXPECT_EQ(ErrorText(), "injected") << c.pattern;
        EXPECT_TRUE(Logged(c.logged)) << c.pattern;
    }
    Db().ClearFaults();
}

TEST_F(ScjyLoad, EachItemGetsItsOwnInvestorsRowsAndTheStatementsDoNotGrowWithTheItems) {
    // Counts the statements of one load as the difference before and after it. The list is
    // returned too, so the same load can be inspected.
    auto statementsOfALoad = [&] {
        int64_t before = Db().StatementCount();
        auto items = Load({.channels = {0, 1, 2, 3}});
        return std::make_pair(Db().StatementCount() - before, items);
    };
    auto row = [&](const std::string& sbxh, const char* nsrid, int jklx, const char* voucher = "") {
        PayRow r;
        // The digit in the key becomes the month: "S2" starts on 2024-02-01. Keys therefore need a
        // single digit from 1 to 9 in second place, which is why the loop further down stops
        // before 10.
        r.sbxh = sbxh, r.nsrid = nsrid, r.skssqq = "2024-0" + sbxh.substr(1, 1) + "-01";
        r.jklx = jklx, r.yhddzsphm = voucher;
        InsertPayRow(r);
    };
    row("S1", "1001", 1);
    row("S2", "1002", 3, "D1");
    row("S3", "1002", 2);
    // The investor of S1 stands between the two agreements of 1002. Agreements given out by
    // position and not by investor would end up on the wrong item.
    InsertAgreement(AgentId(), "1002", "V1", "A");
    InsertAgreement(AgentId(), "1001", "U1", "A");
    InsertAgreement(AgentId(), "1002", "V2", "B");
    // Two rows of one voucher: the first one counts, as the select of one voucher gives it first.
    Exec("insert into QOR_SCJY_YHDJKPZXX (KJYWRID, YHDDZSPHM, YBTSE, ZNJ) values (1, 'D1', 7, 0.5), "
         "(1, 'D1', 8, 0), (1, 'D2', 9, 0)");
    Exec("insert into QOR_SCJY_QSXX (KJYWRID, SBXH, YBTSKXH, ZNJ, YBTYE) values (1, 'S3', 'K3', 0, 3)");
    // The measurement with three items, one on each of the channels 1, 2 and 3, so every kind of
    // attachment is already being read. It is the yardstick for the larger load at the end.
    auto [few, items] = statementsOfALoad();

    auto uuids = [&](const char16_t* sbxh) {
        com::ComPtr<ISCJYSFXYItems> agreements;
        Find(items.Get(), sbxh)->GetSCJYSFXYItems(&agreements);
        std::vector<std::string> out;
        for (int32_t i = 0; i < agreements->Count(); ++i) {
            com::ComPtr<ISCJYSFXYItem> a;
            agreements->GetItem(i, &a);
            out.push_back(rtl::U8(a->GetSFXYDJUUID()));
        }
        return out;
    };
    EXPECT_EQ(uuids(u"S1"), std::vector<std::string>{"U1"});
    EXPECT_EQ(uuids(u"S2"), (std::vector<std::string>{"V1", "V2"})) << "in the order they were stored";
    EXPECT_EQ(uuids(u"S3"), (std::vector<std::string>{"V1", "V2"}));
    // S2 and S3 belong to the same investor and have equal agreements. The lists must still be
    // separate objects, or a change made to one item would show in the other.
    com::ComPtr<ISCJYSFXYItems> s2, s3;
    Find(items.Get(), u"S2")->GetSCJYSFXYItems(&s2);
    Find(items.Get(), u"S3")->GetSCJYSFXYItems(&s3);
    EXPECT_NE(s2.Get(), s3.Get()) << "every item has agreements of its own";
    com::ComPtr<ISCJYQSXXItem> voucher, arrears;
    Find(items.Get(), u"S2")->GetSCJYQSXXItem(&voucher);
    Find(items.Get(), u"S3")->GetSCJYQSXXItem(&arrears);
    // The first row of voucher D1 has 7 and 0.5, which is 70000 and 5000 in 1/10000. Taking the
    // second row would give 80000 and 0.
    EXPECT_EQ(voucher->GetYBTYE().Raw(), 70000);
    EXPECT_EQ(voucher->GetZNJ().Raw(), 5000);
    EXPECT_EQ(arrears->GetYBTSKXH(), u"K3");
    EXPECT_EQ(arrears->GetYBTYE().Raw(), 30000);

    // Six rounds of two rows bring the total from 3 to 15. The channel 1 + i % 3 runs through 2,
    // 3, 1 and so on, and 1003 is an investor not seen before, so growth per item, per investor or
    // per channel would show in the count.
    for (int i = 4; i < 10; ++i) {
        row("S" + std::to_string(i), i % 2 ? "1001" : "1002", 1 + i % 3, "D2");
        row("T" + std::to_string(i), "1003", 2);
    }
    auto [more, bigger] = statementsOfALoad();
    EXPECT_EQ(bigger->Count(), 15);
    EXPECT_EQ(more, few) << "each kind of attachment is read once per load";
}

TEST_F(ScjyLoad, AFailedReadOfVouchersOrArrearsIsReportedForEveryItemThatNeededIt) {
    PayRow a, b;
    a.sbxh = "S1", a.jklx = 3, a.yhddzsphm = "D1";
    b.sbxh = "S2", b.skssqq = "2024-04-01", b.jklx = 2;
    InsertPayRow(a);
    InsertPayRow(b);
    struct Case {
        const char* pattern;
        std::vector<int32_t> channels;
        std::string logged;
    } cases[] = {
        {"from QOR_SCJY_YHDJKPZXX", {3}, "[TSCJYTaxPayManager._LoadYHDJKXX]injected"},
        {"from QOR_SCJY_QSXX", {2}, "[TSCJYTaxPayManager._LoadQSXX]injected"},
    };
    for (const auto& c : cases) {
        Host().Debugger().Clear();
        Db().ClearFaults();
        Db().FailStatementsMatching(c.pattern, "injected");
        // One channel per case picks one of the two rows, so the size of 1 below means that the
        // item survived the failed read.
        auto items = Load({.channels = c.channels});
        EXPECT_EQ(Keys(items.Get()).size(), 1u) << c.pattern;
        EXPECT_EQ(ErrorText(), "injected") << c.pattern;
        EXPECT_TRUE(Logged(c.logged)) << c.pattern;
    }
    // Two items that need the agreements: the failure is logged for each of them.
    Db().ClearFaults();
    Host().Debugger().Clear();
    // Both rows move to channel 1, so two items need the same agreements in one load.
    Exec("update QOR_SCJY_JKZB set JKLX = 1");
    Db().FailStatementsMatching("from QOR_SCJY_SFXY", "injected");
    auto items = Load({.channels = {1}});
    auto errors = Host().Debugger().Messages("ErrorW");
    // The log must have one line for each of the two items, not one for the load as a whole.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "[TSCJYTaxPayManager._LoadSFXYItems]injected"), 2);
    com::ComPtr<ISCJYSFXYItems> agreements;
    Find(items.Get(), u"S1")->GetSCJYSFXYItems(&agreements);
    ASSERT_TRUE(agreements) << "an empty list, as before a failed select";
    EXPECT_EQ(agreements->Count(), 0);
    Db().ClearFaults();
}

} // namespace
