// DownLoadMX, DownLoadXY and DownLoadYHXX end to end: the bureau's arrears become batches
// (6043 for plain declarations, J142 for cloud ones), its agreements replace the stored ones,
// and the payer accounts come from the agreements and the registered accounts.
#include <gtest/gtest.h>

#include "RestFixture.h"

using namespace g3test;

namespace {

class G3DownloadTest : public G3RestTest {
protected:
    // The default months cover both channels: the plain declarations lie in May and the cloud one
    // in June. A test that wants a single channel narrows the range to one month.
    int32_t Download(com::ComPtr<ITaxPayG3PCItems>& items, const char* from = "2024-05",
                     const char* to = "2024-06") {
        auto cond = Condition(from, to);
        return Manager().DownLoadMX(items, cond.Get(), nullptr);
    }
};

TEST_F(G3DownloadTest, ArrearsOfBothChannelsBecomeBatchesThatCanBePaid) {
    com::ComPtr<ITaxPayG3PCItems> items;
    ASSERT_EQ(Download(items), 0) << ErrorText();
    // Four plain declarations and one cloud declaration give five batches in a single list.
    ASSERT_EQ(items->Count(), 5);
    auto arrears = Bureau().Received("6043");
    // The plain declarations travel together in one 6043 request, joined by commas, and not in one
    // request each.
    ASSERT_EQ(arrears.size(), 1u);
    EXPECT_EQ(arrears[0].wysbhList,
              std::string(kSB0701.wysbh) + "," + kSB0702.wysbh + "," + kSB0703.wysbh + "," + kSB0636.wysbh);
    auto cloud = Bureau().Received("J142");
    ASSERT_EQ(cloud.size(), 1u);
    EXPECT_NE(cloud[0].body.find("\"sbxhs\":[10013701000000600001]"), std::string::npos) << cloud[0].body;

    // Batches are looked up by WYSBH, so the test does not depend on the order in which the two
    // channels fill the list.
    auto first = At(items.Get(), items->IndexOfWYSBH(rtl::W(kSB0701.wysbh)));
    EXPECT_EQ(first->GetYZPZXH(), rtl::W(kSB0701.yzpzxh));
    EXPECT_EQ(first->GetYBTSE(), rtl::Currency::FromDouble(151.50));
    com::ComPtr<ITaxPayG3ZSPMItems> zspms;
    first->GetZSPMs(&zspms);
    ASSERT_EQ(zspms->Count(), 2);
    com::ComPtr<ITaxPayG3ZSPMItem> line;
    zspms->GetItem(1, &line);
    EXPECT_EQ(line->GetYZPZMXXH(), 2);
    // The rate is held in percent, so 20 stands for a rate of 0.2 in the arrears file.
    EXPECT_EQ(line->GetSL(), rtl::Currency::FromDouble(20));
    EXPECT_EQ(line->GetZSPMMC(), u"劳务报酬所得");
    auto cloudBatch = At(items.Get(), items->IndexOfWYSBH(rtl::W(kCloudWysbh)));
    EXPECT_EQ(cloudBatch->GetSBXH(), rtl::W(kCloudSbxh));
    EXPECT_EQ(cloudBatch->GetYBTSE(), rtl::Currency::FromDouble(300));
    // This check has to come before PayTax_YB, because the JKZB rows counted further down appear
    // only once payment has begun.
    EXPECT_TRUE(Rows("SELECT * FROM JKZB").empty()) << "nothing is stored by the download";

    // Downloaded batches pay as they are: the bureau accepts their levy lines.
    ASSERT_EQ(Manager().PayTax_YB(agreement_.Get(), items, nullptr), 0) << ErrorText();
    auto fcond = Condition();
    ASSERT_EQ(Manager().FeedBack_YB(fcond.Get(), nullptr, nullptr), 0) << ErrorText();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM JKZB WHERE KKFHDM='000'"), "5");
    // Paid: the next download finds nothing owed.
    com::ComPtr<ITaxPayG3PCItems> again;
    // The seeded declarations are still there, so the -1 below comes from the payments made above
    // and not from an empty range of months.
    Bureau().ClearReceived();
    EXPECT_EQ(Download(again), -1);
}

TEST_F(G3DownloadTest, ALineOfAnUnknownDeclarationIsSkippedAndTheRestIsRead) {
    // Three lines: one for a WYSBH that no declaration has, and two for SB0702 that must merge
    // into one batch. The first of those has an unreadable yzpzmxxh, the second has none at all.
    const std::string file =
        "<taxML><yzxxGrid>"
        "<yzxxGridlb><wysbh>W999</wysbh><yzpzxh>Y999</yzpzxh><ybtse>5</ybtse></yzxxGridlb>"
        "<yzxxGridlb><wysbh>" +
        std::string(kSB0702.wysbh) +
        "</wysbh><yzpzxh>Y2</yzpzxh><yzpzmxxh>x</yzpzmxxh>"
        "<ybtse>12.345</ybtse><sl1>0.2</sl1><jkqx>2024-06-15</jkqx></yzxxGridlb>"
        "<yzxxGridlb><wysbh>" +
        std::string(kSB0702.wysbh) +
        "</wysbh><yzpzxh>Y2</yzpzxh><ybtse>1</ybtse>"
        "<jkqx>2024-06-20</jkqx></yzxxGridlb>"
        "</yzxxGrid></taxML>";
    Bureau().Script("6043", bureau::script::ReplyFiles({{"SB_HEAD.xml", "<head/>"}, {"qsxx.xml", file}}));
    com::ComPtr<ITaxPayG3PCItems> items;
    ASSERT_EQ(Download(items, "2024-05", "2024-05"), 0) << ErrorText();
    ASSERT_EQ(items->Count(), 1);
    auto batch = At(items.Get(), 0);
    // 12.345 and 1 add up to 13.345, which is kept as 13.35 because amounts are rounded to two
    // decimals, the half upwards.
    EXPECT_EQ(batch->GetYBTSE(), rtl::Currency::FromDouble(13.35));
    // The lines carry 15 and 20 June; the batch ends up with the 20th.
    EXPECT_EQ(batch->GetJKQX(), StrToDateTimeEx("2024-06-20"));
    com::ComPtr<ITaxPayG3ZSPMItems> zspms;
    batch->GetZSPMs(&zspms);
    com::ComPtr<ITaxPayG3ZSPMItem> first, second;
    zspms->GetItem(0, &first);
    zspms->GetItem(1, &second);
    // Text that is not a number gives -1, while a missing element gives 0, so the two remain
    // distinguishable.
    EXPECT_EQ(first->GetYZPZMXXH(), -1);
    EXPECT_EQ(second->GetYZPZMXXH(), 0);
}

TEST_F(G3DownloadTest, BadAnswersAndNothingToAskGiveClearResults) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* code;
        // Left empty when the case fails before any answer matters; code is then an empty string
        // and nothing is scripted.
        std::optional<bureau::TAction> action;
        int32_t errorCode;
        std::string text;
    };
    // The month picks the channel under test: June reaches only J142, May only 6043. A gateway
    // failure keeps its own code and text. A file that does not parse counts as not found
    // (2006004), while one that parses but has no lines, or holds a negative amount paid, is
    // illegal as a whole (2006005), unlike an unknown declaration, which costs only its own line.
    const std::vector<Case> cases = {
        {"no declaration of the months", "2023-01", "2023-02", "", {}, 1, "当前无待缴款申报记录。"},
        {"empty upper bound", "2024-05", "", "", {}, 1, "当前无待缴款申报记录。"},
        {"J142 not JSON", "2024-06", "2024-06", "J142", bureau::script::Raw("<html>"), 1,
         "下载欠税信息非标准格式，请联系主管税务机关。"},
        {"J142 data not an array", "2024-06", "2024-06", "J142", bureau::script::DataText("x"), 1,
         "下载欠税信息非标准格式，请联系主管税务机关。"},
        {"J142 refused", "2024-06", "2024-06", "J142", bureau::script::Refuse("系统繁忙"), 1, "系统繁忙"},
        {"6043 gateway", "2024-05", "2024-05", "6043", bureau::script::Fail(9002, "网关拒绝"), 9002,
         "网关拒绝"},
        {"6043 head only", "2024-05", "2024-05", "6043",
         bureau::script::ReplyFiles({{"SB_HEAD.xml", "<head/>"}}), 1,
         "2024年05月未查询到您的欠税信息，请稍后点击【查询】按钮尝试重新获取。"},
        {"6043 file not XML", "2024-05", "2024-05", "6043",
         bureau::script::ReplyFiles({{"SB_HEAD.xml", "<head/>"}, {"qsxx.xml", "not <xml"}}), 2006004,
         "获取欠税明细信息失败，未找到欠税明细文件！"},
        {"6043 without lines", "2024-05", "2024-05", "6043",
         bureau::script::ReplyFiles({{"SB_HEAD.xml", "<head/>"}, {"qsxx.xml", "<taxML><yzxxGrid/></taxML>"}}),
         2006005, "处理欠税明细信息出错！具体信息：欠税明细文件非法！"},
        {"6043 a negative amount paid", "2024-05", "2024-05", "6043",
         bureau::script::ReplyFiles(
             {{"SB_HEAD.xml", "<head/>"},
              {"qsxx.xml", "<taxML><yzxxGrid><yzxxGridlb><wysbh>" + std::string(kSB0702.wysbh) +
                               "</wysbh><ybtse>5</ybtse><yjse>-1000.00</yjse></yzxxGridlb>"
                               "</yzxxGrid></taxML>"}}),
         2006005, "处理欠税明细信息出错！具体信息：欠税明细文件非法！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An answer scripted for one case must not be left to reply to the next.
        Bureau().ClearScripts();
        if (c.action) Bureau().Script(c.code, *c.action);
        com::ComPtr<ITaxPayG3PCItems> items;
        EXPECT_EQ(Download(items, c.from, c.to), -1);
        EXPECT_EQ(ErrorCode(), c.errorCode);
        EXPECT_EQ(ErrorText(), c.text);
        // The pointer starts out null for each case, so the download must hand back an empty list
        // even when it fails; without one this line would dereference null.
        EXPECT_EQ(items->Count(), 0);
    }
}

TEST_F(G3DownloadTest, AgreementsReplaceTheStoredOnesAndABadAnswerKeepsThem) {
    // With the table emptied first, the row checked below can only have come from the download.
    Exec("DELETE FROM SFXY");
    com::ComPtr<ITaxPayG3XYItems> agreements;
    ASSERT_EQ(Manager().DownLoadXY(agreements, nullptr), 0) << ErrorText();
    ASSERT_EQ(agreements->Count(), 1);
    EXPECT_EQ(Cell("SELECT SFXYH || '/' || JKZH || '/' || XZQHSZDM FROM SFXY"),
              std::string(kSfxyh) + "/" + kAccount + "/370102");
    // Neither a data field that is text nor an empty body may touch the table, so the stored
    // agreements can be replaced only after the answer has been read successfully.
    for (auto action : {bureau::script::DataText("x"), bureau::script::Raw("")}) {
        Bureau().Script("J143", action);
        EXPECT_EQ(Manager().DownLoadXY(agreements, nullptr), -1);
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM SFXY"), "1");
    }
    // Two agreements of one number: the later verified one stays.
    Bureau().Script("J143", bureau::script::Edit([](bureau::Json& j) {
                        bureau::Json older = j["data"][0];
                        older["sfxyyztgRq"] = "2020-01-01";
                        older["jkzh"] = "OLD";
                        j["data"].push_back(older);
                    }));
    ASSERT_EQ(Manager().DownLoadXY(agreements, nullptr), 0);
    // group_concat joins the rows of the table, so a second stored agreement would show up here as
    // well as a wrong one.
    EXPECT_EQ(Cell("SELECT group_concat(JKZH) FROM SFXY"), kAccount);
}

TEST_F(G3DownloadTest, PayerAccountsComeFromTheAgreementsAndTheRegisteredAccounts) {
    com::ComPtr<ITaxPayG3YHXXItems> accounts;
    ASSERT_EQ(Manager().DownLoadYHXX(accounts, nullptr), 0) << ErrorText();
    // One account comes from the agreement (J143), the other from the registered accounts (J173).
    ASSERT_EQ(accounts->Count(), 2);
    com::ComPtr<ITaxPayG3YHXXItem> account;
    accounts->FindByFKRZH(rtl::W(kAccount), &account);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->GetKHYHMC(), u"中国工商银行济南历下支行");
    accounts->FindByFKRZH(u"6217001602000000099", &account);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->GetFKRMC(), u"济南某某合伙企业");

    // The same number twice, with blanks around it the first time: one account.
    Bureau().Script("J143", bureau::script::Edit(
                                [](bureau::Json& j) { j["data"][0]["jkzh"] = " 6217001602000000099 "; }));
    ASSERT_EQ(Manager().DownLoadYHXX(accounts, nullptr), 0);
    EXPECT_EQ(accounts->Count(), 1);
    accounts->FindByFKRZH(u"6217001602000000099", &account);
    // This is the bank name that came with the agreement's account above, so the merged account
    // must still carry it.
    EXPECT_EQ(account->GetKHYHMC(), u"中国工商银行济南历下支行");

    Bureau().ClearReceived();
    Bureau().Script("J143", bureau::script::Fail(9002, "网关拒绝"));
    // The agreements are asked for first, and their failure ends the call: J173 is not sent, and
    // the list, which held one account, is emptied.
    EXPECT_EQ(Manager().DownLoadYHXX(accounts, nullptr), -1);
    EXPECT_EQ(ErrorText(), "网关拒绝");
    EXPECT_EQ(accounts->Count(), 0);
    EXPECT_TRUE(Bureau().Received("J173").empty());
}

} // namespace

TEST_F(G3DownloadTest, AnSbxhGoesAsANumberOnlyWhenItReadsBackAsTheSameText) {
    // The first number lies above the signed 64-bit range but below the unsigned maximum
    // 18446744073709551615, so it goes unquoted. Twenty nines exceed that maximum, and 0012345
    // would read back as 12345, so both must go as text to keep their digits.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"10013701000000600001", "10013701000000600001"},
        {"0012345", "\"0012345\""},
        {"99999999999999999999", "\"99999999999999999999\""},
        {"0", "0"},
        {"S1", "\"S1\""},
    };
    for (const auto& [sbxh, sent] : cases) {
        SCOPED_TRACE(sbxh);
        Restart();
        Bureau().ClearReceived();
        // The seed already has the cloud declaration with this number, in June. The others are
        // added in July, where the range below finds them alone.
        if (sbxh != kCloudSbxh) {
            host::TDeclareRecord cloud;
            cloud.KJYWRID = AgentId();
            cloud.DJXH = kAgentDjxh;
            cloud.WYSBH = "W-" + sbxh;
            cloud.BBLB = "SB0701";
            cloud.SDYF = "2024-07";
            // This flag sends the declaration through J142 and not 6043.
            cloud.ISCLOUD = true;
            cloud.SBXH = sbxh;
            Services().Declarations().Add(cloud);
        }
        auto cond =
            Condition(sbxh == kCloudSbxh ? "2024-06" : "2024-07", sbxh == kCloudSbxh ? "2024-06" : "2024-07");
        com::ComPtr<ITaxPayG3PCItems> items;
        // The result is ignored on purpose: the numbers are made up and only the request is under
        // test.
        Manager().DownLoadMX(items, cond.Get(), nullptr);
        EXPECT_NE(ErrorCode(), 1000001) << ErrorText();
        auto asked = Bureau().Received("J142");
        ASSERT_EQ(asked.size(), 1u);
        // The brackets are part of the search text, so the list must hold exactly this one number.
        EXPECT_NE(asked[0].body.find("\"sbxhs\":[" + sent + "]"), std::string::npos) << asked[0].body;
    }
}

TEST_F(G3DownloadTest, AmountsAndRatesOfTheArrearsFileAreReadAsPlainDecimals) {
    struct Case {
        const char* ybtse;
        const char* sl1;
        double owed, rate;
    };
    // C's strtod would accept 0x10, 1e3, NaN and inf; here they count as unreadable and become 0,
    // without failing the download. Blanks around a number are dropped. Rates are turned into
    // percent: 0.2 becomes 20 and 0.03 becomes 3.
    const std::vector<Case> cases = {
        {"12.345", "0.2", 12.35, 20}, {"0x10", "0x1", 0, 0},  {"1e3", "1e-1", 0, 0},
        {"NaN", "NaN", 0, 0},         {"1e300", "inf", 0, 0}, {" 7 ", " 0.03 ", 7, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ybtse);
        const std::string file = "<taxML><yzxxGrid><yzxxGridlb><wysbh>" + std::string(kSB0702.wysbh) +
                                 "</wysbh><ybtse>" + c.ybtse + "</ybtse><sl1>" + c.sl1 +
                                 "</sl1></yzxxGridlb></yzxxGrid></taxML>";
        Bureau().ClearScripts();
        Bureau().Script("6043", bureau::script::ReplyFiles({{"SB_HEAD.xml", "<head/>"}, {"qsxx.xml", file}}));
        com::ComPtr<ITaxPayG3PCItems> items;
        ASSERT_EQ(Download(items, "2024-05", "2024-05"), 0) << ErrorText();
        // Even an amount read as 0 leaves a batch with its levy line, so index 0 exists in each
        // case.
        auto batch = At(items.Get(), 0);
        EXPECT_EQ(batch->GetYBTSE(), rtl::Currency::FromDouble(c.owed));
        com::ComPtr<ITaxPayG3ZSPMItems> zspms;
        batch->GetZSPMs(&zspms);
        com::ComPtr<ITaxPayG3ZSPMItem> line;
        zspms->GetItem(0, &line);
        EXPECT_EQ(line->GetSL(), rtl::Currency::FromDouble(c.rate));
    }
}
