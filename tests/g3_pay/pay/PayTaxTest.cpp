// PayTax over business code 6044, end to end: the real plug-in claims and stores the batches,
// writes back the declarations, packs kkqq.xml, and the simulated bureau debits the agent's
// account as its balance allows and answers with SB_HEAD.xml and the debit feedback.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Bureau.h"
#include "G3Fixture.h"
#include "HostExportInfo.h"
#include "HostXlsx.h"
#include "TestDir.h"
#include "rtl/DateUtils.h"
#include "zip/Archive.h"

using namespace g3test;

namespace {

// Doubles single quotes so that the text can stand inside an SQL literal: 00'2 becomes 00''2. The
// surrounding quotes are left to the caller.
std::string Quoted(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out;
}

// Holds the agreement that the payments are made with. Tests that loop over cases call TearDown
// and SetUp themselves to give each case a fresh host and bureau, so whatever a case creates from
// the plug-in has to be released within the loop body.
class PayTaxTest : public G3Test {
protected:
    // The base class comes first, because storing and fetching the agreement goes through the
    // services and the plug-in that it starts.
    void SetUp() override {
        G3Test::SetUp();
        StoreAgreement();
        agreement_ = Agreement();
        ASSERT_TRUE(agreement_);
    }
    // The order matters: a pointer released after the base class has taken the plug-in down would
    // call into code that is gone.
    void TearDown() override {
        agreement_ = nullptr;
        G3Test::TearDown();
    }
    // The results the tests meet are 0 when the batches sent were debited, 2 when only part was
    // debited or an answer is unclear, 1 when no usable answer came and the batches wait, and -1
    // otherwise. A -1 does not prove that nothing was sent: a faulty answer file gives it too,
    // with the batch left at "003".
    int32_t Pay(com::ComPtr<ITaxPayG3PCItems>& items) {
        return Manager().PayTax(agreement_.Get(), items, nullptr);
    }
    // The declaration feedback of every month, which gives waiting debits their verdict.
    int32_t FeedBackAll() {
        com::ComPtr<ITaxPayG3PCQueryCondition> cond;
        Manager().CreatePCQueryCondition(&cond);
        // Only the upper month is set, far beyond any batch of these tests, so the period keeps no
        // waiting batch out of the feedback.
        cond->SetSDYF_Z(u"9999-12");
        return Manager().FeedBack(cond.Get(), nullptr);
    }
    // The column goes into the statement as it stands, so it may also be an expression. Amounts
    // are read as printf('%.2f', SJSE), which gives 151.50 where the bare number would print as
    // 151.5.
    std::string Stored(const char* wysbh, const char* column) {
        return Cell(std::string("SELECT ") + column + " FROM JKZB WHERE WYSBH='" + wysbh + "'");
    }
    // A missing declaration is reported but does not end the test; the caller then compares
    // against a default record.
    host::TDeclareRecord Declaration(const char* wysbh) {
        auto found = Services().Declarations().Find(wysbh);
        EXPECT_TRUE(found) << wysbh;
        return found.value_or(host::TDeclareRecord{});
    }

    // Must be null before the plug-in stops. TearDown sees to that, and a test that calls Stop
    // itself has to do it by hand.
    com::ComPtr<ITaxPayG3XYItem> agreement_;
};

// One payment and what it leaves behind. The lists codes, jkzt and sjse run parallel to batches
// and are read with the same index, so they need the same length.
struct DebitCase {
    const char* name;
    std::optional<const char*> balance; // none: the account pays whatever is asked
    std::vector<TSeedDeclaration> batches;
    int32_t result;
    std::vector<const char*> codes; // KKFHDM of each batch, stored and in memory
    std::vector<int32_t> jkzt;      // of each declaration after the write-back
    std::vector<const char*> sjse;  // stored SJSE of each batch
    const char* message;            // the manager's text for the user
};

} // namespace

// Follows each outcome to the places it has to reach: the result, the user's text, the stored row,
// the batch in memory and the declaration.
TEST_F(PayTaxTest, DebitOutcomesReachBatchesDeclarationsAndTheUser) {
    // SB0701 owes 151.50 in two levy lines, 100.00 and 51.50. A balance of 120 pays the first and
    // leaves 20.00, too little for the second, so the batch ends as "001" with 100.00 stored and
    // its declaration at 0. In the last case 151.50 covers SB0701 exactly and leaves nothing for
    // the 200.00 of SB0702, which gives "000" and "002" in one payment and the result 2.
    const std::vector<DebitCase> cases = {
        {"all debited",
         std::nullopt,
         {kSB0701},
         0,
         {"000"},
         {1},
         {"151.50"},
         "[2024年05月][综合所得预扣预缴表]缴款成功，扣款金额[151.50]！\r\n"},
        {"mixed within a batch",
         "120",
         {kSB0701},
         2,
         {"001"},
         {0},
         {"100.00"},
         "[2024年05月][综合所得预扣预缴表]部分扣款成功，已缴金额[100.00],"
         "若您的银行账户余额不足，请尽快充值后重新缴纳剩"
         "余税款。\r\n"},
        {"none debited",
         "0",
         {kSB0702},
         -1,
         {"002"},
         {2},
         {"0.00"},
         "[2024年05月][分类所得代扣代缴表]缴款失败，失败原因[账户余额不足]！\r\n"},
        {"two batches, the second not covered",
         "151.50",
         {kSB0701, kSB0702},
         2,
         {"000", "002"},
         {1, 2},
         {"151.50", "0.00"},
         "[2024年05月][综合所得预扣预缴表]缴款成功，扣款金额[151.50]！\r\n[2024年05月][分类所得代扣代缴表]"
         "缴款失败，"
         "失败原因[账户余额不足]！\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown(); // releases the agreement before its plug-in is unloaded
        SetUp();
        if (c.balance) SetBalance(*c.balance);
        // Declared inside the loop, so that the list is released before the next round takes down
        // the plug-in it came from.
        com::ComPtr<ITaxPayG3PCItems> items;
        Manager().CreatePCItems(&items);
        for (const auto& d : c.batches)
            AddBatch(items.Get(), d);

        EXPECT_EQ(Pay(items), c.result) << ErrorText();
        EXPECT_EQ(ErrorText(), c.message);
        // The code is checked both in memory and in the table, since a caller goes on working with
        // the list it passed in while a later load sees only the row.
        for (size_t i = 0; i < c.batches.size(); ++i) {
            const char* wysbh = c.batches[i].wysbh;
            EXPECT_EQ(rtl::U8(At(items.Get(), static_cast<int32_t>(i))->GetKKFHDM()), c.codes[i]);
            EXPECT_EQ(Stored(wysbh, "KKFHDM"), c.codes[i]);
            EXPECT_EQ(Stored(wysbh, "printf('%.2f', SJSE)"), c.sjse[i]);
            // The row also records which agreement the debit was requested under.
            EXPECT_EQ(Stored(wysbh, "SFXYH"), kSfxyh);
            EXPECT_EQ(Declaration(wysbh).JKZT, c.jkzt[i]);
            EXPECT_EQ(At(items.Get(), static_cast<int32_t>(i))->GetJKZT(), c.jkzt[i]);
        }
    }
}

// Three batches make one request with one package and one file in it, and the vouchers keep the
// order of the list.
TEST_F(PayTaxTest, TheRequestHoldsKkqqXmlForEveryBatchInOrder) {
    auto items = NewBatches({kSB0701, kSB0702, kSB0703});
    ASSERT_EQ(Pay(items), 0) << ErrorText();

    auto received = Bureau().Received("6044");
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(received[0].packages.size(), 1u);
    // With a start position of 0, rfind can match only at the beginning, so this tests the prefix.
    // What stands between the prefix and the ending is left open.
    EXPECT_EQ(received[0].packages[0].name.rfind("CompressedFile_", 0), 0u);
    EXPECT_EQ(received[0].packages[0].name.substr(received[0].packages[0].name.size() - 4), ".zip");
    std::vector<qorzip::TEntry> entries;
    std::string error;
    ASSERT_TRUE(qorzip::Unpack(received[0].packages[0].archive, entries, error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "kkqq.xml");
    // Compared byte for byte, the blanks between the elements included, so a change of layout
    // alone fails here even if the XML means the same.
    EXPECT_EQ(entries[0].bytes,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kkqq>  <djxh>10113701000000000001</djxh>  "
              "<yzpzxhGrid>    "
              "<yzpzxhGridlb>  <yzpzxh>Y370102202405000001</yzpzxh></yzpzxhGridlb>"
              "<yzpzxhGridlb>  <yzpzxh>Y370102202405000002</yzpzxh></yzpzxhGridlb>"
              "<yzpzxhGridlb>  <yzpzxh>Y370102202405000003</yzpzxh></yzpzxhGridlb>  </yzpzxhGrid>  "
              "<sfxyh>3701020000000004</sfxyh>  <zgswjgDm>13701020000</zgswjgDm>  "
              "<lrrDm>99999999999</lrrDm></kkqq>");
}

// Separates two kinds of failed send. With -1 the request never left and the claim is undone; with
// the other codes it may have been carried out, so the batch has to stay claimed until the
// bureau's verdict.
TEST_F(PayTaxTest, FailingSendsCopyTheLastErrorAndOnlyARequestThatNeverLeftIsPutBack) {
    for (int32_t code : {-1, 8001, 9001, 9002, 9999}) {
        SCOPED_TRACE(code);
        TearDown(); // releases the agreement before its plug-in is unloaded
        SetUp();
        // The script serves a single exchange: the payment at the end of the round goes through
        // without its being cleared.
        Bureau().Script("6044", bureau::script::Fail(code, "网关拒绝了请求"));
        auto items = NewBatches({kSB0701});
        EXPECT_EQ(Pay(items), -1);
        // Code and text reach the caller unchanged, whichever of the two paths is taken.
        EXPECT_EQ(ErrorCode(), code);
        EXPECT_EQ(ErrorText(), "网关拒绝了请求");
        if (code == -1) {
            // The host never handed the request over: the claim goes, as if never made.
            EXPECT_TRUE(Rows("SELECT * FROM JKZB").empty());
            EXPECT_TRUE(Rows("SELECT * FROM JKMX").empty());
            EXPECT_EQ(Declaration(kSB0701.wysbh).JKZT, 0);
            EXPECT_EQ(At(items.Get(), 0)->GetKKFHDM(), u"");
        } else {
            // The bureau had it: the batch waits for its verdict and cannot be paid meanwhile.
            EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "003");
            EXPECT_EQ(Declaration(kSB0701.wysbh).JKZT, 5);
            // Reads the batch back from its row, which carries the waiting code. The -1 below thus
            // comes from the claim, and the count of one request shows that the bureau was not
            // asked a second time.
            auto again = LoadAll();
            EXPECT_EQ(Pay(again), -1);
            EXPECT_EQ(Bureau().Received("6044").size(), 1u);
            // Its verdict: the bureau still holds all of it owed, so it is payable again.
            EXPECT_EQ(FeedBackAll(), 0) << ErrorText();
            EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "002");
            EXPECT_EQ(Declaration(kSB0701.wysbh).JKZT, 2);
        }
        // Nothing was debited: the next attempt pays the whole batch once.
        auto next = code == -1 ? NewBatches({kSB0701}) : LoadAll();
        EXPECT_EQ(Pay(next), 0) << ErrorText();
        // Counts the debits in the bureau's ledger rather than the requests, so a failed send that
        // had debited after all would show up as a second payment.
        EXPECT_EQ(std::count_if(Bureau().Ledger().payments.begin(), Bureau().Ledger().payments.end(),
                                [](const bureau::TPayment& p) { return p.code == "6044"; }),
                  1);
        EXPECT_EQ(Stored(kSB0701.wysbh, "printf('%.2f', SJSE)"), "151.50");
    }
}

// The counterpart of the deleted claim: here the row existed before the payment, so undoing the
// claim must restore its earlier code instead of removing it.
TEST_F(PayTaxTest, ARefusedSendPutsAStoredBatchBackToItsCode) {
    // An account without money makes the first payment fail, which leaves a stored row with "002"
    // to start from.
    SetBalance("0");
    auto first = NewBatches({kSB0702});
    ASSERT_EQ(Pay(first), -1);
    ASSERT_EQ(Stored(kSB0702.wysbh, "KKFHDM"), "002");
    // Loaded from its row, and downloaded anew: either way the refusal leaves the row failed.
    for (bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "loaded" : "downloaded anew");
        auto items = loaded ? LoadAll() : NewBatches({kSB0702});
        Bureau().Script("6044", bureau::script::Fail(-1, "网关拒绝了请求"));
        EXPECT_EQ(Pay(items), -1);
        EXPECT_EQ(ErrorText(), "网关拒绝了请求");
        EXPECT_EQ(Stored(kSB0702.wysbh, "KKFHDM"), "002");
        EXPECT_EQ(Declaration(kSB0702.wysbh).JKZT, 2);
        // Holds for the batch downloaded anew as well: after the refusal the batch in memory
        // carries the code of its stored row.
        EXPECT_EQ(At(items.Get(), 0)->GetKKFHDM(), u"002");
    }
    // Still payable: the next attempt goes out.
    SetBalance("1000");
    auto again = LoadAll();
    EXPECT_EQ(Pay(again), 0) << ErrorText();
    EXPECT_EQ(Stored(kSB0702.wysbh, "KKFHDM"), "000");
}

// The claim must already be on disk while the request is under way. If it were committed only
// afterwards, a host that died in between would forget the debit and could send it again.
TEST_F(PayTaxTest, TheClaimIsCommittedBeforeTheRequestGoes) {
    // On a database file, so that another connection sees only what was committed.
    const testdir::TestDir dir;
    const std::filesystem::path file = dir / "host.db";
    // Stopping the host unloads the plug-in, so the agreement goes first. It is stored and fetched
    // again once the host runs on the file.
    agreement_ = nullptr;
    Stop();
    host::THostServiceOptions options;
    options.databasePath = file.string();
    Start(options);
    StoreAgreement();
    agreement_ = Agreement();
    ASSERT_TRUE(agreement_);
    // What a host killed inside the exchange would find on its next start.
    std::string seenDuringTheExchange = "<not asked>";
    // The bureau carries out the debit before it runs the callback, so the payment still succeeds.
    // The callback runs within Pay, which keeps the captured locals valid.
    Bureau().Script(
        "6044",
        {true, [&](bureau::TReply&) {
             sqlite3* other = nullptr;
             ASSERT_EQ(sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
             sqlite3_stmt* statement = nullptr;
             sqlite3_prepare_v2(other, "SELECT group_concat(KKFHDM) FROM JKZB", -1, &statement, nullptr);
             // group_concat over an empty table still yields one row, holding NULL. Both the step
             // and the column are therefore checked before the text is read.
             seenDuringTheExchange =
                 sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)
                     ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                     : "";
             // The statement is finalized first, since sqlite3_close refuses to close a connection
             // that still has one open.
             sqlite3_finalize(statement);
             sqlite3_close(other);
         }});
    auto items = NewBatches({kSB0701});
    EXPECT_EQ(Pay(items), 0) << ErrorText();
    EXPECT_EQ(seenDuringTheExchange, "003");
    // Everything that came from the plug-in is released before Stop, and the host lets go of the
    // database file before dir leaves its scope.
    items = nullptr;
    agreement_ = nullptr;
    Stop();
    // Starts the usual host again, so that TearDown finds the state that SetUp would have left.
    Start();
    StoreAgreement();
    agreement_ = Agreement();
}

// Feeds PayTax whole, broken and contradictory answer files. Each must leave one of the stored
// states: "000" debited, "002" not debited, "003" waiting or "004" unclear. The open ones, "003"
// and "004", block a new payment until FeedBack has brought a verdict.
TEST_F(PayTaxTest, EveryFeedbackAnswerEndsInAStoredStateAndOnlyTheBureausVerdictMakesItPayable) {
    // A voucher element of the feedback file; `code` and `sjse` are whole elements or nothing.
    auto file = [](const std::string& yzpzxh, const std::string& code, const std::string& sjse,
                   const std::string& ybtse = "<ybtse>100.00</ybtse>") {
        return "<?xml version=\"1.0\"?><taxML><yzxxGrid><yzxxGridlb><yzpzxh>" + yzpzxh + "</yzpzxh>" + code +
               sjse + "<szmxGrid><szmxGridlb><yzpzmxxh>1</yzpzmxxh>" + ybtse +
               "</szmxGridlb></szmxGrid></yzxxGridlb></yzxxGrid></taxML>";
    };
    const std::string y = kSB0701.yzpzxh;
    const std::string debited = "<kkfhDm>000</kkfhDm>";
    // Joins two vouchers into one list by cutting the voucher element out of the second file and
    // inserting it before the closing tag of the first. Searching for the tag with its closing
    // bracket matters, as yzxxGridlb starts with the same letters.
    auto twoVouchers = [&](const std::string& first, const std::string& second) {
        std::string text = file(first, debited, "<sjse>151.50</sjse>");
        const std::string other = file(second, debited, "<sjse>151.50</sjse>");
        const std::string open = "<yzxxGrid>", close = "</yzxxGrid>";
        const size_t from = other.find(open) + open.size();
        text.insert(text.find(close), other.substr(from, other.find(close) - from));
        return text;
    };
    // Puts the standard head beside the feedback, so that a case built with it tests the data file
    // alone.
    auto answer = [](const std::string& feedback) {
        return std::vector<bureau::TFile>{{"SB_HEAD.xml", "<head/>"}, {"kkfk.xml", feedback}};
    };
    struct FileCase {
        const char* name;
        std::vector<bureau::TFile> files;
        // A code of 0 means that the error code is not checked for this case.
        int32_t result, code;
        const char* kkfhdm; // stored after the payment
        int32_t jkzt;       // of the declaration after the payment
        const char* sjse;   // stored after the payment
    };
    // Faults in the file as a whole keep the batch at "003", while a voucher with a missing or
    // unknown code becomes "004". An amount must be a plain decimal: " 151.5 " is stored as
    // 151.50, but NaN, 1e300, 0x10 and 1e3 leave 0.00 and the debit still counts. A negative
    // amount, debited or owed, rejects the whole file with 2006005. The name of the head file is
    // matched without regard to upper and lower case.
    const std::vector<FileCase> cases = {
        {"no file", {}, 1, 0, "003", 5, "0.00"},
        {"head only", {{"sb_head.XML", "<head/>"}}, 1, 2006006, "003", 5, "0.00"},
        {"data file only", {{"kkfk.xml", file(y, debited, "")}}, 1, 2006006, "003", 5, "0.00"},
        {"not XML", answer("debit <ok"), -1, 2006006, "003", 5, "0.00"},
        {"no debit list", answer("<taxML/>"), -1, 2006005, "003", 5, "0.00"},
        {"a voucher without kkfhDm", answer(file(y, "", "<sjse>151.50</sjse>")), 2, 0, "004", 6, "0.00"},
        {"an unknown code", answer(file(y, "<kkfhDm>x</kkfhDm>", "<sjse>151.50</sjse>")), 2, 0, "004", 6,
         "0.00"},
        {"not debited", answer(file(y, "<kkfhDm>002</kkfhDm>", "")), -1, 0, "002", 2, "0.00"},
        {"NaN", answer(file(y, debited, "<sjse>NaN</sjse>")), 0, 0, "000", 1, "0.00"},
        {"1e300", answer(file(y, debited, "<sjse>1e300</sjse>")), 0, 0, "000", 1, "0.00"},
        {"0x10", answer(file(y, debited, "<sjse>0x10</sjse>")), 0, 0, "000", 1, "0.00"},
        {"1e3", answer(file(y, debited, "<sjse>1e3</sjse>")), 0, 0, "000", 1, "0.00"},
        {"a plain amount", answer(file(y, debited, "<sjse> 151.5 </sjse>")), 0, 0, "000", 1, "151.50"},
        {"-5 debited", answer(file(y, debited, "<sjse>-5</sjse>")), -1, 2006005, "003", 5, "0.00"},
        {"-5 owed", answer(file(y, debited, "", "<ybtse>-5</ybtse>")), -1, 2006005, "003", 5, "0.00"},
        {"a voucher of no batch", answer(file("Y9", debited, "")), -1, 2006012, "003", 5, "0.00"},
        // The file is read one voucher at a time and still decided as a whole.
        {"a voucher of no batch before a good one", answer(twoVouchers("Y9", y)), -1, 2006012, "003", 5,
         "0.00"},
        {"a voucher of no batch in a file cut short", answer(file("Y9", debited, "") + "<"), -1, 2006006,
         "003", 5, "0.00"},
        {"no voucher element, only others",
         answer("<taxML><yzxxGrid><lb><yzpzxh>Y9</yzpzxh></lb></yzxxGrid></taxML>"), -1, 2006005, "003", 5,
         "0.00"},
        {"a head in other letters",
         {{"sb_head.XML", "<head/>"}, {"kkfk.xml", file(y, debited, "<sjse>151.50</sjse>")}},
         0,
         0,
         "000",
         1,
         "151.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown(); // releases the agreement before its plug-in is unloaded
        SetUp();
        // The scripted files take the place of the bureau's own work, so its ledger stays
        // undebited whatever the answer claims. The verdict at the end of the round relies on
        // this.
        Bureau().Script("6044", bureau::script::ReplyFiles(c.files));
        auto items = NewBatches({kSB0701});
        EXPECT_EQ(Pay(items), c.result) << ErrorText();
        if (c.code) {
            EXPECT_EQ(ErrorCode(), c.code);
        }
        EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), c.kkfhdm);
        EXPECT_EQ(Stored(kSB0701.wysbh, "printf('%.2f', SJSE)"), c.sjse);
        EXPECT_EQ(Declaration(kSB0701.wysbh).JKZT, c.jkzt);
        // Waiting or unclear: never sent again until the bureau's verdict.
        const bool open = std::string(c.kkfhdm) == "003" || std::string(c.kkfhdm) == "004";
        auto again = LoadAll();
        // The left side is true when the second attempt was refused and nothing more went out.
        // That must hold for open and for debited batches. The "not debited" case expects false:
        // its batch is payable, so a second request leaves and the count becomes 2.
        EXPECT_EQ(Pay(again) == -1 && Bureau().Received("6044").size() == 1, open || c.result == 0);
        // Only an open batch still needs a verdict; for the others the round ends here.
        if (!open) continue;
        // The scripted answer debited nothing: the bureau still owes all of it, so the
        // verdict makes the batch payable.
        EXPECT_EQ(FeedBackAll(), 0) << ErrorText();
        EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "002");
        EXPECT_EQ(Declaration(kSB0701.wysbh).JKZT, 2);
        EXPECT_EQ(ErrorText(),
                  "[2024年05月][综合所得预扣预缴表]缴款失败，失败原因[税局未收到您的扣款请求，请重新尝试扣"
                  "款操作。]！\r\n");
    }
}

// When the answer to a debit is lost, FeedBack asks for the arrears and infers the outcome:
// nothing owed means debited, the full amount means not debited, and anything between settles
// nothing.
TEST_F(PayTaxTest, TheVerdictOfAWaitingDebitFollowsWhatTheBureauStillOwes) {
    struct VerdictCase {
        const char* name;
        // Runs between payment and feedback. Earlier would not do, because the debit itself
        // changes what the ledger says is owed.
        std::function<void()> arrange; // after the debit left the batches waiting
        std::vector<const char*> codes;
        std::vector<int32_t> jkzt;
        std::vector<const char*> sjse;
        int32_t result;
    };
    // Sets what one levy line still owes, as if its debit had not happened. The voucher must exist
    // in the ledger, since the pointer found is used unchecked.
    auto owes = [&](const char* yzpzxh, const char* line, const char* amount) {
        for (auto& l : Bureau().Ledger().FindDeclarationByYzpzxh(kAgentDjxh, yzpzxh)->lines)
            if (l.ybtskxh == line) l.ybtye = rtl::Currency::FromDouble(std::stod(amount));
    };
    // SB0701 with 51.50 of its 151.50 still owed is neither paid nor unpaid, so it stays at "003".
    // In the case with 1e3 the arrears name a single batch: its amount cannot be read and it keeps
    // waiting, while the batch left out of the list counts as owing nothing and gets "000" with
    // its full 200.00. Only an ask without a usable answer returns -1, and then no batch moves.
    const std::vector<VerdictCase> cases = {
        {"debited: nothing owed any more", [] {}, {"000", "000"}, {1, 1}, {"151.50", "200.00"}, 0},
        {"one owed in full again",
         [&] { owes(kSB0702.yzpzxh, "1", "200.00"); },
         {"000", "002"},
         {1, 2},
         {"151.50", "0.00"},
         0},
        {"partly owed: unclear",
         [&] { owes(kSB0701.yzpzxh, "2", "51.50"); },
         {"003", "000"},
         {5, 1},
         {"0.00", "200.00"},
         0},
        {"an unreadable amount owed: unclear",
         [&] {
             Bureau().Script(
                 "6043", bureau::script::ReplyFiles(
                             {{"SB_HEAD.xml", "<head/>"},
                              {"qsxx.xml", "<taxML><yzxxGrid><yzxxGridlb><wysbh>W370102202405000001</wysbh>"
                                           "<ybtse>1e3</ybtse></yzxxGridlb></yzxxGrid></taxML>"}}));
         },
         {"003", "000"},
         {5, 1},
         {"0.00", "200.00"},
         0},
        {"no answer: both wait",
         [&] { Bureau().Script("6043", bureau::script::ReplyFiles({})); },
         {"003", "003"},
         {5, 5},
         {"0.00", "0.00"},
         -1},
        {"a faulty arrears file: both wait",
         [&] {
             Bureau().Script(
                 "6043", bureau::script::ReplyFiles({{"SB_HEAD.xml", "<head/>"}, {"qsxx.xml", "no <xml"}}));
         },
         {"003", "003"},
         {5, 5},
         {"0.00", "0.00"},
         -1},
        {"the ask fails: both wait",
         [&] { Bureau().Script("6043", bureau::script::Fail(9001, "网关拒绝了请求")); },
         {"003", "003"},
         {5, 5},
         {"0.00", "0.00"},
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The bureau debits both, but its answer is lost on the way.
        Bureau().Script("6044", {true, [](bureau::TReply& r) {
                                     r.package.clear();
                                     r.files.clear();
                                 }});
        auto items = NewBatches({kSB0701, kSB0702});
        // The result 1 confirms the starting point: both requests went out and neither batch has
        // an outcome.
        ASSERT_EQ(Pay(items), 1) << ErrorText();
        c.arrange();
        EXPECT_EQ(FeedBackAll(), c.result) << ErrorText();
        for (size_t i = 0; i < 2; ++i) {
            const char* wysbh = i == 0 ? kSB0701.wysbh : kSB0702.wysbh;
            EXPECT_EQ(Stored(wysbh, "KKFHDM"), c.codes[i]) << wysbh;
            EXPECT_EQ(Declaration(wysbh).JKZT, c.jkzt[i]) << wysbh;
            EXPECT_EQ(Stored(wysbh, "printf('%.2f', SJSE)"), c.sjse[i]) << wysbh;
        }
        // One question covers all the waiting batches, their numbers joined by a comma.
        const auto asked = Bureau().Received("6043");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].wysbhList, std::string(kSB0701.wysbh) + "," + kSB0702.wysbh);
        // Only a payable batch goes out again; a waiting one is never sent twice.
        Bureau().ClearScripts();
        Bureau().ClearReceived();
        auto again = LoadAll();
        // The result is not checked, as it differs from case to case; what matters is whether a
        // request left.
        Pay(again);
        // Searching for a std::string makes the comparison go by content. With a plain literal,
        // std::find would compare addresses.
        const bool anyPayable =
            std::find(c.codes.begin(), c.codes.end(), std::string("002")) != c.codes.end();
        EXPECT_EQ(Bureau().Received("6044").size(), anyPayable ? 1u : 0u);
    }
}

// Takes one batch through failure, reload, success and two further attempts, and settles at the
// end with the balance of the account.
TEST_F(PayTaxTest, AReloadedNotDebitedBatchIsPaidAgainAndADebitedOneIsNeverSentAgain) {
    SetBalance("0");
    auto first = NewBatches({kSB0701});
    ASSERT_EQ(Pay(first), -1);
    ASSERT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "002");

    SetBalance("1000");
    auto loaded = LoadAll();
    ASSERT_EQ(loaded->Count(), 1);
    EXPECT_EQ(At(loaded.Get(), 0)->GetJKZT(), 2);
    // The amount owed survives the failed attempt in full, so the retry asks for all of it.
    EXPECT_EQ(At(loaded.Get(), 0)->GetYBTSE(), rtl::Currency::FromDouble(151.5));
    // The stored "002" does not make the full debit look partial.
    EXPECT_EQ(Pay(loaded), 0) << ErrorText();
    EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "000");
    EXPECT_EQ(Declaration(kSB0701.wysbh).JKZT, 1);

    // Paid now: neither the reloaded batch nor the old list in memory goes out again.
    Bureau().ClearReceived();
    auto again = LoadAll();
    EXPECT_EQ(Pay(again), -1);
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorText(),
              "[2024-05][SB0701]该报表税款正在其他地方缴款或已缴款，本次未发送扣款请求，请重新加载后再操作。"
              "\r\n");
    // The list in memory dates from the failed attempt and does not know of the later debit. The
    // stored row decides, so an outdated list cannot cause a second debit.
    EXPECT_EQ(Pay(first), -1);
    EXPECT_TRUE(Bureau().Received("6044").empty());
    EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "000");
    const auto* account = Bureau().Ledger().FindBalance(kAccount);
    ASSERT_TRUE(account);
    // 1000.00 less a single debit of 151.50 leaves 848.50.
    EXPECT_EQ(account->balance, rtl::Currency::FromDouble(848.5));
}

// Tests the simulated bureau itself: the requests go straight to Answer, without the plug-in. The
// three bodies are an unclosed document, a wrong root element and a request that names no voucher.
TEST_F(PayTaxTest, AMalformedRequestFileGetsTheBureausRefusal) {
    // The bureau reads the package a caller sends; a broken kkqq.xml is refused, not a crash.
    for (const char* body :
         {"<kkqq><djxh>1</djxh>", "<other/>", "<kkqq><djxh>1</djxh><sfxyh>2</sfxyh></kkqq>"}) {
        bureau::TExchange request;
        request.channel = bureau::EChannel::File;
        request.code = "6044";
        request.packages = {{"CompressedFile_1.zip", qorzip::Pack({{"kkqq.xml", body}})}};
        bureau::TReply reply = Bureau().Answer(request);
        EXPECT_EQ(reply.result, 9002) << body;
        EXPECT_EQ(reply.error.text, "扣款请求文件格式错误") << body;
    }
    bureau::TExchange notZip;
    notZip.channel = bureau::EChannel::File;
    notZip.code = "6044";
    // Begins like a zip file without being one, so the refusal has to come from unpacking and not
    // from reading the XML.
    notZip.packages = {{"CompressedFile_1.zip", "PK nothing"}};
    EXPECT_EQ(Bureau().Answer(notZip).result, 9002);
}

// The three refusals can be told apart: a null list gives -1 without a message, a missing
// agreement gives code 1 with a text for the user, and an empty list gives 2006007.
TEST_F(PayTaxTest, BeforeAnyTransactionNilListsAndMissingAgreementsAreRefused) {
    com::ComPtr<ITaxPayG3PCItems> none;
    EXPECT_EQ(Pay(none), -1);
    EXPECT_EQ(ErrorText(), "");
    auto items = NewBatches({kSB0701});
    EXPECT_EQ(Manager().PayTax(nullptr, items, nullptr), -1);
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorText(), "请选择缴款使用的三方协议！");
    com::ComPtr<ITaxPayG3PCItems> empty;
    Manager().CreatePCItems(&empty);
    EXPECT_EQ(Pay(empty), -1);
    EXPECT_EQ(ErrorCode(), 2006007);
    // The checks come before the claim, so no transaction stays open and nothing reaches the
    // bureau.
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_TRUE(Bureau().Received("6044").empty());
}

// Claim and declarations are saved in one transaction before the send. When the declaration cannot
// be saved, the batch rows go back with it and the request is not made.
TEST_F(PayTaxTest, AFailingDeclarationWriteBackRollsBackTheStoredBatches) {
    Services().Declarations().Manager("SB0701")->FailNext("Save", {77, "申报表已锁定"});
    auto items = NewBatches({kSB0701});
    EXPECT_EQ(Pay(items), -1);
    EXPECT_EQ(ErrorCode(), 77);
    EXPECT_EQ(ErrorText(), "申报表已锁定");
    EXPECT_TRUE(Rows("SELECT * FROM JKZB").empty());
    EXPECT_TRUE(Bureau().Received("6044").empty());
}

// Payment uses two transactions, one for the claim and one for the feedback. A failure in the
// second must not undo the first, because the bureau has already debited.
TEST_F(PayTaxTest, AFailingWriteBackOfTheFeedbackKeepsTheBatchAwaitingIt) {
    // The save before the send succeeds; the one after the feedback fails, so the feedback's
    // store of the batch goes back with it and the batch still waits for feedback.
    Services().Declarations().Manager("SB0701")->FailNext("Save", {78, "申报表已锁定", 1});
    auto items = NewBatches({kSB0701});
    EXPECT_EQ(Pay(items), -1);
    EXPECT_EQ(ErrorCode(), 78);
    EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "003");
    EXPECT_EQ(Stored(kSB0701.wysbh, "DZSPHM"), "");
    // State 5 was saved together with the claim and matches the row's "003"; the rollback takes
    // neither away.
    EXPECT_EQ(Declaration(kSB0701.wysbh).JKZT, 5);
    EXPECT_FALSE(Db().InTransaction());
    // A new attempt is refused: only the bureau's verdict may make the batch payable again.
    auto again = LoadAll();
    EXPECT_EQ(Pay(again), -1);
    EXPECT_EQ(Bureau().Received("6044").size(), 1u);
    // The feedback file of this run is read again, receipt numbers and all, without asking the
    // bureau.
    EXPECT_EQ(FeedBackAll(), 0) << ErrorText();
    EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "000");
    EXPECT_EQ(Stored(kSB0701.wysbh, "printf('%.2f', SJSE)"), "151.50");
    EXPECT_EQ(Stored(kSB0701.wysbh, "DZSPHM"), Bureau().Ledger().payments.at(0).dzsphm);
    // No arrears were asked for, so the amount and the receipt numbers above come from the
    // feedback file that was kept.
    EXPECT_TRUE(Bureau().Received("6043").empty());
    EXPECT_EQ(Declaration(kSB0701.wysbh).JKZT, 1);
    EXPECT_EQ(ErrorText(), "[2024年05月][综合所得预扣预缴表]缴款成功，扣款金额[151.50]！\r\n");
}

// A row whose code is not a known one says nothing about whether its debit went through, so its
// batch is held back. It must not keep the rest of the list from being paid.
TEST_F(PayTaxTest, AStoredRowWithAnInvalidCodeIsSkippedNamingItsDeclarationAndTheOthersArePaid) {
    // The values differ from valid codes in length, content or type. 00'2 also checks that a quote
    // in the stored value does no harm, and X'FF' is an SQL blob literal, which puts a single byte
    // in the column instead of text.
    for (const char* code : {"x", "0", "00'2", "005", "X'FF'"}) {
        for (bool loaded : {true, false}) {
            SCOPED_TRACE(std::string(code) + (loaded ? " loaded" : " downloaded anew"));
            TearDown();
            SetUp();
            // The blob literal goes into the statement bare; in quotes it would be stored as five
            // characters of text.
            const std::string value = std::string(code) == "X'FF'" ? code : "'" + Quoted(code) + "'";
            Exec("INSERT INTO JKZB (KJYWRID, WYSBH, YZPZXH, SDYF, BBLB, KKFHDM) VALUES (" +
                 std::to_string(AgentId()) + ", '" + kSB0701.wysbh + "', '" + kSB0701.yzpzxh +
                 "', '2024-05', 'SB0701', " + value + ")");
            auto items = loaded ? LoadAll() : NewBatches({kSB0701});
            AddBatch(items.Get(), kSB0702);
            // The skipped batch does not lower the result. Only the message tells of it, ahead of
            // the text for the batch that was paid.
            EXPECT_EQ(Pay(items), 0) << ErrorText();
            EXPECT_EQ(
                ErrorText(),
                "[2024-05][SB0701]该报表的扣款返回代码无效，本次未发送扣款请求，请联系主管税务机关。\r\n"
                "[2024年05月][分类所得代扣代缴表]缴款成功，扣款金额[200.00]！\r\n");
            EXPECT_EQ(Stored(kSB0702.wysbh, "KKFHDM"), "000");
            // quote gives the stored value back as an SQL literal, so text and blob are compared
            // exactly, type included. The odd code must still be there unchanged.
            EXPECT_EQ(Cell("SELECT quote(KKFHDM) FROM JKZB WHERE WYSBH='" + std::string(kSB0701.wysbh) + "'"),
                      std::string(code) == "X'FF'" ? code : "'" + Quoted(code) + "'");
            auto received = Bureau().Received("6044");
            ASSERT_EQ(received.size(), 1u);
            std::vector<qorzip::TEntry> entries;
            std::string error;
            ASSERT_TRUE(qorzip::Unpack(received[0].packages[0].archive, entries, error)) << error;
            EXPECT_EQ(entries[0].bytes.find(kSB0701.yzpzxh), std::string::npos);
        }
    }
}

// Receipt numbers are joined by commas, and the same string must appear in the bureau's ledger, in
// the row and in memory.
TEST_F(PayTaxTest, ADebitPaidWithSeveralTicketsKeepsEveryReceiptNumberAndItsDate) {
    // Two levy lines: the bureau debits each with a ticket of its own.
    auto items = NewBatches({kSB0701});
    const double before = rtl::Now();
    ASSERT_EQ(Pay(items), 0) << ErrorText();
    ASSERT_EQ(Bureau().Ledger().payments.size(), 1u);
    const std::string tickets = Bureau().Ledger().payments[0].dzsphm;
    ASSERT_NE(tickets.find(','), std::string::npos) << tickets;
    EXPECT_EQ(Stored(kSB0701.wysbh, "DZSPHM"), tickets);
    EXPECT_EQ(rtl::U8(At(items.Get(), 0)->GetDZSPHM()), tickets);
    // The batch carries the date it was debited, not the empty date.
    EXPECT_GE(static_cast<double>(At(items.Get(), 0)->GetJKRQ()), std::floor(before));
    // 1899-12-30 is day zero of this date type and is what an unset date would be stored as.
    EXPECT_NE(Stored(kSB0701.wysbh, "JKRQ").substr(0, 10), "1899-12-30");
    // The batch list shows that date as the payment date.
    const std::string file = rtl::U8(Services().Folders().GetTempDir()) + "batches.xlsx";
    auto loaded = LoadAll();
    com::ComPtr<IQOR_ExportInfo> info(new host::THostExportInfo(rtl::W(file), u"LSCX_PC", loaded.Get()));
    ASSERT_EQ(Manager().ExprotObjects(info.Get(), nullptr), 0) << ErrorText();
    auto sheets = host::ReadXlsx(file);
    ASSERT_TRUE(sheets && !sheets->empty());
    // Compares the sixth column of the second row with the first ten characters of the stored
    // date, its year, month and day.
    EXPECT_EQ(sheets->front().cells[1][5], Stored(kSB0701.wysbh, "JKRQ").substr(0, 10));
    std::filesystem::remove(file);
}

// Here undoing the claim fails in turn. Row, declaration and memory must then agree that the batch
// is waiting: a batch that looked payable while its row says "003" would mislead the caller.
TEST_F(PayTaxTest, AFailingPutBackRaisesWithTheDatabasesReasonAndTheBatchKeepsWaiting) {
    for (const char* statement : {"DELETE", "UPDATE"}) {
        SCOPED_TRACE(statement);
        TearDown();
        SetUp();
        // An update puts back a loaded row; a delete takes away a row the claim made.
        const bool loaded = std::string(statement) == "UPDATE";
        if (loaded) {
            SetBalance("0");
            auto first = NewBatches({kSB0701});
            ASSERT_EQ(Pay(first), -1);
            SetBalance("1000");
        }
        // The trigger fires only for a row on its way out of "003". The claim, which takes a
        // loaded row from "002" to "003", passes, and so does an update that keeps "003"; the
        // later return to "002" is aborted with the given text.
        Exec(std::string("CREATE TRIGGER Full BEFORE ") + statement + " ON JKZB WHEN old.KKFHDM = '003'" +
             (loaded ? " AND new.KKFHDM <> '003'" : "") +
             " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
        Bureau().Script("6044", bureau::script::Fail(-1, "网关拒绝了请求"));
        auto items = loaded ? LoadAll() : NewBatches({kSB0701});
        EXPECT_EQ(Pay(items), -1);
        // The database error replaces the -1 of the failed send, so the caller learns why the
        // batch could not be put back.
        EXPECT_EQ(ErrorCode(), 1000001);
        EXPECT_NE(ErrorText().find("database or disk is full"), std::string::npos) << ErrorText();
        EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "003");
        EXPECT_EQ(Declaration(kSB0701.wysbh).JKZT, 5);
        EXPECT_EQ(At(items.Get(), 0)->GetKKFHDM(), u"003");
        EXPECT_FALSE(Db().InTransaction());
        // Its verdict, once the disk has room: nothing was debited, so it is payable again.
        Exec("DROP TRIGGER Full");
        EXPECT_EQ(FeedBackAll(), 0) << ErrorText();
        EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "002");
    }
}

// The fields get values that differ from one another, so that two exchanged columns show up: the
// batch is due on 15 June, its first levy item on 20 June.
TEST_F(PayTaxTest, EveryValueOfABatchAndItsLevyItemsGoesIntoItsOwnColumn) {
    auto items = NewBatches({kSB0701});
    auto batch = At(items.Get(), 0);
    batch->SetJKQX(StrToDateTimeEx("2024-06-15"));
    com::ComPtr<ITaxPayG3ZSPMItems> zspms;
    batch->GetZSPMs(&zspms);
    com::ComPtr<ITaxPayG3ZSPMItem> first;
    zspms->GetItem(0, &first);
    first->SetZNJ(rtl::Currency::FromDouble(1.25));
    first->SetZNTS(rtl::Currency::FromDouble(7));
    first->SetJKQX(StrToDateTimeEx("2024-06-20"));
    first->SetSKSSQ_Q(StrToDateTimeEx("2024-05-01"));
    first->SetSKSSQ_Z(StrToDateTimeEx("2024-05-31"));
    ASSERT_EQ(Pay(items), 0) << ErrorText();
    EXPECT_EQ(Stored(kSB0701.wysbh, "substr(JKQX, 1, 10)"), "2024-06-15");
    // The payment date is the day of the debit and must not pick up the due date set above.
    EXPECT_NE(Stored(kSB0701.wysbh, "substr(JKRQ, 1, 10)"), "2024-06-15");
    EXPECT_EQ(Rows("SELECT printf('%.2f', ZNJ), printf('%.2f', ZNTS), substr(JKQX, 1, 10) FROM JKMX "
                   "WHERE YZPZMXXH=1"),
              (std::vector<std::vector<std::string>>{{"1.25", "7.00", "2024-06-20"}}));
}

// The voucher number holds the five characters that XML reserves. Written unescaped, they would
// break the file or change its structure.
TEST_F(PayTaxTest, TheRequestFileEscapesWhatAStoredCodeHolds) {
    auto items = NewBatches({kSB0701});
    At(items.Get(), 0)->SetYZPZXH(u"Y1&<2>\"'");
    // The result is left unchecked, since only the file that was sent matters here.
    Pay(items);
    auto received = Bureau().Received("6044");
    ASSERT_EQ(received.size(), 1u);
    std::vector<qorzip::TEntry> entries;
    std::string error;
    ASSERT_TRUE(qorzip::Unpack(received[0].packages[0].archive, entries, error)) << error;
    EXPECT_NE(entries[0].bytes.find("<yzpzxh>Y1&amp;&lt;2&gt;&quot;&apos;</yzpzxh>"), std::string::npos)
        << entries[0].bytes;
}
