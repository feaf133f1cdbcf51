// PayTax over business code 6044, end to end: the real plug-in claims and stores the batches,
// writes back the declarations, packs kkqq.xml, and the simulated bureau debits the agent's
// account as its balance allows and answers with SB_HEAD.xml and the debit feedback.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Bureau.h"
#include "G3Fixture.h"
#include "TestDir.h"
#include "zip/Archive.h"

using namespace g3test;

namespace {

class PayTaxTest : public G3Test {
protected:
    void SetUp() override {
        G3Test::SetUp();
        StoreAgreement();
        agreement_ = Agreement();
        ASSERT_TRUE(agreement_);
    }
    void TearDown() override {
        agreement_ = nullptr;
        G3Test::TearDown();
    }
    int32_t Pay(com::ComPtr<ITaxPayG3PCItems>& items) {
        return Manager().PayTax(agreement_.Get(), items, nullptr);
    }
    std::string Stored(const char* wysbh, const char* column) {
        return Cell(std::string("SELECT ") + column + " FROM JKZB WHERE WYSBH='" + wysbh + "'");
    }
    host::TDeclareRecord Declaration(const char* wysbh) {
        auto found = Services().Declarations().Find(wysbh);
        EXPECT_TRUE(found) << wysbh;
        return found.value_or(host::TDeclareRecord{});
    }

    com::ComPtr<ITaxPayG3XYItem> agreement_;
};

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

TEST_F(PayTaxTest, DebitOutcomesReachBatchesDeclarationsAndTheUser) {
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
        com::ComPtr<ITaxPayG3PCItems> items;
        Manager().CreatePCItems(&items);
        for (const auto& d : c.batches)
            AddBatch(items.Get(), d);

        EXPECT_EQ(Pay(items), c.result) << ErrorText();
        EXPECT_EQ(ErrorText(), c.message);
        for (size_t i = 0; i < c.batches.size(); ++i) {
            const char* wysbh = c.batches[i].wysbh;
            EXPECT_EQ(rtl::U8(At(items.Get(), static_cast<int32_t>(i))->GetKKFHDM()), c.codes[i]);
            EXPECT_EQ(Stored(wysbh, "KKFHDM"), c.codes[i]);
            EXPECT_EQ(Stored(wysbh, "printf('%.2f', SJSE)"), c.sjse[i]);
            EXPECT_EQ(Stored(wysbh, "SFXYH"), kSfxyh);
            EXPECT_EQ(Declaration(wysbh).JKZT, c.jkzt[i]);
            EXPECT_EQ(At(items.Get(), static_cast<int32_t>(i))->GetJKZT(), c.jkzt[i]);
        }
    }
}

TEST_F(PayTaxTest, TheRequestHoldsKkqqXmlForEveryBatchInOrder) {
    auto items = NewBatches({kSB0701, kSB0702, kSB0703});
    ASSERT_EQ(Pay(items), 0) << ErrorText();

    auto received = Bureau().Received("6044");
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(received[0].packages.size(), 1u);
    EXPECT_EQ(received[0].packages[0].name.rfind("CompressedFile_", 0), 0u);
    EXPECT_EQ(received[0].packages[0].name.substr(received[0].packages[0].name.size() - 4), ".zip");
    std::vector<qorzip::TEntry> entries;
    std::string error;
    ASSERT_TRUE(qorzip::Unpack(received[0].packages[0].archive, entries, error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "kkqq.xml");
    EXPECT_EQ(entries[0].bytes,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kkqq>  <djxh>10113701000000000001</djxh>  "
              "<yzpzxhGrid>    "
              "<yzpzxhGridlb>  <yzpzxh>Y370102202405000001</yzpzxh></yzpzxhGridlb>"
              "<yzpzxhGridlb>  <yzpzxh>Y370102202405000002</yzpzxh></yzpzxhGridlb>"
              "<yzpzxhGridlb>  <yzpzxh>Y370102202405000003</yzpzxh></yzpzxhGridlb>  </yzpzxhGrid>  "
              "<sfxyh>3701020000000004</sfxyh>  <zgswjgDm>13701020000</zgswjgDm>  "
              "<lrrDm>99999999999</lrrDm></kkqq>");
}

TEST_F(PayTaxTest, FailingSendCodesRollBackEverythingAndCopyTheLastError) {
    for (int32_t code : {-1, 8001, 9001, 9002, 9999}) {
        SCOPED_TRACE(code);
        Bureau().Script("6044", bureau::script::Fail(code, "网关拒绝了请求"));
        auto items = NewBatches({kSB0701});
        EXPECT_EQ(Pay(items), -1);
        EXPECT_EQ(ErrorCode(), code);
        EXPECT_EQ(ErrorText(), "网关拒绝了请求");
        // The batch row and the written-back declaration state went with the transaction.
        EXPECT_TRUE(Rows("SELECT * FROM JKZB").empty());
        EXPECT_TRUE(Rows("SELECT * FROM JKMX").empty());
        EXPECT_EQ(Declaration(kSB0701.wysbh).JKZT, 0);
        EXPECT_EQ(At(items.Get(), 0)->GetKKFHDM(), u"");
    }
    // Nothing was debited: the next attempt pays the whole batch.
    auto items = NewBatches({kSB0701});
    EXPECT_EQ(Pay(items), 0) << ErrorText();
}

TEST_F(PayTaxTest, ARefusedSendPutsAStoredBatchBackToItsCode) {
    SetBalance("0");
    auto first = NewBatches({kSB0702});
    ASSERT_EQ(Pay(first), -1);
    ASSERT_EQ(Stored(kSB0702.wysbh, "KKFHDM"), "002");
    // Loaded from its row, and downloaded anew: either way the refusal leaves the row failed.
    for (bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "loaded" : "downloaded anew");
        auto items = loaded ? LoadAll() : NewBatches({kSB0702});
        Bureau().Script("6044", bureau::script::Fail(9002, "网关拒绝了请求"));
        EXPECT_EQ(Pay(items), -1);
        EXPECT_EQ(ErrorText(), "网关拒绝了请求");
        EXPECT_EQ(Stored(kSB0702.wysbh, "KKFHDM"), "002");
        EXPECT_EQ(Declaration(kSB0702.wysbh).JKZT, 2);
        EXPECT_EQ(At(items.Get(), 0)->GetKKFHDM(), u"002");
    }
    // Still payable: the next attempt goes out.
    SetBalance("1000");
    auto again = LoadAll();
    EXPECT_EQ(Pay(again), 0) << ErrorText();
    EXPECT_EQ(Stored(kSB0702.wysbh, "KKFHDM"), "000");
}

TEST_F(PayTaxTest, TheClaimIsCommittedBeforeTheRequestGoes) {
    // On a database file, so that another connection sees only what was committed.
    const testdir::TestDir dir;
    const std::filesystem::path file = dir / "host.db";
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
    Bureau().Script(
        "6044",
        {true, [&](bureau::TReply&) {
             sqlite3* other = nullptr;
             ASSERT_EQ(sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
             sqlite3_stmt* statement = nullptr;
             sqlite3_prepare_v2(other, "SELECT group_concat(KKFHDM) FROM JKZB", -1, &statement, nullptr);
             seenDuringTheExchange =
                 sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)
                     ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                     : "";
             sqlite3_finalize(statement);
             sqlite3_close(other);
         }});
    auto items = NewBatches({kSB0701});
    EXPECT_EQ(Pay(items), 0) << ErrorText();
    EXPECT_EQ(seenDuringTheExchange, "003");
    items = nullptr;
    agreement_ = nullptr;
    Stop();
    Start();
    StoreAgreement();
    agreement_ = Agreement();
}

TEST_F(PayTaxTest, AnswersWithoutUsableFeedbackLeaveTheBatchesAwaitingIt) {
    struct FileCase {
        const char* name;
        std::vector<bureau::TFile> files;
        int32_t result, code;
        const char* text;
    };
    const std::string feedback =
        "<?xml version=\"1.0\"?><taxML><yzxxGrid><yzxxGridlb><yzpzxh>Y370102202405000001"
        "</yzpzxh><kkfhDm>000</kkfhDm><szmxGrid><szmxGridlb><yzpzmxxh>1</yzpzmxxh>"
        "</szmxGridlb></szmxGrid></yzxxGridlb></yzxxGrid></taxML>";
    const std::vector<FileCase> cases = {
        {"no file",
         {},
         1,
         0,
         "[2024-05][SB0701]"
         "\n\r如上报表由于局端处理繁忙未获取到扣款成功反馈，下次登陆系统将自动获取！稍后您也可点击【扣款反"
         "馈】进行获取！"},
        {"data file only", {{"kkfk.xml", feedback}}, 1, 2006006, "获取扣款反馈文件失败！"},
        {"head only", {{"sb_head.XML", "<head/>"}}, 1, 2006006, "获取扣款反馈文件失败！"},
        {"no debit list",
         {{"SB_HEAD.xml", "<head/>"}, {"kkfk.xml", "<taxML/>"}},
         -1,
         2006005,
         "处理欠税明细信息出错！具体信息：欠税明细文件非法！"},
        {"a voucher without levy details",
         {{"SB_HEAD.xml", "<head/>"},
          {"kkfk.xml", "<taxML><yzxxGrid><yzxxGridlb><yzpzxh>Y370102202405000001</yzpzxh><kkfhDm>000</kkfhDm>"
                       "</yzxxGridlb></yzxxGrid></taxML>"}},
         -1,
         2006005,
         "处理欠税明细信息出错！具体信息：欠税明细文件非法！"},
        {"an unknown voucher number",
         {{"SB_HEAD.xml", "<head/>"},
          {"kkfk.xml", "<taxML><yzxxGrid><yzxxGridlb><yzpzxh>Y9</yzpzxh><szmxGrid><szmxGridlb/></szmxGrid>"
                       "</yzxxGridlb></yzxxGrid></taxML>"}},
         -1,
         2006012,
         "处理扣款反馈信息出错！具体信息：应征凭证序号不存在！"},
        {"not XML",
         {{"SB_HEAD.xml", "<head/>"}, {"kkfk.xml", "debit <ok"}},
         -1,
         2006006,
         "获取扣款反馈文件失败！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown(); // releases the agreement before its plug-in is unloaded
        SetUp();
        Bureau().Script("6044", bureau::script::ReplyFiles(c.files));
        auto items = NewBatches({kSB0701});
        EXPECT_EQ(Pay(items), c.result);
        if (c.code) {
            EXPECT_EQ(ErrorCode(), c.code);
        }
        EXPECT_EQ(ErrorText(), c.text);
        // The request went out: the batch stays stored as sent, awaiting feedback, and nothing
        // of a faulty feedback is stored.
        EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "003");
        EXPECT_EQ(Stored(kSB0701.wysbh, "printf('%.2f', SJSE)"), "0.00");
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM JKMX"), "2");
        EXPECT_EQ(Declaration(kSB0701.wysbh).JKZT, 5);
    }
}

TEST_F(PayTaxTest, AReloadedNotDebitedBatchIsPaidAgainAndADebitedOneIsNeverSentAgain) {
    SetBalance("0");
    auto first = NewBatches({kSB0701});
    ASSERT_EQ(Pay(first), -1);
    ASSERT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "002");

    SetBalance("1000");
    auto loaded = LoadAll();
    ASSERT_EQ(loaded->Count(), 1);
    EXPECT_EQ(At(loaded.Get(), 0)->GetJKZT(), 2);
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
    EXPECT_EQ(Pay(first), -1);
    EXPECT_TRUE(Bureau().Received("6044").empty());
    EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "000");
    const auto* account = Bureau().Ledger().FindBalance(kAccount);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->balance, rtl::Currency::FromDouble(848.5));
}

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
    notZip.packages = {{"CompressedFile_1.zip", "PK nothing"}};
    EXPECT_EQ(Bureau().Answer(notZip).result, 9002);
}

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
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_TRUE(Bureau().Received("6044").empty());
}

TEST_F(PayTaxTest, AFailingDeclarationWriteBackRollsBackTheStoredBatches) {
    Services().Declarations().Manager("SB0701")->FailNext("Save", {77, "申报表已锁定"});
    auto items = NewBatches({kSB0701});
    EXPECT_EQ(Pay(items), -1);
    EXPECT_EQ(ErrorCode(), 77);
    EXPECT_EQ(ErrorText(), "申报表已锁定");
    EXPECT_TRUE(Rows("SELECT * FROM JKZB").empty());
    EXPECT_TRUE(Bureau().Received("6044").empty());
}

TEST_F(PayTaxTest, AFailingWriteBackOfTheFeedbackKeepsTheBatchAwaitingIt) {
    // The save before the send succeeds; the one after the feedback fails, so the feedback's
    // store of the batch goes back with it and the batch still waits for feedback.
    Services().Declarations().Manager("SB0701")->FailNext("Save", {78, "申报表已锁定", 1});
    auto items = NewBatches({kSB0701});
    EXPECT_EQ(Pay(items), -1);
    EXPECT_EQ(ErrorCode(), 78);
    EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "003");
    EXPECT_EQ(Stored(kSB0701.wysbh, "DZSPHM"), "");
    EXPECT_EQ(Declaration(kSB0701.wysbh).JKZT, 5);
    EXPECT_FALSE(Db().InTransaction());
    // A new attempt is refused: only the bureau's verdict may make the batch payable again.
    auto again = LoadAll();
    EXPECT_EQ(Pay(again), -1);
    EXPECT_EQ(Bureau().Received("6044").size(), 1u);
}
