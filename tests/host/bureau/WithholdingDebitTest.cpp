// 6044 at the bureau: a levy voucher is debited once, line by line as the balance covers it; a
// second debit of it is refused and the account is debited once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bureau.h"
#include "xml/Document.h"
#include "zip/Archive.h"

using namespace bureau;

namespace {

// These three name a taxpayer, an agreement and an account of the seed ledger, and the tests
// depend on their belonging together there.
constexpr char kDjxh[] = "10113701000000000001";
constexpr char kSfxyh[] = "3701020000000004";
constexpr char kAccount[] = "1602000000000000004";

TExchange Debit(const std::vector<std::string>& yzpzxhs) {
    std::string rows;
    // One grid row per voucher, so a request can ask for several at once. The blanks between the
    // elements are part of the text and must not disturb the reading.
    for (const auto& y : yzpzxhs)
        rows += "<yzpzxhGridlb>  <yzpzxh>" + y + "</yzpzxh></yzpzxhGridlb>";
    const std::string kkqq = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><kkqq>  <djxh>") + kDjxh +
                             "</djxh>  <yzpzxhGrid>    " + rows + "  </yzpzxhGrid>  <sfxyh>" + kSfxyh +
                             "</sfxyh>  <zgswjgDm>13701020000</zgswjgDm>  <lrrDm>99999999999</lrrDm></kkqq>";
    TExchange e;
    e.channel = EChannel::File;
    e.code = "6044";
    e.packages = {{"CompressedFile_1.zip", qorzip::Pack({{"kkqq.xml", kkqq}})}};
    return e;
}

// "yzpzxh kkfhDm sjse" of every voucher element of the answer's feedback file.
std::vector<std::string> Vouchers(const TReply& reply) {
    std::vector<qorzip::TEntry> entries;
    std::string error;
    EXPECT_TRUE(qorzip::Unpack(reply.package, entries, error)) << error;
    std::vector<std::string> out;
    for (const auto& e : entries) {
        // The head file is no feedback and is skipped; the vouchers of the other entries are
        // gathered in the order of the archive.
        if (e.name == "SB_HEAD.xml") continue;
        xml::Document doc = xml::Document::Parse(e.bytes);
        for (const xml::Node& v : doc.Root().Child("yzxxGrid").Children())
            out.push_back(v.Child("yzpzxh").Text() + " " + v.Child("kkfhDm").Text() + " " +
                          v.Child("sjse").Text());
    }
    return out;
}

} // namespace

TEST(WithholdingDebit, AVoucherIsDebitedOnceAndASecondDebitIsRefused) {
    TBureau b(TLedger::Seed());
    // Set by the test so that the sums can be followed: 1000 less 100.00 and 51.50 leaves 848.5.
    b.Ledger().SetBalance(kAccount, rtl::Currency::FromDouble(1000));
    const std::string y = "Y370102202405000001"; // two lines: 100.00 and 51.50

    const TReply first = b.Exchange(Debit({y}));
    ASSERT_EQ(first.result, 0) << first.error.text;
    EXPECT_EQ(Vouchers(first), (std::vector<std::string>{y + " 000 100.00", y + " 000 51.50"}));
    // Two lines were debited, yet one payment is kept for the voucher, holding the sum and the
    // number of each line.
    ASSERT_EQ(b.Ledger().payments.size(), 1u);
    EXPECT_EQ(b.Ledger().payments[0].amount, rtl::Currency::FromDouble(151.5));
    EXPECT_EQ(b.Ledger().payments[0].sbxhs,
              (std::vector<std::string>{"W370102202405000001/1", "W370102202405000001/2"}));
    EXPECT_EQ(b.Ledger().FindBalance(kAccount)->balance, rtl::Currency::FromDouble(848.5));
    EXPECT_EQ(b.Ledger().FindDeclarationByYzpzxh(kDjxh, y)->Owed(), rtl::Currency());

    const TReply second = b.Exchange(Debit({y}));
    // The request as a whole still succeeds. The refusal is in the voucher row, with code 002 and
    // the amount 0.00, so a caller that reads only the result would miss it.
    ASSERT_EQ(second.result, 0) << second.error.text;
    EXPECT_EQ(Vouchers(second), (std::vector<std::string>{y + " 002 0.00"}));
    EXPECT_EQ(b.Ledger().payments.size(), 1u) << "debited once";
    EXPECT_EQ(b.Ledger().FindBalance(kAccount)->balance, rtl::Currency::FromDouble(848.5));
}

TEST(WithholdingDebit, TheBalanceDecidesEachLineAndAnUncoveredLineStaysOwed) {
    TBureau b(TLedger::Seed());
    // Enough for the first line only: 120 less 100.00 leaves 20, which covers neither 51.50 nor
    // the 200.00 of the second voucher. A line is debited whole or not at all, so the 20 stay in
    // the account.
    b.Ledger().SetBalance(kAccount, rtl::Currency::FromDouble(120));
    const std::string y = "Y370102202405000001";
    const TReply reply = b.Exchange(Debit({y, "Y370102202405000002"}));
    ASSERT_EQ(reply.result, 0) << reply.error.text;
    EXPECT_EQ(Vouchers(reply), (std::vector<std::string>{y + " 000 100.00", y + " 002 51.50",
                                                         "Y370102202405000002 002 200.00"}));
    EXPECT_EQ(b.Ledger().FindBalance(kAccount)->balance, rtl::Currency::FromDouble(20));
    // Only the paid line is settled. The other keeps its 51.50 owed, although both belong to the
    // same voucher.
    EXPECT_EQ(b.Ledger().FindDeclarationByYzpzxh(kDjxh, y)->Owed(), rtl::Currency::FromDouble(51.5));
}
