// The vouchers of the current month's payable declarations from the stored rows, and the
// payment state of a cloud declaration by J147 written back to the declaration.
#include <gtest/gtest.h>

#include "RestFixture.h"

using namespace g3test;

namespace {

// Shared steps for the voucher tests. The period set on the global access decides which
// declarations are loaded, so a test sets it before Load; CloudVoucher does both itself.
class G3VoucherTest : public G3RestTest {
protected:
    // A failed load is reported by EXPECT only, so the list still comes back and the caller's own
    // checks run on whatever it holds.
    com::ComPtr<ITaxPayYHDJKPZItems> Load() {
        com::ComPtr<ITaxPayYHDJKPZItems> vouchers;
        Manager().CreateYHDJKPZItems(&vouchers);
        auto cond = Condition();
        EXPECT_EQ(Manager().LoadTaxPayYHDJKPZObject(cond.Get(), vouchers, nullptr), 0) << ErrorText();
        return vouchers;
    }
    // Switches the period to June 2024 and takes the voucher at index 0, so the period stays at
    // June after the call.
    com::ComPtr<ITaxPayYHDJKPZItem> CloudVoucher() {
        Host().GlobalAccess().PeriodInfo().SetCurrentSDYF(u"2024-06");
        auto vouchers = Load();
        com::ComPtr<ITaxPayYHDJKPZItem> voucher;
        vouchers->GetItem(0, &voucher);
        return voucher;
    }
};

TEST_F(G3VoucherTest, TheLatestStoredVoucherOfEachPayableDeclarationOfTheMonth) {
    Host().GlobalAccess().PeriodInfo().SetCurrentSDYF(u"2024-05");
    // Two rows for the same declaration: T1 of 1 June and T2 of 2 June. DYCS and DYSJ rise
    // together, and the second voucher below must show T2. The print dates lie in June while the
    // period is May, so they do not have to fall in the period.
    for (int dycs : {1, 2})
        Exec("INSERT INTO YHDJKPZXXB (KJYWRID, WYSBH, YHDZSPHM, DYCS, DYSJ, SJJE, KHYHMC, FKRZH, FKRMC) "
             "VALUES (" +
             std::to_string(AgentId()) + ", '" + kSB0702.wysbh + "', 'T" + std::to_string(dycs) + "', " +
             std::to_string(dycs) + ", '2024-06-0" + std::to_string(dycs) +
             " 10:00:00', 200, '建行', '6217', '某企业')");
    Exec("UPDATE SBZB SET JKZT=1 WHERE WYSBH='" + std::string(kSB0703.wysbh) + "'");
    auto vouchers = Load();
    ASSERT_EQ(vouchers->Count(), 3) << "three payable declarations of May";
    com::ComPtr<ITaxPayYHDJKPZItem> first, second;
    vouchers->GetItem(0, &first);
    vouchers->GetItem(1, &second);
    // This declaration has no stored row, so its voucher carries the defaults: count 0, the
    // minimum date and no bank account object.
    EXPECT_EQ(first->GetDYCS(), 0);
    EXPECT_EQ(first->GetDYSJ(), rtl::MinDateTime);
    com::ComPtr<ITaxPayG3YHXXItem> none;
    first->GetYHXX(&none);
    EXPECT_FALSE(none);
    EXPECT_EQ(second->GetYHDZSPHM(), u"T2");
    EXPECT_EQ(second->GetDYCS(), 2);
    EXPECT_EQ(second->GetSJJE(), rtl::Currency::FromInt(200));
    com::ComPtr<ITaxPayG3YHXXItem> account;
    second->GetYHXX(&account);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->GetFKRMC(), u"某企业");
}

TEST_F(G3VoucherTest, TheBureausSettlementStateBecomesThePaymentState) {
    struct Case {
        const char* name;
        std::function<void(bureau::Json&)> edit;
        int32_t result;
        int jkzt;
    };
    // Builds an edit that sets the balance and replaces the detail list with one entry per code.
    // The capture is by value because the returned lambda outlives this call and its codes vector.
    auto data = [](const char* ybtye, std::vector<const char*> codes) {
        return [=](bureau::Json& j) {
            j["data"]["ybtye"] = ybtye;
            j["data"]["spList"] = bureau::Json::array();
            for (const char* c : codes)
                j["data"]["spList"].push_back({{"jsztDm", c}});
        };
    };
    // The sign of ybtye decides first: below zero gives 3 and zero gives 1, even with an A2 entry.
    // With 5.00 owed the codes matter: A2 beside another code gives 6, while A2 alone or A1 beside
    // another gives 0. An answer without usable data returns -1.
    const std::vector<Case> cases = {
        {"negative", data("-1.00", {}), 0, 3},
        {"zero", data("0", {"A2"}), 0, 1},
        {"owed, A2 and another", data("5.00", {"A2", "A9"}), 0, 6},
        {"owed, A1 and another", data("5.00", {"A1", "A9"}), 0, 0},
        {"owed, A2 only", data("5.00", {"A2"}), 0, 0},
        {"data null", [](bureau::Json& j) { j["data"] = nullptr; }, -1, 7},
        {"data the text null", [](bureau::Json& j) { j["data"] = "null"; }, -1, 7},
        {"no ybtye", [](bureau::Json& j) { j["data"].erase("ybtye"); }, -1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("UPDATE SBZB SET JKZT=0 WHERE WYSBH='" + std::string(kCloudWysbh) + "'");
        auto voucher = CloudVoucher();
        ASSERT_TRUE(voucher);
        // 7 is a marker that none of the successful cases yields. Reading it back after a -1 shows
        // that the declaration was left untouched, and reading 0 shows that 0 was really written.
        // It is set after the voucher is loaded under state 0.
        Exec("UPDATE SBZB SET JKZT=7 WHERE WYSBH='" + std::string(kCloudWysbh) + "'");
        Bureau().Script("J147", bureau::script::Edit(c.edit));
        EXPECT_EQ(Manager().GetTaxPaymentResult(voucher.Get(), nullptr), c.result);
        EXPECT_EQ(Declaration(kCloudWysbh).JKZT, c.jkzt);
        if (c.result == -1) {
            EXPECT_EQ(ErrorText(), "没有返回明细状态。");
        }
    }
    // The ledger's own answer: the cloud declaration still owes its line.
    Exec("UPDATE SBZB SET JKZT=0 WHERE WYSBH='" + std::string(kCloudWysbh) + "'");
    // No script is set for this call, so the test relies on the last case's edit not carrying
    // over.
    auto voucher = CloudVoucher();
    EXPECT_EQ(Manager().GetTaxPaymentResult(voucher.Get(), nullptr), 0) << ErrorText();
    EXPECT_EQ(Declaration(kCloudWysbh).JKZT, 0);
    EXPECT_EQ(Manager().GetTaxPaymentResult(nullptr, nullptr), -1);
}

} // namespace
