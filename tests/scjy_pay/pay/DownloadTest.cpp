// Arrears (J099) and agreements (J120) from the bureau, the agreement chosen by tax office,
// and the agreements stored per investor.
#include <gtest/gtest.h>

#include "PayFixture.h"

using namespace paytest;
namespace script = bureau::script;

namespace {

// The case tables below hold lambdas that take this type by reference, so a fault is arranged
// inside the loop, on the host that has just been started, and not while the table is being built.
class DownloadTest : public PayTest {};

const char kZhangJ099[] = R"({"nsrdah":"37010219800101123401","sbxhs":["10013701000000500001"]})";
// Compared as a whole string, so the order of the members and the unescaped UTF-8 name are part of
// what the test fixes.
const char kZhangJ120[] =
    R"({"djxh":"10213701000000100001","zjlxdm":"201","zjhm":"370102198001011234","xm":"张三","gjdqdm":"156"})";

// The description and the space after it are joined without a condition, so an item with an empty
// description is expected as a line that starts with a space. The line break at the end lets the
// lines of several items follow one another directly.
std::string QSXXLine(const std::string& who, const std::string& reason) {
    return who + " 获取欠税信息失败，失败原因[" + reason + "]" + kCRLF;
}
// Unlike the arrears line, this one stands below a summary line that gives the totals, so a test
// joins the two to get the whole error text.
std::string SFXYLine(const std::string& who, const std::string& reason) {
    return who + " 获取失败，失败原因为[" + reason + "]，请稍候通过【更新三方协议】再次进行获取。" + kCRLF;
}

} // namespace

// Both downloads return -1 here without leaving a message, so a result of -1 does not by itself
// mean that there is an error text to show.
TEST_F(DownloadTest, NilOrEmptyListsDoNothing) {
    auto view = NewView();
    com::ComPtr<ISCJYTaxPayItems> none;
    com::ComPtr<ISCJYTaxPayItems> empty;
    Manager().CreateTaxPayItems(&empty);
    EXPECT_EQ(Manager().DownLoadQSXX(none, view.Get()), -1);
    EXPECT_EQ(Manager().DownloadSFXY(none, view.Get()), -1);
    EXPECT_EQ(Manager().DownLoadQSXX(empty, view.Get()), -1);
    EXPECT_EQ(Manager().DownloadSFXY(empty, view.Get()), -1);
    EXPECT_EQ(ErrorText(), "");
    // The progress view is not even shown and no request goes out, which means the list is checked
    // before either of them.
    EXPECT_TRUE(view->Calls().empty());
    EXPECT_TRUE(Bureau().Received().empty());
}

// What one J099 exchange leaves in the item: result, fetch state, amounts and the line.
TEST_F(DownloadTest, ArrearsOutcomes) {
    struct Case {
        const char* name;
        std::string sbxh;
        // Null leaves the bureau's own answer in place. The loop tests for it first, because
        // calling an empty std::function throws.
        std::function<void(DownloadTest&)> arrange;
        int32_t result, fetchState;
        std::string ybtye, version; // of the arrears record afterwards ("9.99"/"old" = kept)
        std::string line;
    };
    const std::string zhang = kZhangDesc;
    // The result is 0 exactly when the fetch state is 0. State 6 means that an answer came but
    // held no arrears that could be read, and -1 that the request failed, was refused or was not
    // made. A missing amount is no failure: it is stored as 0.00 and the version still changes
    // from "old" to "1".
    const std::vector<Case> cases = {
        {"owed", kZhangSbxh, nullptr, 0, 0, "1234.50", "1", ""},
        {"nothing owed", kZhangSettled, nullptr, -1, 6, "9.99", "old", QSXXLine(zhang, "没有返回欠税信息。")},
        {"data null", kZhangSbxh, [](DownloadTest& t) { t.Bureau().Script("J099", script::DataNull()); }, -1,
         6, "9.99", "old", QSXXLine(zhang, "没有返回欠税信息。")},
        {"data text null", kZhangSbxh,
         [](DownloadTest& t) { t.Bureau().Script("J099", script::DataText("null")); }, -1, 6, "9.99", "old",
         QSXXLine(zhang, "没有返回欠税信息。")},
        {"not JSON", kZhangSbxh,
         [](DownloadTest& t) { t.Bureau().Script("J099", script::Raw("<html>忙</html>")); }, -1, 6, "9.99",
         "old", QSXXLine(zhang, "没有返回欠税信息。")},
        {"empty answer", kZhangSbxh, [](DownloadTest& t) { t.Bureau().Script("J099", script::Raw("")); }, -1,
         6, "9.99", "old", QSXXLine(zhang, "没有返回欠税信息。")},
        {"amount missing", kZhangSbxh,
         [](DownloadTest& t) { t.Bureau().Script("J099", script::DropMember("ybtye")); }, 0, 0, "0.00", "1",
         ""},
        {"amounts as text", kZhangSbxh,
         [](DownloadTest& t) { t.Bureau().Script("J099", script::NumbersAsStrings()); }, 0, 0, "1234.50", "1",
         ""},
        {"send failed", kZhangSbxh,
         [](DownloadTest& t) { t.Bureau().Script("J099", script::Fail(8001, "连接税务局超时")); }, -1, -1,
         "9.99", "old", QSXXLine(zhang, "连接税务局超时")},
        {"refused", kZhangSbxh,
         [](DownloadTest& t) { t.Bureau().Script("J099", script::Refuse("系统繁忙")); }, -1, -1, "9.99",
         "old", QSXXLine(zhang, "系统繁忙")},
        // The investor is gone: no request, and stale amounts are not payable. The reason is
        // read before the (now empty) description.
        {"unknown investor", kZhangSbxh, [](DownloadTest& t) { t.Services().TaxNsr().Remove(kZhang); }, -1,
         -1, "9.99", "old", QSXXLine("", "在纳税人信息找不到投资人。NSRID:1001")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case, so that neither the script of the last case nor its database
        // rows reach the next one, which inserts the same investor again.
        Stop();
        Start(Options());
        InsertRows({Row(kZhang, c.sbxh)});
        auto items = Load();
        auto arrears = Arrears(At(items.Get(), 0).Get());
        // Raw values count ten-thousandths, so 99900 is 9.99. It is neither zero nor an amount the
        // bureau answers here, so a record that was kept can be told from one that was reset.
        arrears->SetYBTYE(rtl::Currency::FromRaw(99900));
        arrears->SetVERSION(u"old");
        // Runs after the load: the investor that one case removes is still there while the items
        // are built and is gone by the time of the download.
        if (c.arrange) c.arrange(*this);

        EXPECT_EQ(Manager().DownLoadQSXX(items, nullptr), c.result);
        EXPECT_EQ(arrears->GetFetchState(), c.fetchState);
        EXPECT_EQ(rtl::FormatMoney(arrears->GetYBTYE(), 2), c.ybtye);
        EXPECT_EQ(rtl::U8(arrears->GetVERSION()), c.version);
        EXPECT_EQ(ErrorText(), c.line);
        // The error code follows the text: 1 when a line is expected, 0 when the text is empty.
        EXPECT_EQ(ErrorCode(), c.line.empty() ? 0 : 1);
    }
}

// Answers of unusual shape read as a whole tree of them would: member order, null, a member
// named twice (the last counts), values of the wrong kind, and texts that are no JSON.
TEST_F(DownloadTest, ArrearsAnswerShapes) {
    struct Case {
        const char* name;
        std::string answer;
        int32_t result, fetchState;
        std::string ybtye, znj, version, office; // "9.99"/"0.01"/"old"/"kept" = not fetched
        std::string reason;                      // of the line, empty when none
    };
    // Two kinds of mismatch end differently. An amount that is an array rejects the whole record
    // with state -1 and leaves all four values alone, while a version of 3 or an office of true is
    // taken over as the text "3" or "true". A member that is named again replaces the earlier one
    // and is not merged with it: after the second data, ybtye is 0.00 and not the 1.00 of the
    // first. A syntax error discards the answer even when it comes after a complete first element.
    const std::vector<Case> cases = {
        {"members in reverse order, data first",
         R"({"data":[{"version":"7","skssswjgDm":"13701","znj":"0.50","ybtye":"10.00","sbxh":"S"}],"code":"0"})",
         0, 0, "10.00", "0.50", "7", "13701", ""},
        {"null members", R"({"data":[{"ybtye":null,"znj":null,"version":null,"skssswjgDm":null}]})", 0, 0,
         "0.00", "0.00", "", "", ""},
        {"member named twice", R"({"data":[{"ybtye":"1.00","version":"a","ybtye":2,"version":"b","znj":1}]})",
         0, 0, "2.00", "1.00", "b", "", ""},
        {"data named twice",
         R"({"data":[{"ybtye":"1.00","version":"a"}],"x":{"data":[]},"data":[{"version":"b"}]})", 0, 0,
         "0.00", "0.00", "b", "", ""},
        {"data named twice, the last empty", R"({"data":[{"ybtye":"1.00"}],"data":[]})", -1, 6, "9.99",
         "0.01", "old", "kept", "没有返回欠税信息。"},
        {"first element no object", R"({"data":[[1],{"ybtye":"1.00","version":"a"}]})", 0, 0, "0.00", "0.00",
         "", "", ""},
        {"only the first element counts", R"({"data":[{"ybtye":"3.00"},{"ybtye":"x","version":"b"}]})", 0, 0,
         "3.00", "0.00", "", "", ""},
        {"amount of the wrong kind", R"({"data":[{"ybtye":[1, {"a":2}],"znj":5,"version":"a"}]})", -1, -1,
         "9.99", "0.01", "old", "kept", R"(返回的欠税金额无法识别[ybtye:[1,{"a":2}], znj:5]。)"},
        {"texts of the wrong kind", R"({"data":[{"version":3,"skssswjgDm":true}]})", 0, 0, "0.00", "0.00",
         "3", "true", ""},
        {"data an object", R"({"data":{"ybtye":"1.00"}})", -1, 6, "9.99", "0.01", "old", "kept",
         "没有返回欠税信息。"},
        {"answer an array", R"([{"data":[{"ybtye":"1.00"}]}])", -1, 6, "9.99", "0.01", "old", "kept",
         "没有返回欠税信息。"},
        {"syntax error after the data", R"({"data":[{"ybtye":"1.00"}],})", -1, 6, "9.99", "0.01", "old",
         "kept", "没有返回欠税信息。"},
        {"syntax error in a later element", R"({"data":[{"ybtye":"1.00"},{"x":}]})", -1, 6, "9.99", "0.01",
         "old", "kept", "没有返回欠税信息。"},
        {"text after the object", R"({"data":[{"ybtye":"1.00"}]} x)", -1, 6, "9.99", "0.01", "old", "kept",
         "没有返回欠税信息。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(Options());
        InsertRows({Row(kZhang, kZhangSbxh)});
        auto items = Load();
        auto arrears = Arrears(At(items.Get(), 0).Get());
        arrears->SetYBTYE(rtl::Currency::FromRaw(99900));
        // Raw 100 is 0.01. An answer without znj stores 0.00, so a kept surcharge and a fetched
        // zero cannot be confused.
        arrears->SetZNJ(rtl::Currency::FromRaw(100));
        arrears->SetVERSION(u"old");
        // An answer without an office overwrites this with an empty text, so "kept" shows that the
        // record was not touched at all.
        arrears->SetSKSSSWJGDM(u"kept");
        Bureau().Script("J099", script::Raw(c.answer));

        EXPECT_EQ(Manager().DownLoadQSXX(items, nullptr), c.result);
        EXPECT_EQ(arrears->GetFetchState(), c.fetchState);
        EXPECT_EQ(rtl::FormatMoney(arrears->GetYBTYE(), 2), c.ybtye);
        EXPECT_EQ(rtl::FormatMoney(arrears->GetZNJ(), 2), c.znj);
        EXPECT_EQ(rtl::U8(arrears->GetVERSION()), c.version);
        EXPECT_EQ(rtl::U8(arrears->GetSKSSSWJGDM()), c.office);
        // An empty reason stands for no line at all, not for a line with empty brackets.
        EXPECT_EQ(ErrorText(), c.reason.empty() ? "" : QSXXLine(kZhangDesc, c.reason));
    }
}

TEST_F(DownloadTest, ArrearsRecordAndRequestBody) {
    InsertRows({Row(kLi, kLiSbxh)});
    auto items = Load();
    ASSERT_EQ(Manager().DownLoadQSXX(items, nullptr), 0);
    auto arrears = Arrears(At(items.Get(), 0).Get());
    EXPECT_EQ(rtl::U8(arrears->GetSBXH()), kLiSbxh);
    EXPECT_EQ(rtl::U8(arrears->GetYBTSKXH()), "20013701000000500002");
    // The two amounts are built on different scales: FromInt takes whole units, so this is 860.00,
    // while FromRaw(12900) in the next check is 1.29.
    EXPECT_EQ(arrears->GetYBTYE(), rtl::Currency::FromInt(860));
    EXPECT_EQ(arrears->GetZNJ(), rtl::Currency::FromRaw(12900));
    EXPECT_EQ(rtl::U8(arrears->GetSKSSSWJGDM()), kOffice);
    EXPECT_EQ(rtl::U8(arrears->GetVERSION()), "2");
    // Comparing the whole list also fixes the number of requests: one item makes exactly one J099
    // exchange.
    EXPECT_EQ(Bodies("J099"), std::vector<std::string>{
                                  R"({"nsrdah":"37010319850505234502","sbxhs":["10013701000000500002"]})"});
    // Nothing is stored by the arrears download.
    EXPECT_TRUE(Rows("select * from QOR_SCJY_QSXX").empty());
}

// The serial number goes into the body as the writer escapes it, whatever it holds.
TEST_F(DownloadTest, ArrearsBodyEscapesTheSerialNumber) {
    struct Case {
        std::u16string sbxh;
        std::string quoted;
    };
    // The expected text includes the quotes around the value. The writer escapes the slash, which
    // JSON allows but does not demand, and sends the 0x7F character and the Chinese text unescaped
    // as UTF-8. The row with the tab is an ordinary literal because \x7f has to become the byte
    // itself, which a raw string would not do.
    const std::vector<Case> cases = {
        {u"10013701000000500001", R"("10013701000000500001")"},
        {u"", R"("")"},
        {u"1001/3701", R"("1001\/3701")"},
        {u"1001\\3701", R"("1001\\3701")"},
        {u"1001\"3701", R"("1001\"3701")"},
        {u"1001\t37\u007f", "\"1001\\t37\x7f\""},
        {u"申报1001", R"("申报1001")"},
    };
    InsertRows({Row(kZhang, kZhangSbxh)});
    auto items = Load();
    for (const auto& c : cases) {
        SCOPED_TRACE(rtl::U8(c.sbxh));
        // The host and the items are shared by all cases here, so without this the second case
        // would find two bodies in the list.
        Bureau().ClearReceived();
        // Changes the item in memory; the row in the payment table keeps the serial number it was
        // inserted with.
        At(items.Get(), 0)->SetSBXH(c.sbxh);
        // The result is left unchecked, since the body is what counts here and it is recorded
        // whatever the bureau answers to such a serial number.
        Manager().DownLoadQSXX(items, nullptr);
        EXPECT_EQ(Bodies("J099"), std::vector<std::string>{R"({"nsrdah":"37010219800101123401","sbxhs":[)" +
                                                           c.quoted + "]}"});
    }
}

TEST_F(DownloadTest, OneFailedItemDoesNotStopTheOthers) {
    InsertRows({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    auto items = Load();
    // The condition looks for Zhang's file number in the body, so Li's request does not match and
    // gets the bureau's normal answer.
    Bureau().ScriptIf(
        "J099",
        [](const bureau::TExchange& e) { return e.body.find("37010219800101123401") != std::string::npos; },
        script::Fail(9001, "网关拒绝"));
    auto view = NewView();
    // One failure makes the result of the whole batch -1. Which items can still be used shows in
    // the fetch state of each record, as the checks below do.
    EXPECT_EQ(Manager().DownLoadQSXX(items, view.Get()), -1);
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorText(), QSXXLine(kZhangDesc, "网关拒绝"));
    EXPECT_EQ(Arrears(At(items.Get(), 0).Get())->GetFetchState(), -1);
    EXPECT_EQ(Arrears(At(items.Get(), 1).Get())->GetFetchState(), 0);
    EXPECT_EQ(Arrears(At(items.Get(), 1).Get())->GetYBTYE(), rtl::Currency::FromInt(860));
    // The whole sequence is compared, so after a failed item the bar must still reach 100 and the
    // view must still be closed.
    EXPECT_EQ(view->Calls(),
              (std::vector<std::string>{"Show(正在获取欠税信息,100,进度)", "SetPosition(20)=>20",
                                        "SetPosition(20)=>20", "SetPosition(100)=>100", "Close"}));
    EXPECT_FALSE(view->Visible());
}

// Which agreement an item pays with after each download, by the office of its arrears.
TEST_F(DownloadTest, AgreementChosenByOffice) {
    struct Case {
        const char* name;
        std::vector<std::string> steps; // "QSXX", "SFXY", or "choose:<uuid>", "office:<code>"
        std::string chosen;
    };
    // The arrears download fills in a choice only where there is none, while the agreements
    // download chooses anew each time. In "agreements choose again" the office of the arrears is
    // 13701020000, so the last step puts the agreement ending in 1 back in place of the one ending
    // in 2. When no agreement has the office, that step clears the choice, so the "x" set before
    // it ends as an empty text. An office that is not known yet matches nothing.
    const std::vector<Case> cases = {
        {"arrears after agreements", {"SFXY", "QSXX"}, kZhangAgreement},
        {"agreements before arrears choose none", {"SFXY"}, ""},
        {"agreements after arrears", {"QSXX", "SFXY"}, kZhangAgreement},
        {"arrears keep a chosen one",
         {"SFXY", "choose:A0000000000000000000000000000002", "QSXX"},
         kZhangOther},
        {"agreements choose again",
         {"QSXX", "SFXY", "choose:A0000000000000000000000000000002", "SFXY"},
         kZhangAgreement},
        {"no agreement of the office", {"QSXX", "office:13799999999", "choose:x", "SFXY"}, ""},
        {"office of the other agreement", {"QSXX", "office:13701030000", "SFXY"}, kZhangOther},
        {"office compared exactly", {"QSXX", "office:13701030000 ", "SFXY"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(Options());
        InsertRows({Row(kZhang, kZhangSbxh)});
        auto items = Load();
        auto item = At(items.Get(), 0);
        // The steps run in order on one and the same item, so each starts from the choice and the
        // office that the one before it left.
        for (const auto& step : c.steps) {
            if (step == "QSXX") {
                EXPECT_EQ(Manager().DownLoadQSXX(items, nullptr), 0) << ErrorText();
            }
            if (step == "SFXY") {
                // The download counts as a success even in the cases where no agreement fits the
                // office: an empty choice is not an error.
                EXPECT_EQ(Manager().DownloadSFXY(items, nullptr), 0) << ErrorText();
            }
            // With a start position of 0, rfind can match at the beginning only, so this is a
            // prefix test. Both prefixes are 7 characters long, and the rest is taken as it
            // stands, including the trailing space of the last case.
            if (step.rfind("choose:", 0) == 0) item->SetSFXYDJUUID(rtl::W(step.substr(7)));
            if (step.rfind("office:", 0) == 0) Arrears(item.Get())->SetSKSSSWJGDM(rtl::W(step.substr(7)));
        }
        EXPECT_EQ(rtl::U8(item->GetSFXYDJUUID()), c.chosen);
    }
}

TEST_F(DownloadTest, AgreementsOfTheAnswerAndTheStoredRows) {
    InsertRows({Row(kZhang, kZhangSbxh)});
    auto items = Load();
    ASSERT_EQ(Manager().DownloadSFXY(items, nullptr), 0) << ErrorText();
    EXPECT_EQ(ErrorText(), "");
    EXPECT_EQ(Bodies("J120"), std::vector<std::string>{kZhangJ120});

    auto agreements = Agreements(At(items.Get(), 0).Get());
    ASSERT_EQ(agreements->Count(), 2);
    com::ComPtr<ISCJYSFXYItem> a;
    agreements->GetItem(0, &a);
    // Read in the order of the table's columns, so that the same expected list serves for the item
    // and, further down, for the stored row.
    const std::vector<std::string> fields = {
        rtl::U8(a->GetNSRID()),      rtl::U8(a->GetSFXYDJUUID()), rtl::U8(a->GetDJXH()),
        rtl::U8(a->GetSKSSSWJGDM()), rtl::U8(a->GetSFXYH()),      rtl::U8(a->GetYHHBDM()),
        rtl::U8(a->GetYHHBMC()),     rtl::U8(a->GetYHYYWDDM()),   rtl::U8(a->GetXZQHSZDM()),
        rtl::U8(a->GetQSYHHH()),     rtl::U8(a->GetKHYHHH()),     rtl::U8(a->GetJKZH()),
        rtl::U8(a->GetJKZHMC()),     rtl::U8(a->GetSFXYZTDM()),   rtl::U8(a->GetSFXYYZXX()),
        rtl::U8(a->GetSFXYYZTGRQ()), rtl::U8(a->GetPKBZ()),       rtl::U8(a->GetSJTBSJ())};
    const std::vector<std::string> expected = {"1001",
                                               "A0000000000000000000000000000001",
                                               "10213701000000100001",
                                               "13701020000",
                                               "3701020000000001",
                                               "102",
                                               "中国工商银行",
                                               "102451000101",
                                               "370102",
                                               "102451000018",
                                               "102451000101",
                                               "6222021602000000001",
                                               "张三",
                                               "02",
                                               "验证通过",
                                               "2023-01-05",
                                               "Y",
                                               "2023-01-05 10:00:00"};
    EXPECT_EQ(fields, expected);

    auto stored = Rows("select * from QOR_SCJY_SFXY order by rowid");
    ASSERT_EQ(stored.size(), 2u);
    // A stored row starts with the agent's id, followed by the same 18 values as the item. A new
    // column in the table or a different order therefore breaks this comparison.
    std::vector<std::string> first = {std::to_string(AgentId())};
    first.insert(first.end(), expected.begin(), expected.end());
    EXPECT_EQ(stored[0], first);
    // Index 2 is the agreement's id, after the agent's id and the investor's. The order by rowid
    // keeps the rows in the order they were stored.
    EXPECT_EQ(stored[1][2], kZhangOther);
    // The payment table is not written by the download.
    EXPECT_EQ(JKZB(kZhangSbxh), (std::vector<std::string>{"0", "0", "", "", "", ""}));
}

// A download replaces the investor's agreements and does not merge them. A merge would leave the
// withdrawn one in the table, and the item would list more than one.
TEST_F(DownloadTest, DownloadedTwiceKeepsOnlyTheSecond) {
    InsertRows({Row(kZhang, kZhangSbxh)});
    auto items = Load();
    ASSERT_EQ(Manager().DownloadSFXY(items, nullptr), 0);
    // The bureau now knows one agreement fewer.
    auto& agreements = Bureau().Ledger().agreements;
    // The second entry of the ledger is Zhang's other agreement. It is removed through a
    // reference, so the bureau itself answers with one fewer from here on.
    agreements.erase(agreements.begin() + 1);
    ASSERT_EQ(Manager().DownloadSFXY(items, nullptr), 0);
    EXPECT_EQ(Rows("select SFXYDJUUID from QOR_SCJY_SFXY where NSRID = '1001'"),
              (std::vector<std::vector<std::string>>{{kZhangAgreement}}));
    EXPECT_EQ(Agreements(At(items.Get(), 0).Get())->Count(), 1);
}

TEST_F(DownloadTest, SummaryOfThreeWithOneFailedAndTheSubRanges) {
    // The investor that cannot be found stands in the middle, so the success of Li after it shows
    // that the run goes on past a failure.
    InsertRows({Row(kZhang, kZhangSbxh), Row("1003", "S3"), Row(kLi, kLiSbxh)});
    auto items = Load();
    auto view = NewView();
    EXPECT_EQ(Manager().DownloadSFXY(items, view.Get()), -1);
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorText(),
              std::string("本次共获取3位投资者三方协议信息，其中成功2位，失败1位。失败记录如下：") + kCRLF +
                  SFXYLine("", "在纳税人信息找不到投资人。NSRID:1003"));
    // Each of the three items gets a third of the bar in whole numbers, 100 / 3 = 33, which gives
    // the bounds 0, 33, 66 and 99; the last step to 100 makes up for the rounding. The failed item
    // opens and ends its range like the others.
    EXPECT_EQ(view->Calls(),
              (std::vector<std::string>{"Show(正在获取三方协议信息,100,进度)", "SetPosition(0)=>0",
                                        "BeginRange(0,33)", "EndRange", "SetPosition(33)=>33",
                                        "BeginRange(33,66)", "EndRange", "SetPosition(66)=>66",
                                        "BeginRange(66,99)", "EndRange", "SetPosition(100)=>100", "Close"}));
    // Two requests for three items: the investor that is not found fails before anything is sent.
    EXPECT_EQ(Bureau().Received("J120").size(), 2u);
    // Two agreements of Zhang and one of Li.
    EXPECT_EQ(Rows("select count(*) from QOR_SCJY_SFXY")[0][0], "3");
}

TEST_F(DownloadTest, AgreementAnswersWithoutData) {
    struct Case {
        const char* name;
        bureau::TAction action;
        std::string reason;
    };
    // An empty list of agreements is treated as a failure like an unreadable answer, and not as
    // news that the investor has none left. Otherwise the first case would delete the stored row.
    const std::vector<Case> cases = {
        {"none signed", script::Edit([](bureau::Json& a) { a["data"] = bureau::Json::array(); }),
         "没有返回三方协议。"},
        {"not JSON", script::Raw("<html>"), "没有返回三方协议。"},
        {"empty", script::Raw(""), "没有返回三方协议。"},
        {"data text null", script::DataText("null"), "没有返回三方协议。"},
        {"send failed", script::Fail(9999, "税务局服务繁忙"), "税务局服务繁忙"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(Options());
        // Inserted before the items are loaded, so that there is an earlier agreement to keep both
        // in the item and in the table. Without the restart above, each case would add one more
        // such row and the comparison at the end would fail.
        Exec("insert into QOR_SCJY_SFXY (KJYWRID, NSRID, SFXYDJUUID) values (1, '1001', 'OLD')");
        InsertRows({Row(kZhang, kZhangSbxh)});
        auto items = Load();
        Bureau().Script("J120", c.action);
        EXPECT_EQ(Manager().DownloadSFXY(items, nullptr), -1);
        EXPECT_EQ(ErrorText(),
                  std::string("本次共获取1位投资者三方协议信息，其中成功0位，失败1位。失败记录如下：") +
                      kCRLF + SFXYLine(kZhangDesc, c.reason));
        // The earlier agreement stays, in the item and in the table.
        EXPECT_EQ(Agreements(At(items.Get(), 0).Get())->Count(), 1);
        EXPECT_EQ(Rows("select SFXYDJUUID from QOR_SCJY_SFXY"),
                  (std::vector<std::vector<std::string>>{{"OLD"}}));
    }
}

TEST_F(DownloadTest, AgreementWithoutMembersReadsEmpty) {
    InsertRows({Row(kZhang, kZhangSbxh)});
    auto items = Load();
    // The arrears come first so that the item has an office to compare with. Without one, no
    // agreement would be chosen in any case and the last check would prove nothing.
    ASSERT_EQ(Manager().DownLoadQSXX(items, nullptr), 0);
    At(items.Get(), 0)->SetSFXYDJUUID(u"");
    // A missing office is read as an empty text. The agreements still count and stay in the list,
    // but they cannot match the office of the arrears.
    Bureau().Script("J120", script::DropMember("skssswjgDm"));
    ASSERT_EQ(Manager().DownloadSFXY(items, nullptr), 0);
    auto agreements = Agreements(At(items.Get(), 0).Get());
    ASSERT_EQ(agreements->Count(), 2);
    com::ComPtr<ISCJYSFXYItem> a;
    agreements->GetItem(0, &a);
    EXPECT_EQ(a->GetSKSSSWJGDM(), u"");
    EXPECT_EQ(At(items.Get(), 0)->GetSFXYDJUUID(), u"") << "no agreement of the arrears office";
}

// A store that fails half-way keeps the investor's earlier agreements (one transaction) and
// makes that item a failure; the next run stores the new ones.
TEST_F(DownloadTest, FailedStoreKeepsTheEarlierAgreements) {
    // The old agreement carries the office of Li's arrears, so the arrears download below chooses
    // it. That gives the test a choice that the failed store could lose.
    Exec("insert into QOR_SCJY_SFXY (KJYWRID, NSRID, SFXYDJUUID, SKSSSWJGDM) values (1, '1002', 'OLD', "
         "'13701020000')");
    InsertRows({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    auto items = Load();
    ASSERT_EQ(Manager().DownLoadQSXX(items, nullptr), 0);
    ASSERT_EQ(rtl::U8(At(items.Get(), 1)->GetSFXYDJUUID()), "OLD");
    // Hits the statement that carries the new agreement's id, which is the insert. The delete of
    // the old rows does not contain it and goes through, so the old row can be there afterwards
    // only because the transaction was rolled back.
    Db().FailStatementsMatching(kLiAgreement);

    EXPECT_EQ(Manager().DownloadSFXY(items, nullptr), -1);
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorText(),
              std::string("本次共获取2位投资者三方协议信息，其中成功1位，失败1位。失败记录如下：") + kCRLF +
                  SFXYLine(kLiDesc, "执行数据库操作失败，请联系主管税务机关。"));
    EXPECT_EQ(Rows("select SFXYDJUUID from QOR_SCJY_SFXY where NSRID = '1002'"),
              (std::vector<std::vector<std::string>>{{"OLD"}}));
    // Each investor is stored in a transaction of its own, so Li's failure does not undo the two
    // agreements of Zhang.
    EXPECT_EQ(Rows("select count(*) from QOR_SCJY_SFXY where NSRID = '1001'")[0][0], "2");
    // The failed store must also end its transaction, or the next run would start inside it.
    EXPECT_FALSE(Db().InTransaction());
    auto li = At(items.Get(), 1);
    // The item follows the table: its list and its choice change only once the store has
    // succeeded, so both still name the old agreement here.
    ASSERT_EQ(Agreements(li.Get())->Count(), 1);
    EXPECT_EQ(rtl::U8(li->GetSFXYDJUUID()), "OLD");

    // The fault stays in force until it is cleared; without this the next run would fail on the
    // same insert.
    Db().ClearFaults();
    EXPECT_EQ(Manager().DownloadSFXY(items, nullptr), 0) << ErrorText();
    EXPECT_EQ(Rows("select SFXYDJUUID from QOR_SCJY_SFXY where NSRID = '1002'"),
              (std::vector<std::vector<std::string>>{{kLiAgreement}}));
    // The same item object as before the failure now has the new agreement, chosen anew by its
    // office, in place of "OLD".
    EXPECT_EQ(rtl::U8(li->GetSFXYDJUUID()), kLiAgreement);
}

TEST_F(DownloadTest, FailedDeleteInsertsNothing) {
    InsertRows({Row(kZhang, kZhangSbxh)});
    auto items = Load();
    // The text matches the delete and not the inserts, which would succeed if they were tried. The
    // empty table shows that nothing of them remains once the delete has failed.
    Db().FailStatementsMatching("delete from QOR_SCJY_SFXY");
    EXPECT_EQ(Manager().DownloadSFXY(items, nullptr), -1);
    EXPECT_TRUE(Rows("select * from QOR_SCJY_SFXY").empty());
    // The answer itself was good, but the item does not take over agreements that could not be
    // stored.
    EXPECT_EQ(Agreements(At(items.Get(), 0).Get())->Count(), 0);
}
