// PayTax_YB and FeedBack_YB end to end: batches claimed and stored as sent, the debit
// requests accepted by the bureau and settled by its debit plan, the feedback asked once per
// serial number and applied to every batch of its request.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "HostAgent.h"
#include "RestFixture.h"
#include "f_Base64.h"
#include "rtl/WideString.h"

using namespace g3test;

namespace {

// Sending and asking are two separate steps on this path: Pay leaves the batches waiting, and only
// Feedback can settle them. Unlike PayTax, a 0 from Pay therefore says nothing about the debit
// itself.
class G3AsyncTest : public G3RestTest {
protected:
    int32_t Pay(com::ComPtr<ITaxPayG3PCItems>& items) {
        return Manager().PayTax_YB(agreement_.Get(), items, nullptr);
    }
    // Builds a new condition for every call, because FeedBack_YB writes to the one it is given.
    int32_t Feedback() {
        auto cond = Condition();
        return Manager().FeedBack_YB(cond.Get(), nullptr, nullptr);
    }
};

// Plain and cloud batches in one list part ways: the first two share a J026 request, the cloud
// batch goes out as J144. The serial number stored with each batch is what the feedback later asks
// by.
TEST_F(G3AsyncTest, APaymentIsStoredAsSentAndLaterFedBackAsPaid) {
    auto items = NewBatches({kSB0701, kSB0702});
    AddCloudBatch(items.Get());
    ASSERT_EQ(Pay(items), 0) << ErrorText();

    // One request per channel; every batch carries the serial number of its request.
    auto plain = Bureau().Received("J026");
    auto cloud = Bureau().Received("J144");
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(cloud.size(), 1u);
    const std::string plainSerial = Body(plain[0])["yblsh"].AsText();
    const std::string cloudSerial = Body(cloud[0])["yblsh"].AsText();
    EXPECT_NE(plainSerial, cloudSerial);
    EXPECT_EQ(Body(plain[0])["yzpzxhGridlb"].Count(), 2u);
    EXPECT_EQ(Body(cloud[0])["kpSkDTOs"][0]["sjje"].AsText(), "300.00");
    for (const char* w : {kSB0701.wysbh, kSB0702.wysbh}) {
        EXPECT_EQ(Stored(w, "KKFHDM"), "003");
        EXPECT_EQ(Stored(w, "YBLSH"), plainSerial);
        EXPECT_EQ(Declaration(w).JKZT, 5);
    }
    EXPECT_EQ(Stored(kCloudWysbh, "YBLSH"), cloudSerial);
    // The bureau has already debited, yet the rows above still say "003": the host learns of the
    // debit only by asking.
    EXPECT_EQ(Bureau().Ledger().FindPayment("J026", plainSerial)->state, "paid");

    // After a restart of the host the feedback finds the batches waiting in the table.
    ASSERT_EQ(Feedback(), 0) << ErrorText();
    EXPECT_EQ(ErrorText(), "缴款成功！");
    // Two plain batches share one serial number and so cost a single J023 question; the cloud
    // request is asked about through J145.
    EXPECT_EQ(Bureau().Received("J023").size(), 1u);
    EXPECT_EQ(Bureau().Received("J145").size(), 1u);
    for (const std::string& w :
         {std::string(kSB0701.wysbh), std::string(kSB0702.wysbh), std::string(kCloudWysbh)}) {
        EXPECT_EQ(Stored(w, "KKFHDM"), "000") << w;
        EXPECT_EQ(Declaration(w).JKZT, 1) << w;
        EXPECT_FALSE(Stored(w, "DZSPHM").empty());
    }
    EXPECT_EQ(Stored(kSB0701.wysbh, "printf('%.2f', SJSE)"), "151.50");
    EXPECT_EQ(Stored(kCloudWysbh, "printf('%.2f', SJSE)"), "300.00");
    // Paid: nothing is sent again.
    Bureau().ClearReceived();
    auto again = LoadAll();
    EXPECT_EQ(Pay(again), -1);
    EXPECT_TRUE(Bureau().Received("J026").empty());
}

// Pays one batch per case, then lets the ledger or a script decide the feedback. An answer that
// cannot be used leaves the batch at "003", an answer without a clear outcome makes it "004", and
// neither is told as a success.
TEST_F(G3AsyncTest, TheFeedbackOfEachOutcomeGivesItsCodeAndState) {
    struct Case {
        const char* name;
        bool cloud;
        std::string plan; // the bureau's debit state; empty: a scripted answer
        std::optional<bureau::TAction> answer;
        const char* code;
        int jkzt;
        int result;
        const char* sjse = nullptr; // stored, when it matters
    };
    // Wraps an edit so that it changes only the first voucher entry and leaves the rest of the
    // bureau's genuine answer alone.
    auto voucher = [](std::function<void(bureau::Json&)> edit) {
        return bureau::script::Edit([edit](bureau::Json& j) { edit(j["data"]["kkfkLb"][0]); });
    };
    // The two error codes differ in effect: 10043 says the bureau has no such request, which
    // settles the batch as "002", while 10042 says it is still working and keeps "003". Amounts
    // follow the rule of the file exchange: NaN, 1e300 and 0x10 are stored as 0.00 with the debit
    // still counted, and -5 makes the answer unusable.
    const std::vector<Case> cases = {
        {"plain paid", false, "paid", {}, "000", 1, 0},
        {"plain failed", false, "failed", {}, "002", 2, -1},
        {"plain partly", false, "paid", bureau::script::Edit([](bureau::Json& j) {
             // Repeats the voucher with "002" beside its entry of "000". One part debited and one
             // refused make the batch "001", and its declaration returns to 0.
             bureau::Json refused = j["data"]["kkfkLb"][0];
             refused["kkfhdm"] = "002";
             j["data"]["kkfkLb"].push_back(refused);
         }),
         "001", 0, 1},
        {"plain refused", false, "", bureau::script::ErrorCode("10043", "未找到该笔缴款请求"), "002", 2, -1},
        {"plain still working", false, "", bureau::script::ErrorCode("10042", "扣款处理中"), "003", 5, -1},
        {"plain not JSON", false, "", bureau::script::Raw("<html>"), "003", 5, -1},
        {"plain empty", false, "", bureau::script::Raw(""), "003", 5, -1},
        {"plain data null", false, "", bureau::script::DataNull(), "003", 5, -1},
        {"plain send fails", false, "", bureau::script::Fail(9002, "网关错误", "{\"errorCode\":\"500\"}"),
         "003", 5, -1},
        {"plain batch not named", false, "",
         bureau::script::Edit([](bureau::Json& j) { j["data"]["kkfkLb"][0]["szmxLb"][0]["yzpzxh"] = "Y0"; }),
         "003", 5, -1},
        // Only the explicit "002" means not debited; an unknown or absent code is unclear.
        {"plain unknown code", false, "paid", voucher([](bureau::Json& v) { v["kkfhdm"] = "x"; }), "004", 6,
         1},
        {"plain without a code", false, "paid", voucher([](bureau::Json& v) { v.erase("kkfhdm"); }), "004", 6,
         1},
        {"plain NaN", false, "paid", voucher([](bureau::Json& v) { v["sjse"] = "NaN"; }), "000", 1, 0,
         "0.00"},
        {"plain 1e300", false, "paid", voucher([](bureau::Json& v) { v["sjse"] = "1e300"; }), "000", 1, 0,
         "0.00"},
        {"plain 0x10", false, "paid", voucher([](bureau::Json& v) { v["sjse"] = "0x10"; }), "000", 1, 0,
         "0.00"},
        {"plain amount", false, "paid", {}, "000", 1, 0, "200.00"},
        {"plain -5", false, "paid", voucher([](bureau::Json& v) { v["sjse"] = "-5"; }), "003", 5, -1, "0.00"},
        {"cloud paid", true, "paid", {}, "000", 1, 0},
        {"cloud error", true, "failed", {}, "002", 2, -1},
        {"cloud ZTBM", true, "undetermined", {}, "004", 6, 1},
        {"cloud other code", true, "",
         bureau::script::Edit([](bureau::Json& j) { j["data"][0]["code"] = "WAIT"; }), "004", 6, 1},
        {"cloud not named", true, "",
         bureau::script::Edit([](bureau::Json& j) { j["data"] = bureau::Json::array(); }), "003", 5, -1},
        {"cloud data not array", true, "", bureau::script::Edit([](bureau::Json& j) { j["data"] = "x"; }),
         "003", 5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        // Set before the payment, because the bureau settles a request by the plan in force when
        // it accepts it.
        if (!c.plan.empty()) Bureau().Ledger().defaultDebit = bureau::TDebitPlan{c.plan, "", 0};
        com::ComPtr<ITaxPayG3PCItems> items;
        Manager().CreatePCItems(&items);
        const std::string wysbh = c.cloud ? kCloudWysbh : kSB0702.wysbh;
        if (c.cloud)
            AddCloudBatch(items.Get());
        else
            AddBatch(items.Get(), kSB0702);
        // Sending succeeds in every case, even where the debit fails; the difference appears only
        // in the feedback.
        ASSERT_EQ(Pay(items), 0) << ErrorText();
        // Scripted after the payment and on the feedback's own code, so the request itself is
        // handled normally.
        if (c.answer) Bureau().Script(c.cloud ? "J145" : "J023", *c.answer);
        EXPECT_EQ(Feedback(), c.result) << ErrorText();
        EXPECT_EQ(Stored(wysbh, "KKFHDM"), c.code);
        EXPECT_EQ(Declaration(wysbh).JKZT, c.jkzt);
        if (c.sjse) {
            EXPECT_EQ(Stored(wysbh, "printf('%.2f', SJSE)"), c.sjse);
        }
        // Whatever the answer, success is told only of a batch the bureau debited.
        EXPECT_EQ(ErrorText() == "缴款成功！", std::string(c.code) == "000");
        // A refused serial number is forgotten, so that the batch can be paid again.
        if (std::string(c.name) == "plain refused") {
            EXPECT_EQ(Stored(wysbh, "YBLSH"), "");
        }
    }
}

// A batch that the answer leaves out has no outcome yet. It must keep waiting although its request
// was answered, and the whole must not be reported as paid.
TEST_F(G3AsyncTest, AnAnswerNamingOneOfTwoBatchesOfARequestKeepsTheOtherWaitingAndIsNoSuccess) {
    auto items = NewBatches({kSB0701, kSB0702});
    ASSERT_EQ(Pay(items), 0) << ErrorText();
    ASSERT_EQ(Bureau().Received("J026").size(), 1u);
    // Keeps only the entry of SB0701, as if the bureau had answered for half of the request.
    Bureau().Script("J023", bureau::script::Edit([](bureau::Json& j) {
                        auto& vouchers = j["data"]["kkfkLb"];
                        bureau::Json first = bureau::Json::array();
                        for (auto& v : vouchers)
                            if (v["szmxLb"][0]["yzpzxh"] == kSB0701.yzpzxh) first.push_back(v);
                        vouchers = first;
                    }));
    EXPECT_EQ(Feedback(), -1);
    EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "000");
    EXPECT_EQ(Stored(kSB0702.wysbh, "KKFHDM"), "003");
    EXPECT_EQ(Declaration(kSB0702.wysbh).JKZT, 5);
    EXPECT_EQ(ErrorText(), "缴款失败！\n\r[2024年05月][综合所得预扣预缴表]缴款成功，扣款金额[151.50]！\r\n"
                           "[2024年05月][分类所得代扣代缴表]没有返回缴款结果。");
    // Asked again, the bureau names it.
    Bureau().ClearScripts();
    // The first batch is settled by now, so the result depends only on the one that was still
    // waiting.
    EXPECT_EQ(Feedback(), 0) << ErrorText();
    EXPECT_EQ(Stored(kSB0702.wysbh, "KKFHDM"), "000");
}

// Of the types tried here, 0019 alone changes the request to J053, where the usual content travels
// inside an envelope next to the encrypted file. The others stay with J026, with an encrypted file
// or without.
TEST_F(G3AsyncTest, TheCertificateTypeChoosesTheRequestAndTheEnvelopeCarriesTheEncryptedFile) {
    struct Case {
        const char* type;
        const char* code;
        bool encrypted;
    };
    for (const Case& c :
         {Case{"", "J026", false}, Case{"0016", "J026", true}, Case{"0017", "J026", true},
          Case{"0019", "J053", true}, Case{"0020", "J026", true}, Case{"0018", "J026", false}}) {
        SCOPED_TRACE(c.type);
        Restart();
        Services().Certificates().SetCertType(c.type);
        auto items = NewBatches({kSB0701});
        ASSERT_EQ(Pay(items), 0) << ErrorText();
        auto sent = Bureau().Received(c.code);
        ASSERT_EQ(sent.size(), 1u);
        // The other request code must stay unused, or the batch would have been sent twice.
        EXPECT_EQ(Bureau().Received(std::string(c.code) == "J026" ? "J053" : "J026").size(), 0u);
        // The certificate files go once they were read.
        size_t left = 0;
        for (auto& entry : std::filesystem::directory_iterator(rtl::U8(Services().Folders().GetTempDir())))
            left += entry.path().string().find("_CAJK") != std::string::npos;
        EXPECT_EQ(left, 0u);
        if (std::string(c.code) != "J053") continue;
        const json::Value envelope = Body(sent[0]);
        EXPECT_EQ(envelope["cajmfs"].AsText(), "0019");
        std::string gbk, file;
        // The inner request is Base64 over text in code page 936, so it has to be converted to
        // UTF-8 before it can be parsed.
        Base64DecodeString(envelope["data"].AsText(), gbk);
        const auto plain = json::Parse(rtl::Cp936ToUtf8(gbk));
        ASSERT_TRUE(plain);
        EXPECT_EQ((*plain)["zzdjxh"].AsText(), kAgentDjxh);
        EXPECT_EQ((*plain)["yzpzxhGridlb"][0]["yzpzxh"].AsText(), kSB0701.yzpzxh);
        // The serial number stands on the envelope only, and it must be the one stored with the
        // batch, or the feedback could not be matched.
        EXPECT_FALSE(plain->Has("yblsh"));
        EXPECT_EQ(envelope["yblsh"].AsText(), Stored(kSB0701.wysbh, "YBLSH"));
        // The file decrypts under the host's key to the certificate text.
        Base64DecodeString(envelope["cafile"].AsText(), file);
        // DecryptFile reads from a path, so the decoded bytes are written to the temp folder
        // first.
        const std::string path = rtl::U8(Services().Folders().GetTempDir()) + "cafile.dat";
        SaveStringToFile(file, path);
        std::string decrypted;
        ASSERT_TRUE(
            host::THostCertificates::DecryptFile(path, Services().Certificates().FileKey(), decrypted));
        EXPECT_EQ(decrypted, "CA");
        EXPECT_FALSE(host::THostCertificates::DecryptFile(path, std::string(64, '0'), decrypted));
    }
}

// The channels fail independently: the plain batch needs the certificate and stays behind, while
// the cloud batch still goes out. That makes the result 1 instead of -1.
TEST_F(G3AsyncTest, AFailedEncryptionSendsNothingOnThatChannel) {
    Services().Certificates().SetCertType("0019");
    Services().Certificates().FailNextEncryption("证书未插入");
    auto items = NewBatches({kSB0701});
    AddCloudBatch(items.Get());
    EXPECT_EQ(Pay(items), 1);
    EXPECT_EQ(ErrorText(), "证书未插入");
    EXPECT_TRUE(Bureau().Received("J053").empty());
    EXPECT_EQ(Bureau().Received("J144").size(), 1u);
}

TEST_F(G3AsyncTest, AFailedWriteBackRollsBackAndSendsNothing) {
    // Only the second form fails to save, which makes the rollback visible: SB0701 must return to
    // 0 as well, and neither of the two batches keeps a row.
    Services().Declarations().Manager("SB0702")->FailNext("Save", {7, "申报表保存失败"});
    auto items = NewBatches({kSB0701, kSB0702});
    EXPECT_EQ(Pay(items), -1);
    EXPECT_EQ(ErrorText(), "申报表保存失败");
    EXPECT_TRUE(Bureau().Received("J026").empty());
    EXPECT_TRUE(Rows("SELECT * FROM JKZB").empty());
    EXPECT_EQ(Declaration(kSB0701.wysbh).JKZT, 0);
    // The batches can be paid as they are.
    EXPECT_EQ(Pay(items), 0) << ErrorText();
}

// The second list repeats a batch that is already waiting. The claim refuses that one and sends
// the other, which gives the result 1 and a message about the batch held back.
TEST_F(G3AsyncTest, ABatchSentElsewhereIsNotSentAgain) {
    auto first = NewBatches({kSB0701});
    ASSERT_EQ(Pay(first), 0);
    auto second = NewBatches({kSB0701, kSB0702});
    EXPECT_EQ(Pay(second), 1);
    auto sent = Bureau().Received("J026");
    ASSERT_EQ(sent.size(), 2u);
    // The second request names a single voucher, that of SB0702, so SB0701 was dropped before the
    // request was built.
    EXPECT_EQ(Body(sent[1])["yzpzxhGridlb"].Count(), 1u);
    EXPECT_EQ(Body(sent[1])["yzpzxhGridlb"][0]["yzpzxh"].AsText(), kSB0702.yzpzxh);
    EXPECT_NE(ErrorText().find("正在其他地方缴款"), std::string::npos);
}

// With no waiting batch the call returns -1 with a notice for the user, and a null condition gives
// -1 too.
TEST_F(G3AsyncTest, NothingToAskForIsANotice) {
    auto cond = Condition();
    EXPECT_EQ(Manager().FeedBack_YB(cond.Get(), nullptr, nullptr), -1);
    EXPECT_EQ(ErrorText(), "没有需要获取反馈的数据！");
    // FeedBack_YB itself sets the state in the condition it was given, narrowing the search to
    // waiting batches.
    EXPECT_EQ(cond->GetJKZT(), 5);
    EXPECT_EQ(Manager().FeedBack_YB(nullptr, nullptr, nullptr), -1);
}

} // namespace

namespace {

// Both ways of paying use "003" for a waiting batch, so the code alone does not say who has to
// ask. A debit sent as a file is left to FeedBack, and here it must neither be asked about nor
// changed.
TEST_F(G3AsyncTest, ADebitOverTheFileExchangeAwaitingFeedbackIsNotAskedHere) {
    Exec("INSERT INTO JKZB (KJYWRID, WYSBH, YZPZXH, SDYF, BBLB, KKFHDM, YBLSH) VALUES (" +
         std::to_string(AgentId()) + ", '" + kSB0701.wysbh + "', '" + kSB0701.yzpzxh +
         "', '2024-05', 'SB0701', '003', '')");
    EXPECT_EQ(Feedback(), -1);
    EXPECT_EQ(ErrorText(), "没有需要获取反馈的数据！");
    EXPECT_TRUE(Bureau().Received("J023").empty());
    EXPECT_EQ(Stored(kSB0701.wysbh, "KKFHDM"), "003");
}

} // namespace
