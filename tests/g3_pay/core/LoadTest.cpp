// The loaders of the local tables through the real plug-in: the batch load with its
// condition and the status from the stored debit code, the levy items and their sums, the
// agreement loaders and the payment-mode setting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "G3Fixture.h"
#include "f_BusinessIntf_Text.h"

using namespace g3test;

namespace {

// The agreement condition a caller passes: a lower bound of the download time.
class TUpdatedSince : public TBusinessObjectOf<ITaxPayG3XYQueryCondition> {
public:
    QOR_BUSINESS_CLASS(TUpdatedSince, TBusinessObjectOf<ITaxPayG3XYQueryCondition>)
    TUpdatedSince() = default;
    explicit TUpdatedSince(rtl::TDateTime since) : since_(since) {}
    rtl::TDateTime STDCALL GetGXSJ_Q() override { return since_; }

private:
    rtl::TDateTime since_ = rtl::MinDateTime;
};

class LoadTest : public G3Test {
protected:
    // The arguments go into the SQL text as they are, so a caller must double any quote, and sjse
    // must be a numeric text. YZPZXH is the number with a Y in front; Levy builds the same value,
    // which ties its rows to the batch.
    void Batch(const std::string& wysbh, const std::string& kkfhdm, const std::string& sdyf = "2024-05",
               const std::string& sjse = "0") {
        Exec("INSERT INTO JKZB (KJYWRID, WYSBH, YZPZXH, SDYF, BBLB, KKFHDM, SJSE, JKQX) VALUES (" +
             std::to_string(AgentId()) + ", '" + wysbh + "', 'Y" + wysbh + "', '" + sdyf + "', 'SB0701', '" +
             kkfhdm + "', " + sjse + ", '2024-06-15')");
    }
    // SL is fixed at 3 and SKSSQ_Q at 2024-05-01, and the levy test below reads both back.
    void Levy(const std::string& wysbh, int number, const std::string& ybtse, const std::string& znj,
              const std::string& sjse = "0") {
        Exec("INSERT INTO JKMX (KJYWRID, YZPZXH, WYSBH, YZPZMXXH, YBTSE, ZNJ, SJSE, SL, SKSSQ_Q) VALUES (" +
             std::to_string(AgentId()) + ", 'Y" + wysbh + "', '" + wysbh + "', " + std::to_string(number) +
             ", " + ybtse + ", " + znj + ", " + sjse + ", 3, '2024-05-01')");
    }
    // Empty month texts mean no bound on that side. The list pointer starts out null and the
    // loader fills it. The check is an EXPECT because the ASSERT macros return without a value and
    // do not compile in a function that returns one.
    com::ComPtr<ITaxPayG3PCItems> Load(int32_t jkzt, const WideString& from = {}, const WideString& to = {}) {
        com::ComPtr<ITaxPayG3PCQueryCondition> cond;
        Manager().CreatePCQueryCondition(&cond);
        cond->SetJKZT(jkzt);
        cond->SetSDYF_Q(from);
        cond->SetSDYF_Z(to);
        com::ComPtr<ITaxPayG3PCItems> items;
        EXPECT_EQ(Manager().LoadObjects(cond.Get(), items, nullptr), 0) << ErrorText();
        return items;
    }
    static std::vector<std::string> Numbers(ITaxPayG3PCItems* items) {
        std::vector<std::string> numbers;
        for (int32_t i = 0; i < items->Count(); ++i)
            numbers.push_back(rtl::U8(At(items, i)->GetWYSBH()));
        return numbers;
    }
};

} // namespace

TEST_F(LoadTest, TheStoredDebitCodeGivesTheStatusAndTheConditionFilters) {
    struct Row {
        const char* wysbh;
        const char* code;
        int32_t jkzt;
    };
    // An empty code reads as status 2, the same as 001 and 002. The loop below compares by index,
    // so the load has to return the batches in this order.
    const std::vector<Row> rows = {{"W0", "000", 1}, {"W1", "001", 2}, {"W2", "002", 2},
                                   {"W3", "003", 5}, {"W4", "004", 6}, {"W5", "", 2}};
    for (const auto& r : rows)
        Batch(r.wysbh, r.code);
    auto all = Load(0);
    ASSERT_EQ(all->Count(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(At(all.Get(), i)->GetJKZT(), rows[static_cast<size_t>(i)].jkzt)
            << rows[static_cast<size_t>(i)].code;
    // Dates are day counts from 1899-12-30: 45458 is 2024-06-15.
    EXPECT_EQ(At(all.Get(), 0)->GetJKQX(), 45458) << "2024-06-15";

    struct FilterCase {
        int32_t jkzt;
        std::vector<std::string> wanted;
    };
    // Only some statuses narrow the result. 1 and 5 return their own batch, while -1 and 2 return
    // all six, even though W1, W2 and W5 are the ones that carry status 2.
    for (const auto& c :
         {FilterCase{1, {"W0"}}, FilterCase{5, {"W3"}}, FilterCase{-1, {"W0", "W1", "W2", "W3", "W4", "W5"}},
          FilterCase{2, {"W0", "W1", "W2", "W3", "W4", "W5"}}})
        EXPECT_EQ(Numbers(Load(c.jkzt).Get()), c.wanted) << c.jkzt;
}

TEST_F(LoadTest, MonthBoundsCompareTheWholeTextEvenWithAQuote) {
    Batch("W1", "", "2024-04");
    Batch("W2", "", "2024-05");
    Batch("W3", "", "2024-06");
    // The quote is doubled for the SQL literal only; the stored month is 2024-05'x. The bounds
    // further down pass that text with a single quote, and the loader has to escape it itself.
    Batch("W4", "", "2024-05''x");
    EXPECT_EQ(Numbers(Load(0, u"2024-05", u"2024-05").Get()), (std::vector<std::string>{"W2"}));
    // Months compare as text. 2024-05'x starts with 2024-05 and is longer, so it sorts after it:
    // W4 passes the lower bound here, and falls outside when 2024-05 is the upper bound.
    EXPECT_EQ(Numbers(Load(0, u"2024-05").Get()), (std::vector<std::string>{"W2", "W3", "W4"}));
    EXPECT_EQ(Numbers(Load(0, {}, u"2024-05").Get()), (std::vector<std::string>{"W1", "W2"}));
    EXPECT_EQ(Numbers(Load(0, u"2024-05'x", u"2024-05'x").Get()), (std::vector<std::string>{"W4"}));
}

TEST_F(LoadTest, LevyItemsMakeTheTaxDueAndFillThePaidAmountOfAPaidBatch) {
    // The tax due of W1 is the sum over its items of YBTSE plus ZNJ: 100 + 0 + 50 + 1.5 = 151.5.
    Batch("W1", "002");
    Levy("W1", 1, "100", "0");
    Levy("W1", 2, "50", "1.5");
    // The stored amount is 0 but code 000 marks the batch as paid, so the amount shown is the sum
    // of its items, 100 + 50.
    Batch("W2", "000", "2024-05", "0");
    Levy("W2", 1, "100", "0", "100");
    Levy("W2", 2, "50", "0", "50");
    // The stored 12.5 differs from the 100 of the item on purpose, to show which of the two is
    // used for code 003.
    Batch("W3", "003", "2024-05", "12.5");
    Levy("W3", 1, "100", "0", "100");
    auto items = Load(0);
    ASSERT_EQ(items->Count(), 3);
    EXPECT_EQ(At(items.Get(), 0)->GetYBTSE(), rtl::Currency::FromDouble(151.5));
    EXPECT_EQ(At(items.Get(), 0)->GetSJSE(), rtl::Currency());
    EXPECT_EQ(At(items.Get(), 1)->GetSJSE(), rtl::Currency::FromInt(150))
        << "a paid batch shows what its items paid";
    EXPECT_EQ(At(items.Get(), 2)->GetSJSE(), rtl::Currency::FromDouble(12.5))
        << "one awaiting feedback keeps its own";
    com::ComPtr<ITaxPayG3ZSPMItems> zspms;
    At(items.Get(), 0)->GetZSPMs(&zspms);
    ASSERT_EQ(zspms->Count(), 2);
    com::ComPtr<ITaxPayG3ZSPMItem> second;
    zspms->GetItem(1, &second);
    EXPECT_EQ(second->GetZNJ(), rtl::Currency::FromDouble(1.5));
    EXPECT_EQ(second->GetSL(), rtl::Currency::FromInt(3));
    EXPECT_EQ(second->GetSKSSQ_Q(), 45413) << "2024-05-01";
}

TEST_F(LoadTest, AQueryThatCannotRunIsReportedAndLeavesTheListAlone) {
    Batch("W1", "");
    Db().FailStatementsMatching("FROM JKZB");
    com::ComPtr<ITaxPayG3PCQueryCondition> cond;
    Manager().CreatePCQueryCondition(&cond);
    com::ComPtr<ITaxPayG3PCItems> items;
    Manager().CreatePCItems(&items);
    // One entry is put in beforehand so that a failed load which cleared or refilled the list
    // would change the count.
    com::ComPtr<ITaxPayG3PCItem> kept;
    items->AddNew(&kept);
    EXPECT_EQ(Manager().LoadObjects(cond.Get(), items, nullptr), -1);
    EXPECT_EQ(ErrorCode(), 2002007);
    EXPECT_EQ(ErrorText(), "查询数据库信息失败！");
    EXPECT_EQ(items->Count(), 1);
    // The first fault has to go before the second is set; otherwise the batch query would fail
    // again and the levy query would not be reached.
    Db().ClearFaults();
    Db().FailStatementsMatching("FROM JKMX");
    EXPECT_EQ(Manager().LoadObjects(cond.Get(), items, nullptr), -1);
    EXPECT_EQ(ErrorCode(), 2002007);
    EXPECT_EQ(items->Count(), 1) << "a failing levy-item query leaves the list too";
    // With no fault left, the next failure can only come from the null condition, which has a code
    // of its own.
    Db().ClearFaults();
    EXPECT_EQ(Manager().LoadObjects(nullptr, items, nullptr), -1) << "a nil condition fails";
    EXPECT_EQ(ErrorCode(), 1000001);
}

// Completes the QOR_BUSINESS_CLASS line in the class body. It stands outside the unnamed
// namespace, whose names can still be used here.
QOR_DEFINE_BUSINESS_CLASS(TUpdatedSince)

TEST_F(LoadTest, TheAgreementConditionKeepsThoseDownloadedSinceItsTime) {
    StoreAgreement();
    // The update has no WHERE and touches every agreement, so it must run before the LATER row is
    // inserted, or both would carry the June time.
    Exec("UPDATE SFXY SET GXSJ='2024-06-01 08:00:00'");
    Exec("INSERT INTO SFXY (KJYWRID, SFXYH, GXSJ) VALUES (" + std::to_string(AgentId()) +
         ", 'LATER', '2024-07-01 08:00:00')");
    struct Case {
        const char* since;
        std::vector<std::string> sfxyh;
    };
    // The stored times are 1 June and 1 July: a bound of 15 June keeps one, 1 May keeps both, and
    // 1 August gives an empty list with a successful result.
    for (const Case& c :
         {Case{"2024-06-15", {"LATER"}}, Case{"2024-05-01", {kSfxyh, "LATER"}}, Case{"2024-08-01", {}}}) {
        SCOPED_TRACE(c.since);
        com::ComPtr<ITaxPayG3XYQueryCondition> cond(new TUpdatedSince(StrToDateTimeEx(c.since)));
        com::ComPtr<ITaxPayG3XYItems> items;
        ASSERT_EQ(Manager().LoadXYObjects(items, cond.Get(), nullptr), 0) << ErrorText();
        std::vector<std::string> found;
        for (int32_t i = 0; i < items->Count(); ++i) {
            com::ComPtr<ITaxPayG3XYItem> a;
            items->GetItem(i, &a);
            found.push_back(rtl::U8(a->GetSFXYH()));
        }
        EXPECT_EQ(found, c.sfxyh);
    }
}

TEST_F(LoadTest, AgreementsOfAnAgentByItsIdentifierText) {
    StoreAgreement();
    Exec("UPDATE SFXY SET XZQHSZDM='370102', GXSJ='2024-06-01 08:30:15'");
    com::ComPtr<ITaxPayG3XYItems> items;
    ASSERT_EQ(Manager().LoadXYObjectsEx(rtl::W(std::to_string(AgentId())), items, nullptr, nullptr), 0);
    ASSERT_EQ(items->Count(), 1);
    com::ComPtr<ITaxPayG3XYItem> agreement;
    items->GetItem(0, &agreement);
    EXPECT_EQ(agreement->GetXZQHSZDM(), u"370102");
    EXPECT_TRUE(agreement->GetSFYX());
    // The time of day is a fraction of a day: 08:30:15 is 30615 seconds, divided by 86400. The
    // tolerance of 1e-6 days is under a tenth of a second, so a lost second would fail.
    EXPECT_NEAR(agreement->GetGXSJ(), 45444 + (8 * 3600 + 30 * 60 + 15) / 86400.0, 1e-6);

    com::ComPtr<IErrorInfo> error;
    Manager().GetErrorInfo(&error);
    // A recognisable error is set first, to tell a call that returns without touching it from one
    // that reports its own.
    error->SetError(42, u"earlier");
    EXPECT_EQ(Manager().LoadXYObjectsEx(u"", items, nullptr, nullptr), -1);
    EXPECT_EQ(ErrorCode(), 42) << "an empty identifier leaves the error as it was";
    EXPECT_EQ(items->Count(), 1);
    // Text that is not a number does replace the error, unlike the empty identifier above.
    EXPECT_EQ(Manager().LoadXYObjectsEx(u"1a", items, nullptr, nullptr), -1);
    EXPECT_EQ(ErrorCode(), 1000001);
    // A well-formed identifier without agreements is a success, and it empties the list that the
    // empty identifier had left at one entry.
    EXPECT_EQ(Manager().LoadXYObjectsEx(u"2", items, nullptr, nullptr), 0);
    EXPECT_EQ(items->Count(), 0);
}

TEST_F(LoadTest, ThePaymentModeIsKeptPerTaxpayerAndOnlyItsTwoValues) {
    WideString model;
    Manager().GetPayTaxModel(model);
    EXPECT_EQ(model, u"SFXY");
    struct ModeCase {
        const char16_t* set;
        const char16_t* stored;
    };
    const WideString section = Services().Agent().GetNSRSBH();
    // YHD comes before each rejected value, so a setter that merely ignored bad input would leave
    // YHD behind and fail. Lower case and empty text must both be stored as SFXY.
    for (const auto& c : {ModeCase{u"YHD", u"YHD"}, ModeCase{u"yhd", u"SFXY"}, ModeCase{u"YHD", u"YHD"},
                          ModeCase{u"", u"SFXY"}}) {
        Manager().SetPayTaxModel(c.set);
        Manager().GetPayTaxModel(model);
        EXPECT_EQ(model, c.stored) << rtl::U8(c.set);
        WideString raw;
        // Reads the setting directly, with "-" as the default, so a value that the getter only
        // makes up on reading would be noticed.
        Services().Settings().ReadString(section, u"PayTaxModel", u"-", raw);
        EXPECT_EQ(raw, c.stored);
    }
}

TEST_F(LoadTest, VoucherSlotsWithoutVouchersAnswerMinusOneWithoutAMessage) {
    const std::vector<std::function<int32_t()>> slots = {
        [&] { return Manager().PrintYHJKPZ(nullptr, nullptr); },
        [&] { return Manager().ExportYHJKPZ(nullptr, u"x.xls", nullptr); },
        [&] { return Manager().CancelYHJKPZ(nullptr, nullptr); },
        [&] { return Manager().PrintYHJKPZ_Cloud(nullptr, nullptr, nullptr); },
        [&] { return Manager().CancelYHJKPZ_Cloud(nullptr, nullptr); },
        [&] { return Manager().ExportYHJKPZ_Cloud(nullptr, nullptr, u"x.xls", nullptr); },
    };
    com::ComPtr<ITaxPayYHDJKPZItems> empty;
    Manager().CreateYHDJKPZItems(&empty);
    for (size_t i = 0; i < slots.size(); ++i) {
        com::ComPtr<IErrorInfo> info;
        Manager().GetErrorInfo(&info);
        // The old message is set again before each slot, because every call has to clear it on its
        // own.
        info->SetError(1, u"stale");
        EXPECT_EQ(slots[i](), -1) << i;
        EXPECT_EQ(ErrorText(), "") << i;
    }
    // The plus sign turns each lambda into a plain function pointer. That gives the three one
    // common type, which the braced list needs. An empty list must be refused like a null one.
    for (auto* call :
         {+[](ITaxPayG3Manager&m, ITaxPayYHDJKPZItems*v) { return m.PrintYHJKPZ(v, nullptr); },
          +[](ITaxPayG3Manager&m, ITaxPayYHDJKPZItems*v) { return m.ExportYHJKPZ(v, u"x", nullptr); },
          +[](ITaxPayG3Manager&m, ITaxPayYHDJKPZItems*v) { return m.CancelYHJKPZ(v, nullptr); }})
        EXPECT_EQ(call(Manager(), empty.Get()), -1);
    EXPECT_EQ(Manager().CompareYkjseWithHisDeclareInfo(), 0);
}
