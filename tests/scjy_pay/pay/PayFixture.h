// The payment tests' host: the shared fixture with a known identifier sequence and a third
// owed declaration in the bureau's ledger, plus the few steps every case starts from.
#pragma once

#include <string>
#include <vector>

#include "Bureau.h"
#include "HostFuncs.h"
#include "HostProgressView.h"
#include "ScjyFixture.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"

namespace paytest {

// The seed's people and declarations, as the host and the bureau know them.
inline constexpr char kZhang[] = "1001";
inline constexpr char kLi[] = "1002";
inline constexpr char kZhangDesc[] = "张三[居民身份证：370102198001011234]";
inline constexpr char kLiDesc[] = "李四[居民身份证：370103198505052345]";
inline constexpr char kZhangSbxh[] = "10013701000000500001";    // owes 1234.50
inline constexpr char kZhangSettled[] = "10013701000000400001"; // owes nothing
inline constexpr char kLiSbxh[] = "10013701000000500002";       // owes 860.00 and 1.29 late fee
inline constexpr char kLiSbxh2[] = "10013701000000500003";      // owes 100.00 (added here)
inline constexpr char kOffice[] = "13701020000";
inline constexpr char kZhangAgreement[] = "A0000000000000000000000000000001"; // office 13701020000
inline constexpr char kZhangOther[] = "A0000000000000000000000000000002";     // office 13701030000
inline constexpr char kLiAgreement[] = "A0000000000000000000000000000003";    // office 13701020000
inline constexpr char kCRLF[] = "\r\n";

inline std::string Today() {
    return rtl::FormatDateTime("yyyy-mm-dd", rtl::Date());
}

} // namespace paytest

class PayTest : public ScjyTest {
public:
    // Open to the arranging steps of case tables.
    using ScjyTest::Services;
    bureau::TBureau& Bureau() { return Services().Bureau(); }

protected:
    static constexpr uint64_t kSeed = 0x5C1;

    void SetUp() override { Start(Options()); }

    static bureau::TLedger Ledger() {
        bureau::TLedger ledger = bureau::TLedger::Seed();
        bureau::TLevyLine line;
        line.ybtskxh = "20013701000000500003";
        line.ybtye = rtl::Currency::FromInt(100);
        line.skssswjgDm = paytest::kOffice;
        line.version = "1";
        ledger.declarations.push_back({"37010319850505234502", paytest::kLiSbxh2, "", "", {line}});
        return ledger;
    }
    static host::THostServiceOptions Options() {
        host::THostServiceOptions options;
        options.ledger = Ledger();
        options.idSeed = kSeed;
        return options;
    }

    // The n-th identifier NewID hands out from the start of the test.
    static std::string Id(uint64_t n) { return rtl::U8(host::THostFuncs::DeterministicID(kSeed, n)); }

    static PayRow Row(const std::string& nsrid, const std::string& sbxh, int bblb = 1) {
        PayRow row;
        row.nsrid = nsrid;
        row.sbxh = sbxh;
        row.bblb = bblb;
        return row;
    }
    // The three owed declarations of the seed, in this order.
    static std::vector<PayRow> ThreeRows() {
        return {Row(paytest::kZhang, paytest::kZhangSbxh), Row(paytest::kLi, paytest::kLiSbxh),
                Row(paytest::kLi, paytest::kLiSbxh2, 2)};
    }
    // Inserted newest last, so that the load (newest first) lists them in the given order.
    void InsertRows(const std::vector<PayRow>& rows) {
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            InsertPayRow(*it);
    }

    com::ComPtr<ISCJYTaxPayItems> Load(std::vector<int32_t> channels = {0, 1}, bool includeSettled = false) {
        com::ComPtr<ISCJYTaxPayCondition> condition;
        Manager().CreateCondition(&condition);
        condition->SetJKLXList(channels);
        condition->SetIncludeSettled(includeSettled);
        com::ComPtr<ISCJYTaxPayItems> items;
        EXPECT_EQ(Manager().LoadTaxPayItems(items, condition.Get(), nullptr), 0) << ErrorText();
        return items;
    }
    static com::ComPtr<ISCJYTaxPayItem> At(ISCJYTaxPayItems* items, int32_t index) {
        com::ComPtr<ISCJYTaxPayItem> item;
        items->GetItem(index, &item);
        return item;
    }
    // A new list of the items at these positions.
    com::ComPtr<ISCJYTaxPayItems> Subset(ISCJYTaxPayItems* items, std::vector<int32_t> positions) {
        com::ComPtr<ISCJYTaxPayItems> subset;
        Manager().CreateTaxPayItems(&subset);
        for (int32_t i : positions)
            subset->Add(At(items, i).Get());
        return subset;
    }
    static com::ComPtr<ISCJYQSXXItem> Arrears(ISCJYTaxPayItem* item) {
        com::ComPtr<ISCJYQSXXItem> arrears;
        item->GetSCJYQSXXItem(&arrears);
        return arrears;
    }
    static com::ComPtr<ISCJYSFXYItems> Agreements(ISCJYTaxPayItem* item) {
        com::ComPtr<ISCJYSFXYItems> agreements;
        item->GetSCJYSFXYItems(&agreements);
        return agreements;
    }

    // Loaded with arrears and agreements fetched: what the view pays from. The bureau's
    // record of requests starts empty after it.
    com::ComPtr<ISCJYTaxPayItems> Ready(const std::vector<PayRow>& rows) {
        InsertRows(rows);
        com::ComPtr<ISCJYTaxPayItems> items = Load();
        EXPECT_EQ(Manager().DownLoadQSXX(items, nullptr), 0) << ErrorText();
        EXPECT_EQ(Manager().DownloadSFXY(items, nullptr), 0) << ErrorText();
        Bureau().ClearReceived();
        return items;
    }

    // Sends and fetches feedback; both must run to their normal ends.
    void PayAndFetch(ISCJYTaxPayItems* items) {
        EXPECT_EQ(Manager().PayTax_SFXY(items, nullptr), -1);
        EXPECT_EQ(ErrorCode(), 1) << ErrorText();
        EXPECT_EQ(Manager().FeedBack_SFXY(items, nullptr), 0) << ErrorText();
    }

    // JKLX, JKZT, YBLSH, SFXYDJUUID, JKFKXX, JKSJ of a declaration's row.
    std::vector<std::string> JKZB(const std::string& sbxh) {
        auto rows =
            Rows("select JKLX, JKZT, YBLSH, SFXYDJUUID, JKFKXX, JKSJ from QOR_SCJY_JKZB where SBXH = '" +
                 sbxh + "'");
        EXPECT_EQ(rows.size(), 1u) << sbxh;
        return rows.empty() ? std::vector<std::string>{} : rows[0];
    }
    int32_t Status(const std::string& sbxh) { return std::stoi(JKZB(sbxh).at(1)); }

    std::vector<std::string> Bodies(const std::string& code) {
        std::vector<std::string> bodies;
        for (const auto& exchange : Bureau().Received(code))
            bodies.push_back(exchange.body);
        return bodies;
    }
    // Agreement payments of a declaration that the bureau debited.
    int PaidAtBureau(const std::string& sbxh) {
        int paid = 0;
        for (const auto& payment : Bureau().Ledger().payments)
            for (const auto& s : payment.sbxhs)
                if (s == sbxh && payment.state == "paid") ++paid;
        return paid;
    }

    static com::ComPtr<host::THostProgressView> NewView() {
        return com::ComPtr<host::THostProgressView>(new host::THostProgressView());
    }
};
