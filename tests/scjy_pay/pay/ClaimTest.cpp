// The claim before a payment is sent: an item whose row another host changed since the load
// sends nothing and says so; a claim that the database refuses sends nothing either; and the
// row of an item that is not sent is left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "BureauStore.h"
#include "PayFixture.h"
#include "TestDir.h"

using namespace paytest;

namespace {

class ClaimTest : public PayTest {};

std::string Sent(const std::string& who) {
    return who + " 缴款请求发送成功，请稍后点击【获取反馈】按钮获取获取反馈。" + kCRLF;
}
std::string Elsewhere(const std::string& who) {
    return who + " 该笔税款正在其他地方缴款，本次未发送缴款请求，请重新加载后再操作。" + kCRLF;
}

} // namespace

TEST_F(ClaimTest, RowChangedByAnotherHostIsNotSent) {
    struct Case {
        const char* name;
        const char* change; // what the other host left in Zhang's row
        std::vector<std::string> row;
    };
    const std::vector<Case> cases = {
        {"sent by the other host", "JKLX = 1, JKZT = 5, YBLSH = 'OTHER'", {"1", "5", "OTHER"}},
        {"paid by the other host", "JKLX = 1, JKZT = 1, YBLSH = 'OTHER'", {"1", "1", "OTHER"}},
        {"refused, then payable under another serial number",
         "JKLX = 0, JKZT = 0, YBLSH = 'OTHER'",
         {"0", "0", "OTHER"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(Options());
        auto items = Ready({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
        Exec(std::string("update QOR_SCJY_JKZB set ") + c.change + " where SBXH = '" + kZhangSbxh + "'");

        EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
        EXPECT_EQ(ErrorCode(), 1);
        EXPECT_EQ(ErrorText(), Elsewhere(kZhangDesc) + Sent(kLiDesc));
        auto row = JKZB(kZhangSbxh);
        EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 3), c.row);
        auto zhang = At(items.Get(), 0);
        EXPECT_EQ(zhang->GetJKZT(), 0);
        EXPECT_EQ(zhang->GetYBLSH(), u"");
        ASSERT_EQ(Bureau().Received("J100").size(), 1u);
        EXPECT_NE(Bureau().Received("J100")[0].body.find(kLiSbxh), std::string::npos);
    }
}

// The card-network order claims the channel the same way: a row another host changed since
// the load opens no order, and the arrears record is not stored either.
TEST_F(ClaimTest, CardOrderOfARowChangedByAnotherHostIsNotSent) {
    struct Case {
        const char* name;
        const char* change;
        std::vector<std::string> row;
    };
    const std::vector<Case> cases = {
        {"an agreement payment sent by the other host",
         "JKLX = 1, JKZT = 5, YBLSH = 'OTHER'",
         {"1", "5", "OTHER"}},
        {"paid by the other host", "JKLX = 1, JKZT = 1, YBLSH = 'OTHER'", {"1", "1", "OTHER"}},
        {"a card order of the other host", "JKLX = 2", {"2", "0", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(Options());
        auto items = Ready({Row(kZhang, kZhangSbxh)});
        Exec(std::string("update QOR_SCJY_JKZB set ") + c.change + " where SBXH = '" + kZhangSbxh + "'");

        WideString content;
        EXPECT_EQ(Manager().PayTax_YL(At(items.Get(), 0).Get(), content, nullptr), -1);
        EXPECT_EQ(ErrorCode(), 1);
        EXPECT_EQ(ErrorText(), Elsewhere(kZhangDesc));
        auto row = JKZB(kZhangSbxh);
        EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 3), c.row);
        EXPECT_EQ(At(items.Get(), 0)->GetJKLX(), 0);
        EXPECT_TRUE(Bureau().Received("J128").empty());
        EXPECT_EQ(Rows("select count(*) from QOR_SCJY_QSXX").at(0).at(0), "0");
        EXPECT_EQ(content, u"");
    }
}

TEST_F(ClaimTest, ReloadedItemIsClaimedFromWhatTheRowHoldsNow) {
    auto items = Ready({Row(kZhang, kZhangSbxh)});
    // Another host's payment was refused and put back; a reload sees that and may pay.
    Exec(std::string("update QOR_SCJY_JKZB set YBLSH = 'OTHER' where SBXH = '") + kZhangSbxh + "'");
    items = Load();
    ASSERT_EQ(Manager().DownLoadQSXX(items, nullptr), 0) << ErrorText();
    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), Sent(kZhangDesc));
    EXPECT_EQ(JKZB(kZhangSbxh)[1], "5");
    EXPECT_EQ(JKZB(kZhangSbxh)[2], rtl::U8(At(items.Get(), 0)->GetYBLSH()));
    EXPECT_NE(JKZB(kZhangSbxh)[2], "OTHER");
}

// Two declarations of one investor in one period: the claimed row becomes the newest, as a
// save makes it, so a reload before the feedback still shows the agreement that paid, and the
// feedback stores that one.
TEST_F(ClaimTest, ClaimedRowIsTheNewestSoAReloadKeepsTheAgreementThatPaid) {
    PayRow paid = Row(kZhang, kZhangSbxh), later = Row(kZhang, "10013701000000500009", 2);
    paid.sfxydjuuid = kZhangAgreement;
    later.sfxydjuuid = kZhangOther;
    InsertPayRow(paid);
    InsertPayRow(later);
    auto find = [](ISCJYTaxPayItems* items) {
        com::ComPtr<ISCJYTaxPayItem> item;
        items->FindBySBXH(rtl::W(kZhangSbxh), &item);
        return item;
    };
    auto only = [&](ISCJYTaxPayItem* item) {
        com::ComPtr<ISCJYTaxPayItems> list;
        Manager().CreateTaxPayItems(&list);
        list->Add(item);
        return list;
    };
    auto zhang = only(find(Load().Get()).Get());
    ASSERT_EQ(Manager().DownloadSFXY(zhang, nullptr), 0) << ErrorText();
    zhang = only(find(Load().Get()).Get());
    ASSERT_EQ(Manager().DownLoadQSXX(zhang, nullptr), 0) << ErrorText();
    ASSERT_EQ(At(zhang.Get(), 0)->GetSFXYDJUUID(), rtl::W(kZhangOther)) << "the newer row's choice";
    At(zhang.Get(), 0)->SetSFXYDJUUID(rtl::W(kZhangAgreement));
    EXPECT_EQ(Manager().PayTax_SFXY(zhang.Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), Sent(kZhangDesc));

    auto reloaded = only(find(Load().Get()).Get());
    EXPECT_EQ(At(reloaded.Get(), 0)->GetSFXYDJUUID(), rtl::W(kZhangAgreement));
    EXPECT_EQ(Rows("select SBXH from QOR_SCJY_JKZB order by rowid desc limit 1"),
              std::vector<std::vector<std::string>>{{kZhangSbxh}});
    EXPECT_EQ(Manager().FeedBack_SFXY(reloaded.Get(), nullptr), 0) << ErrorText();
    const auto row = JKZB(kZhangSbxh);
    EXPECT_EQ(row.at(1), "1");
    EXPECT_EQ(row.at(3), kZhangAgreement);
}

TEST_F(ClaimTest, ClaimRefusedByTheDatabaseSendsNothing) {
    auto items = Ready({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    Db().FailStatementsMatching(std::string("'") + kZhangSbxh + "', 1, 5", "disk I/O error");
    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), std::string(kZhangDesc) +
                               " 保存缴款信息失败，失败原因[执行数据库操作失败，请联系主管税务机关。]" +
                               kCRLF + Sent(kLiDesc));
    EXPECT_EQ(JKZB(kZhangSbxh), (std::vector<std::string>{"0", "0", "", "", "", ""}));
    EXPECT_EQ(Bureau().Received("J100").size(), 1u);
    // The database's own words are in the log for the user to read.
    bool logged = false;
    for (const auto& entry : Host().Debugger().Entries())
        logged = logged || entry.msg.find("disk I/O error") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(ClaimTest, ItemMadeInMemoryIsClaimedOnlyWhenItsDeclarationHasNoRow) {
    struct Case {
        const char* name;
        bool rowExists;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"no row yet", false, Sent(kZhangDesc)},
        {"a row of the same declaration", true, Elsewhere(kZhangDesc)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(Options());
        auto loaded = Ready({Row(kZhang, kZhangSbxh)});
        auto source = At(loaded.Get(), 0);
        if (!c.rowExists) Exec("delete from QOR_SCJY_JKZB");
        // A copy made by hand knows nothing of what the table holds.
        com::ComPtr<ISCJYTaxPayItem> copy;
        Manager().CreateTaxPayItem(&copy);
        for (auto set : std::vector<std::function<void(ISCJYTaxPayItem*)>>{
                 [&](ISCJYTaxPayItem* i) { i->SetNSRID(source->GetNSRID()); },
                 [&](ISCJYTaxPayItem* i) { i->SetSKSSQQ(source->GetSKSSQQ()); },
                 [&](ISCJYTaxPayItem* i) { i->SetSKSSQZ(source->GetSKSSQZ()); },
                 [&](ISCJYTaxPayItem* i) { i->SetBBLB(source->GetBBLB()); },
                 [&](ISCJYTaxPayItem* i) { i->SetSBLX(source->GetSBLX()); },
                 [&](ISCJYTaxPayItem* i) { i->SetSBXH(source->GetSBXH()); },
                 [&](ISCJYTaxPayItem* i) { i->SetSFXYDJUUID(source->GetSFXYDJUUID()); },
                 [&](ISCJYTaxPayItem* i) { i->SetSCJYSFXYItems(Agreements(source.Get()).Get()); },
                 [&](ISCJYTaxPayItem* i) { i->SetSCJYQSXXItem(Arrears(source.Get()).Get()); }})
            set(copy.Get());
        com::ComPtr<ISCJYTaxPayItems> list;
        Manager().CreateTaxPayItems(&list);
        list->Add(copy.Get());
        EXPECT_EQ(Manager().PayTax_SFXY(list.Get(), nullptr), -1);
        EXPECT_EQ(ErrorText(), c.line);
        EXPECT_EQ(Bureau().Received("J100").size(), c.rowExists ? 0u : 1u);
        EXPECT_EQ(JKZB(kZhangSbxh)[1], c.rowExists ? "0" : "5");
    }
}

TEST_F(ClaimTest, ChannelSetByTheViewIsNotStoredWhenNothingIsSent) {
    auto items = Ready({Row(kZhang, kZhangSbxh)});
    auto zhang = At(items.Get(), 0);
    zhang->SetJKLX(1); // the view's choice before its check
    zhang->SetSFXYDJUUID(u"NOPE");
    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), std::string(kZhangDesc) + " 找不到对应的三方协议[NOPE]。" + kCRLF);
    EXPECT_EQ(zhang->GetJKLX(), 0);
    EXPECT_EQ(zhang->GetJKZT(), 0);
    EXPECT_EQ(zhang->GetYBLSH(), u"");
    EXPECT_EQ(JKZB(kZhangSbxh), (std::vector<std::string>{"0", "0", "", "", "", ""}));
    // It still shows in the views of the other channels.
    EXPECT_EQ(Load({0, 3})->Count(), 1);
}

// On a database file as the host program has it: the claims of a batch are one commit (the
// accepted answers change nothing), and the verdicts of its feedback one more, however many
// items the batch holds. The bureau books the payments of the batch in one commit of its own
// file, before any answer comes back.
TEST_F(ClaimTest, OneDurableCommitPerBatchAndStepOnAFile) {
    const testdir::TestDir dir;
    const std::filesystem::path file = dir / "host.db";
    Stop();
    host::THostServiceOptions options = Options();
    options.databasePath = file.string();
    options.ledgerPath = file.string() + "-bureau";
    Start(options);
    auto items = Ready(ThreeRows());
    bureau::TStore* ledger = Bureau().Ledger().Store();
    ASSERT_TRUE(ledger);
    const int64_t before = Db().Commits(), booked = ledger->Commits();
    EXPECT_EQ(Manager().PayTax_SFXY(items.Get(), nullptr), -1);
    EXPECT_EQ(Db().Commits() - before, 1);
    EXPECT_EQ(ledger->Commits() - booked, 1);
    EXPECT_EQ(Manager().FeedBack_SFXY(items.Get(), nullptr), 0);
    EXPECT_EQ(Db().Commits() - before, 2);
    for (const char* sbxh : {kZhangSbxh, kLiSbxh, kLiSbxh2})
        EXPECT_EQ(Status(sbxh), 1) << sbxh;
    // The items are the plug-in's objects: released before it is unloaded.
    items = nullptr;
    Stop();
    // The file's header says WAL (read and write versions 2).
    std::ifstream header(file, std::ios::binary);
    char bytes[20] = {};
    header.read(bytes, sizeof bytes);
    EXPECT_EQ(bytes[18], 2);
    EXPECT_EQ(bytes[19], 2);
    header.close();
    Start(Options());
}
