// Payment records and certificates: which paid details become records, what a certificate
// answer must hold to count as issued, where the certificate pictures are written, and the
// headers of the record export.
#include <fstream>
#include <functional>

#include "RestFixture.h"
#include "f_Base64.h"

using namespace paytest;
namespace script = bureau::script;

namespace {

// Follows paid declarations from the record download (J160) through the issuing of certificates
// (J148) to the picture files and the spreadsheet. The tests pay through PaidRecords first and,
// where an answer matters, script it afterwards, right before the call meant to receive it. The
// outcome is then read from the records, the message text, the database or the written files.
// Tests that walk a table mostly restart the fixture for each case, so neither stored certificates
// nor changed rows reach the next one.
class RecordTest : public RestTest {};

// The file name is built from the tax period, the investor's name and the ID number, so it is
// known before the export runs.
const char kPicture[] = "【2024-01-01~2024-03-31】_【张三】_【370102198001011234】的完税证明.png";

} // namespace

TEST_F(RecordTest, OnlyPaidDetailsBecomeRecords) {
    struct Case {
        // Held as JSON rather than text so that a null state can be sent as well.
        bureau::Json zfztDm;
        int32_t records;
    };
    // The state is compared exactly: "02" gives a record, while " 02" with a leading blank, an
    // empty text and null give none.
    const std::vector<Case> cases = {{"02", 1}, {"01", 0}, {"03", 0}, {"", 0}, {nullptr, 0}, {" 02", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zfztDm.dump());
        Stop();
        Start(Options());
        PaidRecords({Row(kZhang, kZhangSbxh)});
        // Edits the bureau's regular answer instead of replacing it, so everything but the state
        // stays valid and a missing record can be blamed on the state alone.
        Bureau().Script("J160", script::Edit([&](bureau::Json& a) {
                            for (auto& element : a["data"])
                                for (auto& entry : element["mxList"])
                                    entry["zfztDm"] = c.zfztDm;
                        }));
        EXPECT_EQ(Records()->Count(), c.records);
    }
}

TEST_F(RecordTest, CertificateAnswers) {
    struct Case {
        const char* name;
        bureau::TAction action;
        std::string reason; // empty: issued
    };
    // Shared by the answers that carry no reason of their own: a bare failure, and successes in
    // which the picture list is absent, empty or not a list.
    const std::string none = "没有返回开具完税证明结果。";
    const std::vector<Case> cases = {
        {"issued", script::Edit([](bureau::Json&) {}), ""},
        {"refused with the bureau's reason", script::Refuse("完税证明系统维护中"), "完税证明系统维护中"},
        {"failed without a reason", script::Raw("{}", 1), none},
        {"no data", script::Raw(R"({"type":"SUCCESS"})"), none},
        {"an empty data", script::Raw(R"({"data":{}})"), none},
        {"no certificates", script::Raw(R"({"data":{"mxList":[]}})"), none},
        {"no pictures", script::Raw(R"({"data":{"mxList":[{"imgBase64List":[]}]}})"), none},
        {"pictures that are no list", script::Raw(R"({"data":{"mxList":[{"imgBase64List":"QUJD"}]}})"), none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(Options());
        TPaid paid = PaidRecords({Row(kZhang, kZhangSbxh)});
        // The scripted answer serves one request; the repeat further down relies on the next one
        // getting the regular answer.
        Bureau().Script("J148", c.action);
        const bool issued = c.reason.empty();
        EXPECT_EQ(Manager().WSZMOpening(paid.records.Get(), nullptr), issued ? 0 : -1);
        const std::string summary = issued
                                        ? "本次共开具1条申报记录的完税证明，其中开具成功1条，开具失败0条。"
                                        : "本次共开具1条申报记录的完税证明，其中开具成功0条，开具失败1条。";
        // The two outcomes are laid out differently: an issued line follows an empty line and has
        // no line break at its end, a failed one follows directly and ends with a break.
        EXPECT_EQ(ErrorText(), summary + "具体记录如下：" + kCRLF +
                                   (issued ? std::string(kCRLF) + kZhangDesc + " 开具成功。"
                                           : kZhangDesc + std::string(" 获取完税证明失败，失败原因为[") +
                                                 c.reason + "]。" + kCRLF));
        // A failed answer must leave no row behind, or the record would look as if it had its
        // certificate.
        EXPECT_EQ(Row1("select count(*) from QOR_SCJY_WSZMXX"), issued ? "1" : "0");
        if (issued) continue;
        // Not issued: asked for again next time, and nothing to export.
        EXPECT_EQ(RecordAt(paid.records.Get(), 0)->GetWSZMXX(), u"");
        // Succeeds because the scripted failure is used up by now.
        ASSERT_EQ(Manager().WSZMOpening(paid.records.Get(), nullptr), 0) << ErrorText();
        // One body from the failed attempt and one from the repeat: the second call really went to
        // the bureau and was not answered from something stored.
        EXPECT_EQ(Bodies("J148").size(), 2u);
    }
}

TEST_F(RecordTest, PicturesGoIntoTheChosenFolder) {
    struct Case {
        const char* name;
        std::string folder; // under the test's folder
        // Puts an obstacle in the way before the export; nil where the case needs none.
        std::function<void(const std::filesystem::path&)> arrange;
        std::string failure; // the start of the reason; empty: written
    };
    const std::vector<Case> cases = {
        {"an existing folder", "", nullptr, ""},
        {"an existing folder with a separator", "/", nullptr, ""},
        {"a missing folder with a separator", "/new/deeper/", nullptr, ""},
        {"a missing folder", "/new", nullptr, ""},
        {"a file in the folder's place", "/taken/",
         [](const std::filesystem::path& root) { std::ofstream(root / "taken") << "x"; }, "无法创建文件夹["},
        {"a folder in the picture's place", "/",
         [](const std::filesystem::path& root) { std::filesystem::create_directories(root / kPicture); },
         "文件["},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Stop();
        Start(Options());
        TPaid paid = PaidRecords({Row(kZhang, kZhangSbxh)});
        ASSERT_EQ(Manager().WSZMOpening(paid.records.Get(), nullptr), 0) << ErrorText();
        // Each case gets a root of its own, named by its index, so a picture written by one case
        // cannot satisfy the check of another.
        const std::filesystem::path root = Folder() / std::to_string(i);
        std::filesystem::create_directories(root);
        // Calling an empty std::function would throw, hence the test.
        if (c.arrange) c.arrange(root);
        // Joined as text on purpose: the path operator would take "/new" as an absolute path and
        // drop the root, and whether there is a separator at the end is what these cases vary.
        const std::string folder = root.string() + c.folder;
        auto job = Job(paid.records.Get(), folder);
        const int32_t r = Manager().ExportWSZM(job.Get(), nullptr);
        if (c.failure.empty()) {
            EXPECT_EQ(r, 0) << ErrorText();
            EXPECT_EQ(ErrorText(), "");
            std::string decoded;
            // The expected bytes come from the bureau's own ledger, so the comparison covers the
            // decoding and the writing of the whole picture.
            Base64DecodeString(Bureau().Ledger().certificates.at(0).imgBase64List.at(0), decoded);
            EXPECT_EQ(ReadFile(std::filesystem::path(folder) / kPicture), decoded);
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(ErrorCode(), 1);
            // rfind with position 0 is a test for the start of the text; what follows the prefix
            // is not compared.
            EXPECT_EQ(ErrorText().rfind(c.failure, 0), 0u) << ErrorText();
        }
    }
}

TEST_F(RecordTest, ExportHeaders) {
    TPaid paid = PaidRecords({Row(kZhang, kZhangSbxh)});
    const std::string file = (Folder() / "records.xlsx").string();
    auto job = Job(paid.records.Get(), file);
    ASSERT_EQ(Manager().ExportObjects(job.Get(), nullptr), 0) << ErrorText();
    auto sheets = host::ReadXlsx(file);
    ASSERT_TRUE(sheets);
    // Row 0 holds the headers; a row maps column numbers to texts, so a column may be missing from
    // it.
    const auto& header = sheets->at(0).cells.at(0);
    const std::vector<std::string> expected = {"序号",         "姓名",         "证照类型",       "证照号码",
                                               "税款所属期起", "税款所属期止", "报表类型",       "支付状态",
                                               "缴款渠道",     "缴款日期",     "应补（退）税额", "滞纳金"};
    std::vector<std::string> written;
    // Looks one column past the 12 expected ones: a thirteenth header would be collected too and
    // make the lists differ, and a missing one would make the list shorter.
    for (size_t col = 0; col < expected.size() + 1; ++col)
        if (header.count(col)) written.push_back(header.at(col));
    EXPECT_EQ(written, expected);
}

TEST_F(RecordTest, ARecordTakesItsLocalItemAndItsDetailAndAnUnknownDeclarationGivesNone) {
    // The 2 given here comes back as the record's BBLB below.
    PaidRecords({Row(kZhang, kZhangSbxh, 2)});
    Bureau().Script("J160", script::Edit([&](bureau::Json& a) {
                        auto& entry = a["data"][0]["mxList"][0];
                        entry["dzsphm"] = "票号-0001";
                        entry["zfztmc"] = "已支付";
                        entry["jkfsDm"] = "3";
                        entry["jkfsMc"] = "银行端缴款";
                        // The amounts arrive in three forms, a text, a number and a null, and each
                        // must be read.
                        entry["zfje"] = "12.5";
                        entry["zsje"] = 10;
                        entry["znj"] = nullptr;
                        entry["payTime"] = "2024-04-10 10:00:00";
                        entry["wszmztDm"] = "1";
                        // A declaration the agent has no item of is no record, paid or not.
                        bureau::Json unknown = a["data"][0];
                        // The copy was taken after the edits, so it holds the same paid detail and
                        // differs in its number alone; nothing but the unknown number can keep it
                        // out of the records.
                        unknown["sbxh"] = "99999999999999999999";
                        a["data"].push_back(unknown);
                    }));
    auto records = Records();
    ASSERT_EQ(records->Count(), 1);
    auto record = RecordAt(records.Get(), 0);
    // From here to the investor the values belong to the local item; those after it come from the
    // J160 detail.
    EXPECT_EQ(rtl::U8(record->GetNSRID()), kZhang);
    EXPECT_EQ(record->GetSKSSQQ(), u"2024-01-01");
    EXPECT_EQ(record->GetSKSSQZ(), u"2024-03-31");
    EXPECT_EQ(record->GetBBLB(), 2);
    EXPECT_EQ(rtl::U8(record->GetSBXH()), kZhangSbxh);
    com::ComPtr<IHDXXTZZItem> investor;
    record->GetTZZItem(&investor);
    ASSERT_TRUE(investor);
    EXPECT_EQ(investor->GetXM(), u"张三");
    EXPECT_EQ(record->GetDZSPHM(), u"票号-0001");
    // Not among the edits above: this is the state the bureau itself gives a paid detail.
    EXPECT_EQ(record->GetZFZTDM(), u"02");
    EXPECT_EQ(record->GetZFZTMC(), u"已支付");
    EXPECT_EQ(record->GetJKFSDM(), u"3");
    EXPECT_EQ(record->GetJKFSMC(), u"银行端缴款");
    // Raw amounts count ten-thousandths: 12.5 x 10000 = 125000.
    EXPECT_EQ(record->GetZFJE(), rtl::Currency::FromRaw(125000));
    EXPECT_EQ(record->GetZSJE(), rtl::Currency::FromInt(10));
    // A null amount reads as zero and does not fail the download.
    EXPECT_EQ(record->GetZNJ(), rtl::Currency());
    EXPECT_EQ(record->GetPAYTIME(), u"2024-04-10 10:00:00");
    EXPECT_EQ(record->GetWSZMZTDM(), u"1");
}

// The download reads its local rows with a select of its own: a row the load leaves out as
// unreadable gives no record, with the load's line, and the other rows give theirs.
TEST_F(RecordTest, ARowTheLoadLeavesOutGivesNoRecord) {
    // Each of these columns is read as an integer, so a text in any one of them makes the row
    // unreadable.
    for (const char* column : {"BBLB", "SBLX", "JKLX", "JKZT", "DYCS"}) {
        SCOPED_TRACE(column);
        Stop();
        Start(Options());
        PaidRecords({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
        // Done after the payment, which needs the row intact; the other declaration's row stays as
        // it was.
        Exec(std::string("update QOR_SCJY_JKZB set ") + column + " = 'x' where SBXH = '" + kZhangSbxh + "'");
        auto records = Records();
        ASSERT_EQ(records->Count(), 1);
        EXPECT_EQ(rtl::U8(RecordAt(records.Get(), 0)->GetSBXH()), kLiSbxh);
        // The line names the load's routine although the download was called, and points to the
        // row by its key and to the bad column.
        const std::string line = "[TSCJYTaxPayManager.LoadTaxPayItems]NSRID:" + std::string(kZhang) +
                                 " SKSSQQ:2024-01-01 SKSSQZ:2024-03-31 SBXH:" + kZhangSbxh + " " + column +
                                 ": 'x' is not a valid integer value\r\n";
        EXPECT_EQ(ErrorText(), line);
    }
}

// The answer is read member by member: shapes the bureau may send, in any order, with names
// twice, nulls, numbers for texts and members nobody asked for, read as a tree would read them.
TEST_F(RecordTest, EveryShapeOfAnAnswerGivesTheRecordsATreeWouldGive) {
    // In the answers, @S stands for the declaration's number, @P for a paid detail and @O for
    // an unpaid one whose amount no record could hold.
    const auto answer = [](std::string text) {
        const std::pair<std::string, std::string> marks[] = {
            {"@S", kZhangSbxh},
            {"@P", R"({"dzsphm":"\u7968-1","zfztDm":"02","zfje":"12.5"})"},
            {"@O", R"({"dzsphm":"v-1","zfztDm":"01","zfje":"99999999999999999999"})"}};
        for (const auto& [mark, with] : marks)
            for (size_t at; (at = text.find(mark)) != std::string::npos;)
                text.replace(at, mark.size(), with);
        return text;
    };
    struct Case {
        const char* name;
        const char* answer;
        int32_t records; // -1: the download fails
    };
    // A member given twice counts with its last value: "1" then @S gives a record, @S then "1"
    // gives none. Elements or details of the wrong kind are passed over and give 0 records, but a
    // data member that is missing, empty or no list fails the download. So does a syntax error
    // after complete records: nothing read before it is handed out. An amount out of range matters
    // on a paid detail and is ignored on an unpaid one.
    const std::vector<Case> cases = {
        {"plain", R"({"data":[{"sbxh":"@S","mxList":[@P]}]})", 1},
        {"details before the number", R"({"data":[{"mxList":[@P],"sbxh":"@S"}]})", 1},
        {"the number as a number", R"({"data":[{"sbxh":@S,"mxList":[@P]}]})", 1},
        {"the number twice, the last counts", R"({"data":[{"sbxh":"1","mxList":[@P],"sbxh":"@S"}]})", 1},
        {"the number twice, the last unknown", R"({"data":[{"sbxh":"@S","mxList":[@P],"sbxh":"1"}]})", 0},
        {"details twice, the last empty", R"({"data":[{"sbxh":"@S","mxList":[@P],"mxList":[]}]})", 0},
        {"details twice, the last paid", R"({"data":[{"sbxh":"@S","mxList":null,"mxList":[@P]}]})", 1},
        {"members nobody asked for",
         R"({"code":{"a":[1,{"b":null}]},"data":[{"x":[[]],"sbxh":"@S","mxList":[@P]}],"z":true})", 1},
        {"a member of a detail nobody asked for",
         R"({"data":[{"sbxh":"@S","mxList":[{"y":{"zfztDm":"01"},"zfztDm":"02","dzsphm":"\u7968-1","zfje":12.5}]}]})",
         1},
        {"an element that is no object", R"({"data":[7,"x",null,[]]})", 0},
        {"details that are no list", R"({"data":[{"sbxh":"@S","mxList":{"a":1}}]})", 0},
        {"a detail that is no object", R"({"data":[{"sbxh":"@S","mxList":[1,[],null]}]})", 0},
        {"the state as a number", R"({"data":[{"sbxh":"@S","mxList":[{"zfztDm":2}]}]})", 0},
        {"an amount out of range on an unpaid detail", R"({"data":[{"sbxh":"@S","mxList":[@O,@P]}]})", 1},
        {"an amount out of range on a paid detail",
         R"({"data":[{"sbxh":"@S","mxList":[{"zfztDm":"02","znj":1e30}]}]})", -1},
        {"data twice, the last empty", R"({"data":[{"sbxh":"@S","mxList":[@P]}],"data":[]})", -1},
        {"no data", R"({"code":"0"})", -1},
        {"data that is no list", R"({"data":{"sbxh":"@S"}})", -1},
        {"an answer that is no object", "[]", -1},
        {"broken after the records", R"({"data":[{"sbxh":"@S","mxList":[@P]}],"x":tru})", -1},
        {"text after the answer", R"({"data":[{"sbxh":"@S","mxList":[@P]}]} x)", -1},
        {"a trailing comma", R"({"data":[{"sbxh":"@S","mxList":[@P,]}]})", -1},
    };
    // Paid once for all cases: they differ in the scripted answer alone, and the download is
    // repeated against the same local row.
    PaidRecords({Row(kZhang, kZhangSbxh)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bureau().Script("J160", script::Raw(answer(c.answer)));
        com::ComPtr<ISCJYTaxPayCondition> condition;
        Manager().CreateCondition(&condition);
        // The declaration has been paid by now, so the condition asks for settled ones too.
        condition->SetIncludeSettled(true);
        com::ComPtr<ISCJYJKJLCXItems> records;
        // Called directly, as the cases with -1 need the return value.
        const int32_t r = Manager().DownLoadJKJLCXItems(records, condition.Get(), nullptr);
        if (c.records < 0) {
            EXPECT_EQ(r, -1);
            continue;
        }
        // Stops the test on a mismatch, as the first record is read below.
        ASSERT_EQ(r, 0) << ErrorText();
        ASSERT_EQ(records->Count(), c.records);
        if (c.records == 0) continue;
        auto record = RecordAt(records.Get(), 0);
        // Every case with a record must give the same values, whether the amount came as the text
        // "12.5" or as the number 12.5.
        EXPECT_EQ(record->GetDZSPHM(), u"票-1");
        EXPECT_EQ(record->GetZFJE(), rtl::Currency::FromRaw(125000));
        EXPECT_EQ(rtl::U8(record->GetSBXH()), kZhangSbxh);
    }
}
