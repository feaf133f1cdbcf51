// The bureau's ledger in its own SQLite file: a payment it took is remembered across a
// restart and answered from the file, a file is seeded only when new, a reset starts over,
// a damaged file is refused untouched, and lookups follow the ledger as it changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Bureau.h"
#include "BureauStore.h"
#include "TestDir.h"

using namespace bureau;
namespace fs = std::filesystem;

namespace {

// The name is the one thing that varies, so a test can tell from xm which seed a reopened ledger
// holds.
TLedger SmallLedger(const std::string& name = "张三") {
    TLedger ledger;
    ledger.investors.push_back({"DAH1", "DJXH1", "201", "370102198001011234", name, "156"});
    TAgreement a;
    a.sfxydjuuid = "U1";
    a.djxh = "DJXH1";
    a.sfxyh = "X1";
    a.skssswjgDm = "13701020000";
    a.sfxyztDm = "02";
    ledger.agreements.push_back(a);
    TLevyLine owed;
    owed.ybtskxh = "Y1";
    owed.ybtye = rtl::Currency::FromInt(100);
    owed.skssswjgDm = "13701020000";
    owed.version = "1";
    ledger.declarations.push_back({"DAH1", "S1", "", "", {owed}});
    // No declaration S9 exists here; the entry is there to show that debit plans are stored in the
    // file too.
    ledger.debitPlans["S9"] = {"failed", "账户已冻结", 2};
    return ledger;
}

TExchange Req(const std::string& code, const std::string& body) {
    TExchange e;
    e.code = code;
    e.body = body;
    return e;
}

// Pays the one line that SmallLedger owes. Declaration, line number, amount, office and version
// repeat the values set there, and only the payment number changes.
TReply Pay(TBureau& b, const std::string& yblsh) {
    return b.Exchange(
        Req("J100", R"({"yblsh":")" + yblsh +
                        R"(","nsrdah":"DAH1","jyqdDm":"13","sfxyInfoDTO":{"djxh":"DJXH1","sfxyh":"X1"},)"
                        R"("kpSkDTOs":[{"sbxh":"S1","ybtskxh":"Y1","sjje":100.00,"znj":0.00,)"
                        R"("skssswjgDm":"13701020000","version":"1"}]})"));
}

// Asks J101 how a payment went. A code at the top of the answer wins: 10042 while the debit is
// pending, 10043 for an unknown number. Without one, the code of the first data row is the
// outcome.
std::string FeedbackCode(TBureau& b, const std::string& yblsh) {
    auto answer = ParseJson(b.Exchange(Req("J101", R"({"yblsh":")" + yblsh + R"("})")).text);
    if (!answer) return "no answer";
    std::string errorCode = TextOf(*answer, "errorCode");
    if (!errorCode.empty()) return errorCode;
    return TextOf((*answer)["data"][0], "code");
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class LedgerFile : public ::testing::Test {
protected:
    std::string File() const { return (folder_ / "ledger.db").string(); }

    // Has to be declared before folder_, which is initialised from it; members are built in the
    // order they are declared.
    testdir::TestDir dir_;
    const fs::path folder_ = dir_.Path();
};

} // namespace

TEST_F(LedgerFile, PaymentIsRememberedAcrossARestart) {
    {
        // The inner block ends the first bureau and lets go of the file, so the next Open reads
        // what was stored and not what was still in memory.
        TBureau b(TLedger::Open(File(), SmallLedger()));
        ASSERT_EQ(Pay(b, "L1").result, 0);
    }
    // A new start with another seed: the file wins.
    TBureau b(TLedger::Open(File(), SmallLedger("别人")));
    EXPECT_EQ(b.Ledger().investors.at(0).xm, "张三");
    ASSERT_NE(b.Ledger().FindPayment("J100", "L1"), nullptr);
    EXPECT_EQ(FeedbackCode(b, "L1"), "SUCCESS");
    EXPECT_EQ(FeedbackCode(b, "L2"), "10043");
    // The declaration stays paid: the same payment under a new number is refused.
    EXPECT_EQ(Pay(b, "L2").result, 1);
    EXPECT_EQ(b.Ledger().debitPlans.at("S9").message, "账户已冻结");
}

TEST_F(LedgerFile, PendingAsksCountDownAcrossARestart) {
    TLedger seed = SmallLedger();
    // The 2 is the number of asks answered as pending. One is used before the restart and one
    // after it, and the third ask gets SUCCESS. This works only if the remaining count is stored
    // with the payment, because the seed given at the second start has no such plan.
    seed.defaultDebit = {"paid", "", 2};
    {
        TBureau b(TLedger::Open(File(), seed));
        ASSERT_EQ(Pay(b, "L1").result, 0);
        EXPECT_EQ(FeedbackCode(b, "L1"), "10042");
    }
    TBureau b(TLedger::Open(File(), SmallLedger()));
    EXPECT_EQ(FeedbackCode(b, "L1"), "10042");
    EXPECT_EQ(FeedbackCode(b, "L1"), "SUCCESS");
}

TEST_F(LedgerFile, ResetStartsOverFromTheSeed) {
    {
        TBureau b(TLedger::Open(File(), SmallLedger()));
        ASSERT_EQ(Pay(b, "L1").result, 0);
        // Replaces the contents of the open file as well as the memory: the reopened ledger shows
        // this name and not that of the seed passed to Open. S1 is owed again, so paying it under
        // L3 succeeds.
        b.Ledger().Reset(SmallLedger("重置"));
        EXPECT_TRUE(b.Ledger().payments.empty());
        EXPECT_EQ(FeedbackCode(b, "L1"), "10043");
    }
    TBureau b(TLedger::Open(File(), SmallLedger()));
    EXPECT_EQ(b.Ledger().investors.at(0).xm, "重置");
    EXPECT_TRUE(b.Ledger().payments.empty());
    EXPECT_EQ(Pay(b, "L3").result, 0);
}

TEST_F(LedgerFile, OneCommitPerRequestThatChangesSomething) {
    TBureau b(TLedger::Open(File(), SmallLedger()));
    TStore& store = *b.Ledger().Store();
    // Taken after opening, so that commits made while seeding do not count.
    const int64_t before = store.Commits();
    ASSERT_EQ(Pay(b, "L1").result, 0); // the payment and the declaration it settles
    // Payment and settled declaration share one commit, so a stop between them cannot leave the
    // one stored without the other.
    EXPECT_EQ(store.Commits(), before + 1);
    FeedbackCode(b, "L1"); // read only
    b.Exchange(Req("J099", R"({"nsrdah":"DAH1","sbxhs":["S1"]})"));
    EXPECT_EQ(store.Commits(), before + 1);
}

TEST_F(LedgerFile, DamagedFileIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
    };
    const std::vector<Case> cases = {
        {"not a database",
         [](const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(8192, 'x'); }},
        {"truncated",
         [](const std::string& path) {
             {
                 TBureau b(TLedger::Open(path, SmallLedger()));
                 // A comma joins the two calls into one loop body: the record is added first, then
                 // the stored copy is saved. 200 records with names of 300 characters spread the
                 // ledger over many pages, so the cut removes real content.
                 for (int i = 0; i < 200; ++i)
                     b.Ledger().investors.push_back(
                         {"D" + std::to_string(i), "J", "", "", std::string(300, 'n'), ""}),
                         b.Ledger().Save(b.Ledger().investors.back());
             }
             // The bureau above is closed before the cut. The extra 100 bytes make the file end
             // inside a page.
             fs::resize_file(path, fs::file_size(path) / 2 + 100);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied for each case, because SQLite can keep side files next to the
        // database, and those of one case must not reach the next.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        c.damage(File());
        // Read after the damage, so the comparison at the end shows that Open neither repaired nor
        // reseeded the file.
        const std::string before = Bytes(File());
        try {
            TLedger::Open(File(), SmallLedger());
            ADD_FAILURE() << "a damaged ledger was opened";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(File()), std::string::npos) << e.what();
        }
        EXPECT_EQ(Bytes(File()), before);
    }
}

TEST(LedgerLookup, FollowsTheLedgerAsItChanges) {
    TLedger ledger = SmallLedger();
    EXPECT_EQ(ledger.FindInvestor("DAH1")->xm, "张三");
    ledger.investors.push_back({"DAH2", "DJXH2", "", "", "李四", ""});
    EXPECT_EQ(ledger.FindInvestor("DAH2")->xm, "李四");
    EXPECT_EQ(ledger.FindInvestorByDjxh("DJXH2")->xm, "李四");
    // The ledger is not told of this change. The lookup must notice that the old key no longer
    // fits and find the record under the new one.
    ledger.investors[1].nsrdah = "DAH3"; // a key changed in place
    EXPECT_EQ(ledger.FindInvestor("DAH2"), nullptr);
    EXPECT_EQ(ledger.FindInvestor("DAH3")->xm, "李四");
    // Erasing moves DAH3 from position 1 to position 0, so a remembered position would now be
    // wrong.
    ledger.investors.erase(ledger.investors.begin());
    EXPECT_EQ(ledger.FindInvestor("DAH1"), nullptr);
    EXPECT_EQ(ledger.FindInvestor("DAH3")->xm, "李四");

    TPayment a, b;
    a.code = b.code = "J100";
    a.yblsh = "P1";
    a.sbxhs = {"S1", "S2"};
    b.yblsh = "P2";
    b.sbxhs = {"S2"};
    ledger.payments = {a, b};
    // A payment is found under each declaration it covers: S2 is in both, S1 only in the first.
    EXPECT_EQ(ledger.PaymentsOf("S2").size(), 2u);
    EXPECT_EQ(ledger.PaymentsOf("S1").size(), 1u);
    EXPECT_TRUE(ledger.PaymentsOf("S3").empty());
    EXPECT_EQ(ledger.FindPayment("J100", "P2")->sbxhs.size(), 1u);
    // The number alone is not enough: P2 exists under J100, but the lookup needs code and number
    // to match.
    EXPECT_EQ(ledger.FindPayment("J101", "P2"), nullptr);
    // A copy keeps its own index.
    TLedger copy = ledger;
    copy.payments.pop_back();
    EXPECT_EQ(copy.FindPayment("J100", "P2"), nullptr);
    EXPECT_NE(ledger.FindPayment("J100", "P2"), nullptr);
}
