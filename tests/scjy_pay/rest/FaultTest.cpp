// Bad answers of each later code, failed writes in each operation (the next run continues
// from what is stored), and the progress the operations show.
#include "RestFixture.h"

using namespace paytest;
namespace script = bureau::script;

namespace {

// Breaks one step at a time in the voucher, payment record, certificate and voiding operations,
// and checks what is reported and what remains stored. Bad answers are scripted at the bureau by
// request code; failed writes come from a database trigger. After a failed write the tests lift
// the fault, load again from the tables and repeat the operation, because a later run has nothing
// but the stored rows to continue from.
class FaultTest : public RestTest {
protected:
    // Keeps the position asked for, not the one reached: substr(12) drops "SetPosition(" and stoi
    // stops at the bracket, so "SetPosition(33)=>33" gives 33.
    static std::vector<int> Positions(const host::THostProgressView& view) {
        std::vector<int> positions;
        for (const auto& call : view.Calls())
            if (call.rfind("SetPosition(", 0) == 0) positions.push_back(std::stoi(call.substr(12)));
        return positions;
    }
    // Covers text that is not JSON, an empty body, a JSON null, a null data field, data holding
    // the text "null", and an answer with no data field at all.
    std::vector<bureau::TAction> BadAnswers() {
        return {script::Raw("not json"), script::Raw(""),          script::Raw("null"),
                script::DataNull(),      script::DataText("null"), script::Raw(R"({"type":"SUCCESS"})")};
    }
    // Blocks inserts into one table while reads go on working. The trigger has a fixed name, so
    // Mend must run before another table can be broken on the same host.
    void FailInserts(const std::string& table) {
        Exec("create trigger Broken before insert on " + table +
             " begin select raise(fail, 'disc full'); end");
    }
    void Mend() { Exec("drop trigger Broken"); }
};

TEST_F(FaultTest, VoucherAnswersWithoutDataStoreNothing) {
    for (const auto& action : BadAnswers()) {
        Stop();
        Start(Options());
        auto items = ReadyAll({Row(kZhang, kZhangSbxh)});
        Bureau().Script("J140", action);
        EXPECT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), -1);
        EXPECT_EQ(ErrorText(), "没有返回欠税信息。");
        EXPECT_EQ(Row1("select count(*) from QOR_SCJY_YHDJKPZXX"), "0");
        // Channel 0, print count 0 and an empty ticket number joined by slashes: the row looks as
        // if no voucher had been requested.
        EXPECT_EQ(Row1("select JKLX || '/' || DYCS || '/' || YHDDZSPHM from QOR_SCJY_JKZB"), "0/0/");
        EXPECT_TRUE(Host().GlobalAccess().PortalPlatform().Prints().empty());
    }
}

TEST_F(FaultTest, RecordAnswersWithoutDataEndTheDownload) {
    auto bad = BadAnswers();
    // For records an empty array counts as no data too, and must give the same message as the
    // malformed answers.
    bad.push_back(script::Edit([](bureau::Json& a) { a["data"] = bureau::Json::array(); }));
    for (const auto& action : bad) {
        Stop();
        Start(Options());
        InsertRows({Row(kZhang, kZhangSbxh)});
        Bureau().Script("J160", action);
        auto records = Records(false);
        EXPECT_EQ(ErrorText(), "没有返回缴款记录。");
        EXPECT_EQ(records->Count(), 0);
    }
    // A failed request is reported with its own reason, unlike an answer that arrived but held
    // nothing usable.
    Bureau().Script("J160", script::Fail(9001, "连接超时"));
    Records(false);
    EXPECT_EQ(ErrorText(), "下载缴款记录失败，失败原因为[连接超时]。");
}

TEST_F(FaultTest, FailedWritesLeaveRowsTheNextRunContinuesFrom) {
    auto items = ReadyAll({Row(kZhang, kZhangSbxh)});
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    // The ticket number is read from the row, since the bank payment at the bureau is made under
    // it.
    const std::string ticket = Row1("select YHDDZSPHM from QOR_SCJY_JKZB");
    ASSERT_TRUE(Bureau().Ledger().PayVoucherAtBank(ticket, "2024-04-10"));

    // The result cannot be stored: the row keeps waiting, the next query stores it.
    FailInserts("QOR_SCJY_JKZB");
    // The call returns 0 although the result could not be stored, so the row's state has to be
    // checked to notice the failure.
    EXPECT_EQ(Manager().GetTaxPaymentResult(At(items.Get(), 0).Get(), nullptr), 0);
    EXPECT_EQ(Status(kZhangSbxh), 0);
    Mend();
    // The default load covers channels 0 and 1 only and would miss this row, which is in channel 3
    // while its voucher is open.
    items = Load({0, 1, 2, 3});
    EXPECT_EQ(Manager().GetTaxPaymentResult(At(items.Get(), 0).Get(), nullptr), 0);
    EXPECT_EQ(Status(kZhangSbxh), 1);

    // The certificate cannot be stored: not issued; the next run asks again and keeps it.
    auto records = Records();
    FailInserts("QOR_SCJY_WSZMXX");
    EXPECT_EQ(Manager().WSZMOpening(records.Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), "保存完税证明信息失败。");
    Mend();
    records = Records();
    ASSERT_EQ(Manager().WSZMOpening(records.Get(), nullptr), 0) << ErrorText();
    // The first attempt had reached the bureau before its write failed, so two requests were sent
    // for the single stored certificate.
    EXPECT_EQ(Bodies("J148").size(), 2u);
    EXPECT_EQ(Row1("select count(*) from QOR_SCJY_WSZMXX"), "1");
}

TEST_F(FaultTest, AFailingCertificateBatchEndsTheIssuing) {
    auto items = ReadyAll({Row(kZhang, kZhangSbxh)});
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    ASSERT_TRUE(
        Bureau().Ledger().PayVoucherAtBank(Row1("select YHDDZSPHM from QOR_SCJY_JKZB"), "2024-04-10"));
    auto records = Records();
    // With 0 the batch fails before it hands back a single answer, so the one certificate counts
    // as failed.
    Bureau().FailBatchAfter(0, {9001, "批次执行失败"});
    EXPECT_EQ(Manager().WSZMOpening(records.Get(), nullptr), -1);
    // Only the summary at the start of the message is compared; the detail after it is left open.
    EXPECT_EQ(ErrorText().rfind("本次共开具1条申报记录的完税证明，其中开具成功0条，开具失败1条。", 0), 0u)
        << ErrorText();
    EXPECT_EQ(Row1("select count(*) from QOR_SCJY_WSZMXX"), "0");
}

TEST_F(FaultTest, VoidingGoesOnAfterAFailureAndReportsEachItem) {
    auto items = ReadyAll({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    // Li's request is recognised by the number 37010319850505234502 in its body, so Zhang's
    // voiding goes through and the summary reads 2, 1 and 1.
    Bureau().ScriptIf(
        "J141",
        [](const bureau::TExchange& e) { return e.body.find("37010319850505234502") != std::string::npos; },
        script::Fail(9001, "连接超时"));
    EXPECT_EQ(Manager().CancelYHJKPZ(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), std::string("本次共作废2条申报记录的缴款凭证，其中作废成功1条，作废失败1条。") +
                               kCRLF + "具体记录如下：" + kCRLF + kZhangDesc + " 作废成功。" + kCRLF +
                               kLiDesc + " 作废银行端缴款凭证失败，失败原因[连接超时]" + kCRLF);
    EXPECT_EQ(JKZB(kLiSbxh).at(0), "3"); // still the voucher's

    // Voided at the bureau but not stored: that item's line says so.
    FailInserts("QOR_SCJY_JKZB");
    items = Load({0, 1, 2, 3});
    auto li = Subset(items.Get(), {1});
    // The order of the reloaded list is not assumed: if position 1 is not Li's declaration,
    // position 0 is taken.
    if (rtl::U8(At(li.Get(), 0)->GetSBXH()) != kLiSbxh) li = Subset(items.Get(), {0});
    EXPECT_EQ(Manager().CancelYHJKPZ(li.Get(), nullptr), -1);
    EXPECT_NE(ErrorText().find(std::string(kLiDesc) + " 保存缴款信息失败，失败原因["), std::string::npos)
        << ErrorText();
}

TEST_F(FaultTest, ProgressOfThreePrints) {
    auto items = ReadyAll(ThreeRows());
    auto view = NewView();
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), view.Get()), 0) << ErrorText();
    // Each of three items is worth 100 / 3 = 33 in whole numbers, so the last position is 99 and
    // the window closes without reaching 100.
    EXPECT_EQ(Positions(*view), (std::vector<int>{0, 33, 66, 99}));
    EXPECT_EQ(view->Calls().front(), "Show(正在获取银行端缴税凭证,100,进度)");
    EXPECT_EQ(view->Calls().back(), "Close");
    EXPECT_EQ(Host().GlobalAccess().PortalPlatform().Prints().size(), 3u);
}

} // namespace
