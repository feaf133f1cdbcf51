// Bank-side vouchers over the file exchange: the query file, the choice of the voucher file
// among the answer's files, one preview per voucher row, the voucher stored once per new set
// of numbers, and the voucher workbook.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "FileText.h"
#include "HostExcel.h"
#include "HostXlsx.h"
#include "RestFixture.h"
#include "f_Base64.h"
#include "zip/Archive.h"

using namespace g3test;

namespace {

// One voucher row of a voucher file; an empty member is left out.
struct TRow {
    // The amount in words and the due date have defaults that don't follow yjse. A row with
    // another amount still says two hundred unless cnyjse is set, and a test that wants either
    // element missing must blank it.
    std::string dzsphm, yjse, cnyjse = "贰佰元整", jkqx = "2024-06-15", qrCode;
    // Each entry holds item, sub-item and amount in that order. The default of 200.00 is
    // independent of yjse too.
    std::vector<std::array<std::string, 3>> levies = {{"个人所得税", "工资薪金所得", "200.00"}};
};

TRow Row(std::string dzsphm, std::string yjse) {
    TRow row;
    row.dzsphm = std::move(dzsphm);
    row.yjse = std::move(yjse);
    return row;
}

// Builds the voucher file as one line of XML. Values go in without escaping, so they must not
// contain characters such as & or <. The levy grid is written even when a row has no levies.
std::string VoucherFile(const std::vector<TRow>& rows) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><taxML><jkxxGrid>";
    // Empty text gives no element at all rather than an empty one, which is how the tests make a
    // missing amount, date or picture.
    auto element = [](const char* name, const std::string& text) {
        return text.empty() ? std::string() : "<" + std::string(name) + ">" + text + "</" + name + ">";
    };
    for (const TRow& r : rows) {
        xml += "<jkxxGridlb>" + element("dzsphm", r.dzsphm) + element("yjse", r.yjse) +
               element("cnyjse", r.cnyjse) + element("jkqx", r.jkqx) + element("qrCode", r.qrCode) +
               "<szxxGrid>";
        for (const auto& l : r.levies)
            xml += "<szxxGridlb>" + element("zsxmMc", l[0]) + element("zspmMc", l[1]) +
                   element("sjje", l[2]) + "</szxxGridlb>";
        xml += "</szxxGrid></jkxxGridlb>";
    }
    return xml + "</jkxxGrid></taxML>";
}

// An answer counts as complete only with this file beside the data file. The table of answers
// further down tries each of them without the other.
const bureau::TFile kHead{"SB_HEAD.xml", "<?xml version=\"1.0\"?><head><fhdm>0000</fhdm></head>"};

// Most tests script the bureau's reply to message 6060 and watch what a print or export makes of
// it. The last one lets the bureau issue vouchers from its own ledger. Unlike the cloud road, a
// print here shows its previews before it stores, so the first label says 1.
class G3VoucherFileTest : public G3RestTest {
protected:
    // The period is set after the base SetUp, because the host must be running to take it.
    void SetUp() override {
        G3RestTest::SetUp();
        Host().GlobalAccess().PeriodInfo().SetCurrentSDYF(u"2024-05");
    }
    // The loaded vouchers of May's payable declarations whose WYSBH is given, in that order.
    com::ComPtr<ITaxPayYHDJKPZItems> Vouchers(std::vector<std::string> wysbhs = {kSB0702.wysbh}) {
        com::ComPtr<ITaxPayYHDJKPZItems> loaded, list;
        Manager().CreateYHDJKPZItems(&loaded);
        Manager().CreateYHDJKPZItems(&list);
        auto cond = Condition();
        EXPECT_EQ(Manager().LoadTaxPayYHDJKPZObject(cond.Get(), loaded, nullptr), 0) << ErrorText();
        // The outer loop runs over the wanted numbers, so the list follows the caller's order and
        // not the order of loading. The test of a failing second voucher relies on this.
        for (const auto& wysbh : wysbhs)
            for (int32_t i = 0; i < loaded->Count(); ++i) {
                com::ComPtr<ITaxPayYHDJKPZItem> v;
                loaded->GetItem(i, &v);
                com::ComPtr<IQOR_DeclareInfo> info;
                v->GetDeclareInfo(&info);
                if (rtl::U8(info->GetWYSBH()) != wysbh) continue;
                com::ComPtr<ITaxPayYHDJKPZItem> copy;
                list->AddNew(&copy);
                copy->SetDeclareInfo(info.Get());
                copy->SetYHDZSPHM(v->GetYHDZSPHM());
                // Number, count and time are copied so that a print can tell known numbers from
                // new ones and continue the count.
                copy->SetDYCS(v->GetDYCS());
                copy->SetDYSJ(v->GetDYSJ());
            }
        // Catches a declaration that wasn't loaded, or one that was loaded twice.
        EXPECT_EQ(list->Count(), static_cast<int32_t>(wysbhs.size()));
        return list;
    }
    // Sets the reply for the given number of 6060 requests. A test that prints again with the same
    // numbers must ask for enough of them, otherwise the bureau answers from its ledger.
    void Answer(const std::vector<TRow>& rows, int times = 1) {
        Bureau().Script("6060", bureau::script::ReplyFiles({kHead, {"yhjkpz.xml", VoucherFile(rows)}}),
                        times);
    }
    static com::ComPtr<ITaxPayYHDJKPZItem> First(ITaxPayYHDJKPZItems* vouchers) {
        com::ComPtr<ITaxPayYHDJKPZItem> v;
        vouchers->GetItem(0, &v);
        return v;
    }
    // Refers to the host's own list, which grows with each preview. Tests therefore keep the size
    // from before a print and index from there.
    const std::vector<host::TPrintRecord>& Prints() {
        return Host().GlobalAccess().PortalPlatform().Prints();
    }
    static nlohmann::json Json(const host::TPrintRecord& print) { return nlohmann::json::parse(print.json); }
    // Takes the list itself, so it works for both "params" and "pictureParams".
    static std::string Param(const nlohmann::json& list, const std::string& name) {
        for (const auto& p : list)
            if (p["name"] == name) return p["value"];
        return "<none>";
    }
    // Counts rows of the SB0702 declaration only, for whatever agent.
    std::string StoredRows() {
        return Cell("SELECT count(*) FROM YHDJKPZXXB WHERE WYSBH='" + std::string(kSB0702.wysbh) + "'");
    }
    std::string TempDir() { return rtl::U8(Services().Folders().GetTempDir()); }
};

// Unpacks what was sent and compares the query file as a whole, since the bureau reads its
// declared namespace and schema as well as its values.
TEST_F(G3VoucherFileTest, TheQueryFileNamesTheAgentAndTheDeclaration) {
    // Two replies, because the voucher is printed again after the namespace is changed.
    Answer({Row("3370000000000000001", "200.00")}, 2);
    auto vouchers = Vouchers();
    ASSERT_EQ(Manager().PrintYHJKPZ(vouchers.Get(), nullptr), 0) << ErrorText();
    auto sent = Bureau().Received("6060");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].packages.size(), 1u);
    // Only the start and end of the package name are checked, as the part between them isn't set
    // by the test.
    EXPECT_TRUE(sent[0].packages[0].name.starts_with("CompressedFile_"));
    EXPECT_TRUE(sent[0].packages[0].name.ends_with(".zip"));
    std::vector<qorzip::TEntry> entries;
    std::string error;
    ASSERT_TRUE(qorzip::Unpack(sent[0].packages[0].archive, entries, error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    // Just the file name is compared, so an entry may carry a folder in front of it.
    EXPECT_EQ(std::filesystem::path(entries[0].name).filename(), "SKCX.xml");
    com::ComPtr<IKjywrInfo> agent;
    GetKjywrInfo(agent);
    const std::string space = "http://dataspec.taxml.local/";
    // An exact comparison: spaces, line breaks or another order of attributes would fail it.
    EXPECT_EQ(
        entries[0].bytes,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><taxML xsi:type=\"HXZGZS10007Request\" xmlbh=\"String\" "
        "bbh=\"String\" xmlmc=\"String\" xsi:schemaLocation=\"" +
            space + "TaxMLBw_HXZG_ZS_10007_Request_V1.0.xsd\" xmlns=\"" + space +
            "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><djxh>" + kAgentDjxh +
            "</djxh><swjgdm>" + rtl::U8(agent->GetSWJGDM()) + "</swjgdm><nsrsbh>" +
            rtl::U8(agent->GetNSRSBH()) + "</nsrsbh><wysbh>" + kSB0702.wysbh + "</wysbh></taxML>");
    // The namespace is a setting.
    Services().Settings().WriteString(u"TaxML", u"Namespace", u"urn:x:");
    ASSERT_EQ(Manager().PrintYHJKPZ(vouchers.Get(), nullptr), 0) << ErrorText();
    ASSERT_TRUE(qorzip::Unpack(Bureau().Received("6060").back().packages[0].archive, entries, error));
    EXPECT_NE(entries[0].bytes.find("xsi:schemaLocation=\"urn:x:TaxMLBw_"), std::string::npos);
}

// One answer with three rows gives three previews but one stored voucher. The test then repeats
// the print with the same numbers and with a new one to see when a row is added.
TEST_F(G3VoucherFileTest, ThreeRowsGiveThreePreviewsAndOneStoredVoucher) {
    // Holds bytes that aren't text, so the decoded picture must be written unchanged. The space
    // after \x02 ends the escape.
    const std::string bmp = "BM\x01\x02 picture";
    std::string qr;
    Base64EncodeString(bmp, qr);
    TRow first = Row("N1", "10.00");
    first.cnyjse = "壹拾元整";
    first.qrCode = qr;
    // "a","b" joins "A","B" as 10.00 + 5.50 = 15.50 under the spelling seen first. "A","C" differs
    // in its sub-item and stays at 1.00.
    first.levies = {{"A", "B", "10.00"}, {"a", "b", "5.50"}, {"A", "C", "1.00"}};
    // Three equal replies: one for the first print and two for the repeats below.
    Answer({first, Row("N2", "1234.5"), Row("N3", "0.25")}, 3);
    auto vouchers = Vouchers();
    const size_t before = Prints().size();
    ASSERT_EQ(Manager().PrintYHJKPZ(vouchers.Get(), nullptr), 0) << ErrorText();
    ASSERT_EQ(Prints().size(), before + 3);

    const nlohmann::json one = Json(Prints()[before]);
    EXPECT_TRUE(one["reportFile"].get<std::string>().ends_with("rpt_DKDJYHDJKPZ.rav"));
    EXPECT_TRUE(one["dataFile"].get<std::string>().ends_with("rpt_DKDJYHDJKPZ.xml"));
    std::vector<std::string> names;
    for (const auto& p : one["params"])
        names.push_back(p["name"]);
    // Compares names and order together, so an extra, missing or moved parameter fails.
    EXPECT_EQ(names, (std::vector<std::string>{"DZSPHM", "DQRQ", "NSRSBH", "NSRMC", "SKSSSWJGDM",
                                               "SKSSSWJGMC", "SKXJRQ", "JEHJDX", "JEHJXX", "DYCS"}))
        << "no payer account: its three parameters are not set";
    EXPECT_EQ(Param(one["params"], "DZSPHM"), "N1");
    EXPECT_EQ(Param(one["params"], "JEHJXX"), "￥10.00");
    EXPECT_EQ(Param(one["params"], "JEHJDX"), "壹拾元整");
    EXPECT_EQ(Param(one["params"], "SKXJRQ"), "2024-06-15");
    EXPECT_EQ(Param(one["params"], "DYCS"), "第 1 次打印");
    // "1234.5" in the file gains a thousands separator and a second decimal.
    EXPECT_EQ(Param(Json(Prints()[before + 1])["params"], "JEHJXX"), "￥1,234.50");
    // Levy lines merge by item and sub-item without regard to case, in order of first appearance.
    EXPECT_EQ(one["dataSet"]["rows"], nlohmann::json::parse(R"([["A","B","15.50"],["A","C","1.00"]])"));
    // The QR picture is written beside the temporary files; a row without one names the folder.
    const std::string picture = TempDir() + kSB0702.wysbh + ".bmp";
    EXPECT_EQ(Param(one["pictureParams"], "BmpQRCode"), picture);
    EXPECT_EQ(testfiles::ReadAll(picture), bmp);
    EXPECT_EQ(Param(Json(Prints()[before + 1])["pictureParams"], "BmpQRCode"), TempDir());

    auto voucher = First(vouchers.Get());
    // The numbers are joined with commas in row order, the form that the cancel call later splits.
    EXPECT_EQ(voucher->GetYHDZSPHM(), u"N1,N2,N3");
    EXPECT_EQ(voucher->GetDYCS(), 1);
    // The sum of the rows' own amounts, 10.00 + 1234.50 + 0.25. The levy lines, 16.50 in the first
    // row, play no part in it.
    EXPECT_EQ(voucher->GetSJJE(), rtl::Currency::FromDouble(1244.75));
    EXPECT_EQ(Cell("SELECT YHDZSPHM || '/' || DYCS || '/' || SJJE || '/' || KJYWRID FROM YHDJKPZXXB"),
              "N1,N2,N3/1/1244.75/" + std::to_string(AgentId()));
    EXPECT_EQ(Declaration(kSB0702.wysbh).DZSPHM, "N1,N2,N3");

    // The same numbers again: previews with the stored count, nothing stored anew.
    for (int again = 0; again < 2; ++again) {
        ASSERT_EQ(Manager().PrintYHJKPZ(vouchers.Get(), nullptr), 0) << ErrorText();
        // The stored count is 1, so the label is 1 + 1. It stays at 2 in both rounds because a
        // repeat doesn't raise the count.
        EXPECT_EQ(Param(Json(Prints().back())["params"], "DYCS"), "第 2 次打印");
    }
    EXPECT_EQ(StoredRows(), "1");
    EXPECT_EQ(voucher->GetDYCS(), 1);
    // New numbers from the bureau: a second row with the next count, the latest one loaded.
    Answer({Row("N4", "200.00")});
    ASSERT_EQ(Manager().PrintYHJKPZ(vouchers.Get(), nullptr), 0) << ErrorText();
    // The old row stays beside the new one, so the table keeps one row for each set of numbers.
    EXPECT_EQ(StoredRows(), "2");
    EXPECT_EQ(First(Vouchers().Get())->GetYHDZSPHM(), u"N4");
    // The count continues from the earlier voucher, 1 + 1, though the number is new.
    EXPECT_EQ(First(Vouchers().Get())->GetDYCS(), 2);
}

TEST_F(G3VoucherFileTest, TheAnswersFilesDecideTheVoucherFile) {
    struct Case {
        const char* name;
        std::vector<bureau::TFile> files;
        int32_t code;
        std::string text; // empty: printed from the file with N9
    };
    const bureau::TFile other{"other.xml", VoucherFile({Row("N8", "1.00")})};
    const bureau::TFile last{"last.xml", VoucherFile({Row("N9", "2.00")})};
    TRow negativeLevy = Row("N9", "2.00");
    negativeLevy.levies[0][2] = "-2.00";
    const std::vector<Case> cases = {
        {"no file", {}, 2006006, "下载【银行端查询缴款凭证】失败"},
        {"head alone", {kHead}, 2006006, "获取扣款反馈文件失败！"},
        {"data without head", {last}, 2006006, "获取扣款反馈文件失败！"},
        {"head and two data files: the last one", {other, kHead, last}, 0, ""},
        {"not XML", {kHead, {"x.xml", "not xml"}}, 2006010, "三方协议信息文件不合法"},
        {"a negative amount paid",
         {kHead, {"x.xml", VoucherFile({Row("N9", "-1000.00")})}},
         2006010,
         "三方协议信息文件不合法"},
        {"a negative levy amount",
         {kHead, {"x.xml", VoucherFile({negativeLevy})}},
         2006010,
         "三方协议信息文件不合法"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM YHDJKPZXXB");
        Bureau().Script("6060", bureau::script::ReplyFiles(c.files));
        auto vouchers = Vouchers();
        const size_t before = Prints().size();
        const int32_t result = Manager().PrintYHJKPZ(vouchers.Get(), nullptr);
        if (c.text.empty()) {
            ASSERT_EQ(result, 0) << ErrorText();
            EXPECT_EQ(First(vouchers.Get())->GetYHDZSPHM(), u"N9");
            continue;
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(ErrorCode(), c.code);
        EXPECT_NE(ErrorText().find(c.text), std::string::npos) << ErrorText();
        EXPECT_EQ(Prints().size(), before);
        EXPECT_EQ(StoredRows(), "0");
    }
    Bureau().Script("6060", bureau::script::Fail(9002, "网关拒绝"));
    EXPECT_EQ(Manager().PrintYHJKPZ(Vouchers().Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), "网关拒绝");
}

// Vouchers are handled one after another and each is stored before the next is asked for, so a
// later failure leaves the earlier ones in place.
TEST_F(G3VoucherFileTest, AFailingVoucherStopsTheListAndKeepsWhatWasDone) {
    // The first voucher goes through; the second's file has a row without an amount.
    Bureau().Script("6060",
                    bureau::script::ReplyFiles({kHead, {"a.xml", VoucherFile({Row("N1", "200.00")})}}));
    // An empty amount drops the yjse element, which makes the row unreadable as a voucher. This
    // reply goes to the second voucher because replies are used in the order they were scripted.
    Bureau().Script("6060", bureau::script::ReplyFiles({kHead, {"b.xml", VoucherFile({Row("N2", "")})}}));
    auto vouchers = Vouchers({kSB0702.wysbh, kSB0703.wysbh});
    // -1 although one voucher was stored: a print has no "partly done" result as the cancel call
    // has.
    EXPECT_EQ(Manager().PrintYHJKPZ(vouchers.Get(), nullptr), -1);
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorText(), "银行端缴款凭证解析出错");
    EXPECT_EQ(Cell("SELECT group_concat(YHDZSPHM) FROM YHDJKPZXXB"), "N1");
}

// The numbers and count in the voucher object and on the declaration may change only after the
// insert succeeded. The retry must therefore store count 1 and not 2.
TEST_F(G3VoucherFileTest, AFailedInsertStoresNothingAndARetryStoresTheVoucher) {
    // The trigger makes SQLite itself reject the insert, so the error comes up through the real
    // database layer.
    Exec("CREATE TRIGGER full BEFORE INSERT ON YHDJKPZXXB BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    Answer({Row("N1", "200.00")});
    auto vouchers = Vouchers();
    EXPECT_EQ(Manager().PrintYHJKPZ(vouchers.Get(), nullptr), -1);
    EXPECT_EQ(ErrorCode(), 1000002);
    EXPECT_EQ(ErrorText(), "执行数据库操作失败，请联系主管税务机关。");
    auto voucher = First(vouchers.Get());
    EXPECT_EQ(voucher->GetYHDZSPHM(), u"") << "the numbers change only once stored";
    EXPECT_EQ(voucher->GetDYCS(), 0);
    EXPECT_EQ(Declaration(kSB0702.wysbh).DZSPHM, "");
    Exec("DROP TRIGGER full");
    // The failed attempt used up the first reply, so the retry needs another one.
    Answer({Row("N1", "200.00")});
    ASSERT_EQ(Manager().PrintYHJKPZ(vouchers.Get(), nullptr), 0) << ErrorText();
    EXPECT_EQ(Cell("SELECT YHDZSPHM || '/' || DYCS FROM YHDJKPZXXB"), "N1/1");
    EXPECT_EQ(Declaration(kSB0702.wysbh).DZSPHM, "N1");
}

// Checks where each value lands, how levy rows push the template down, and what stays when an
// element is missing.
TEST_F(G3VoucherFileTest, ExportFillsOneTemplateSheetPerRowAndDropsTheRest) {
    // A template of ten sheets with a label the export must keep.
    const std::string folder = TempDir() + "templates/";
    std::filesystem::create_directories(folder);
    host::TExcelWorkbook book;
    // More sheets than the answer has rows, so there are eight to remove. The label in the first
    // cell shows that the template was filled in and not replaced.
    for (int k = 0; k < 10; ++k) {
        book.sheets.push_back({"Sheet" + std::to_string(k + 1), {}, {}, {}});
        book.sheets.back().Cell(0, 0) = "银行端缴税凭证";
    }
    std::string error;
    ASSERT_TRUE(host::WriteXlsx(book, folder + "银行端查询缴税凭证.xls", error)) << error;
    // The folder ends with a slash, just as it did when the template was written there.
    Host().GlobalAccess().SysConfig().SetExcelTemplateDir(folder);

    TRow first = Row("N1", "1234.5");
    first.cnyjse = "壹仟贰佰叁拾肆元伍角";
    // The two A/B lines aren't neighbours, so merging has to search all earlier lines: 1000 +
    // 34.50 = 1034.50.
    first.levies = {{"A", "B", "1000"}, {"A", "C", "200.00"}, {"A", "B", "34.50"}};
    TRow second = Row("N2", "5.00");
    // Blanks the defaults so that both elements are left out of the second row.
    second.cnyjse = second.jkqx = "";
    second.levies = {};
    Answer({first, second});
    auto vouchers = Vouchers();
    const std::string file = TempDir() + "voucher.xlsx";
    ASSERT_EQ(Manager().ExportYHJKPZ(vouchers.Get(), rtl::W(file), nullptr), 0) << ErrorText();
    auto sheets = host::ReadXlsx(file);
    ASSERT_TRUE(sheets);
    ASSERT_EQ(sheets->size(), 2u) << "the sheets no row filled are removed";
    auto cells = (*sheets)[0].cells;
    com::ComPtr<IKjywrInfo> agent;
    GetKjywrInfo(agent);
    EXPECT_EQ(cells[0][0], "银行端缴税凭证");
    EXPECT_EQ(cells[1][2], "N1");
    // The cell holds a date that changes from day to day, so only its length in bytes is compared
    // with a sample of the same form.
    EXPECT_EQ(cells[1][5].size(), std::string("2024年01月01日").size());
    EXPECT_EQ(cells[2][1], rtl::U8(agent->GetNSRSBH()));
    EXPECT_EQ(cells[5][6], "2024-06-15");
    // Each levy line goes into a row inserted at 7, so the last one ends on top.
    EXPECT_EQ(cells[7][3], "C");
    EXPECT_EQ(cells[7][6], "200.00");
    EXPECT_EQ(cells[8][3], "B");
    EXPECT_EQ(cells[8][6], "1034.50");
    // The total stands in row 8 of the template and moves down by the two levy rows to 10. The
    // label in row 19 has moved by two as well.
    EXPECT_EQ(cells[10][0], "金额合计（小写）：￥1,234.50");
    EXPECT_EQ(cells[11][0], "金额合计（大写）：壹仟贰佰叁拾肆元伍角");
    EXPECT_EQ(cells[19][6], "第 1 次打印");
    // A row without its elements leaves the template's cells.
    auto two = (*sheets)[1].cells;
    EXPECT_EQ(two[1][2], "N2");
    EXPECT_EQ(two[5].count(6), 0u);
    // With no levy lines nothing is inserted, so the total is still in row 8.
    EXPECT_EQ(two[8][0], "金额合计（小写）：￥5.00");
    // Without an amount in words the whole line is left unwritten, its caption included.
    EXPECT_EQ(two[9].count(0), 0u);
    // Both sheets belong to one voucher, so one row with the joined numbers is stored.
    EXPECT_EQ(Cell("SELECT YHDZSPHM FROM YHDJKPZXXB"), "N1,N2");

    // A refused save fails the export without a message and stores nothing new.
    Services().Excel().FailNextSave();
    Answer({Row("N5", "1.00")});
    EXPECT_EQ(Manager().ExportYHJKPZ(vouchers.Get(), rtl::W(file), nullptr), -1);
    EXPECT_EQ(ErrorText(), "");
    // N5 arrived from the bureau but isn't stored, because storing comes after the save.
    EXPECT_EQ(StoredRows(), "1");
}

// No reply is scripted here, so the ledger decides each answer and the manager's calls have to
// work on what the earlier ones left behind.
TEST_F(G3VoucherFileTest, OnTheBureauAVoucherIsPrintedExportedVoidedAndIssuedAnew) {
    auto vouchers = Vouchers();
    ASSERT_EQ(Manager().PrintYHJKPZ(vouchers.Get(), nullptr), 0) << ErrorText();
    ASSERT_EQ(Bureau().Ledger().vouchers.size(), 1u);
    // A copy and not a reference: the ledger's list grows when the second voucher is issued, which
    // could leave a reference dangling, and the entry itself is marked as voided.
    const bureau::TVoucher issued = Bureau().Ledger().vouchers[0];
    EXPECT_EQ(issued.wysbh, kSB0702.wysbh);
    EXPECT_EQ(rtl::FormatMoney(issued.amount, 2), kSB0702.owed);
    auto voucher = First(vouchers.Get());
    EXPECT_EQ(rtl::U8(voucher->GetYHDZSPHM()), issued.dzsphm);
    EXPECT_EQ(voucher->GetSJJE(), issued.amount);
    const nlohmann::json print = Json(Prints().back());
    EXPECT_EQ(Param(print["params"], "JEHJDX"), "贰佰元整");
    const std::string picture = Param(print["pictureParams"], "BmpQRCode");
    // A bitmap file begins with "BM", so the picture was decoded from the bureau's answer and not
    // written as Base64 text.
    EXPECT_EQ(testfiles::ReadAll(picture).substr(0, 2), "BM") << picture;
    EXPECT_FALSE(print["pictureFiles"].empty()) << "the picture is kept beside the record";

    const std::string file = TempDir() + "voucher.xlsx";
    ASSERT_EQ(Manager().ExportYHJKPZ(vouchers.Get(), rtl::W(file), nullptr), 0) << ErrorText();
    auto sheets = host::ReadXlsx(file);
    ASSERT_TRUE(sheets && !sheets->empty());
    EXPECT_EQ((*sheets)[0].cells[1][2], issued.dzsphm);
    // The export asked the bureau again and got the number already stored, so it counts as a
    // repeat.
    EXPECT_EQ(StoredRows(), "1") << "the same number: nothing stored anew";

    ASSERT_EQ(Manager().CancelYHJKPZ(vouchers.Get(), nullptr), 0) << ErrorText();
    EXPECT_TRUE(Bureau().Ledger().vouchers[0].voided);
    EXPECT_EQ(StoredRows(), "0");
    EXPECT_EQ(Declaration(kSB0702.wysbh).DZSPHM, "");
    // Voided, the declaration still owes: the next print is a voucher with a new number.
    vouchers = Vouchers();
    ASSERT_EQ(Manager().PrintYHJKPZ(vouchers.Get(), nullptr), 0) << ErrorText();
    ASSERT_EQ(Bureau().Ledger().vouchers.size(), 2u);
    EXPECT_NE(Bureau().Ledger().vouchers[1].dzsphm, issued.dzsphm);
    EXPECT_EQ(rtl::U8(First(vouchers.Get())->GetYHDZSPHM()), Bureau().Ledger().vouchers[1].dzsphm);
    // Paid at the bank: the bureau has no voucher to give any more.
    ASSERT_TRUE(Bureau().Ledger().PayVoucherAtBank(Bureau().Ledger().vouchers[1].dzsphm, "2024-06-10"));
    EXPECT_EQ(Manager().PrintYHJKPZ(vouchers.Get(), nullptr), -1);
    // The same code and text as for an answer without files: a paid declaration is reported as a
    // failed download.
    EXPECT_EQ(ErrorCode(), 2006006);
    EXPECT_NE(ErrorText().find("下载【银行端查询缴款凭证】失败"), std::string::npos);
}

} // namespace
