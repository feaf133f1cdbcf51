// Bank-side vouchers, card-network orders, payment records with certificates, and the
// record export, each on the road a user takes.
#include "RestFixture.h"
#include "f_Base64.h"

using namespace paytest;
namespace script = bureau::script;

namespace {

// Tests here check a call from several sides: its result code and ErrorText, the stored rows, the
// request bodies the bureau received, and the last print as JSON. The two helpers serve the print
// side: LastPrint parses the newest print and Param picks one report parameter from it by name.
class VoucherTest : public RestTest {
protected:
    // EXPECT rather than ASSERT, because ASSERT macros need a void function. Without a print the
    // test is marked failed and the caller gets a null JSON value instead of back() on an empty
    // list.
    nlohmann::json LastPrint() {
        const auto& prints = Host().GlobalAccess().PortalPlatform().Prints();
        EXPECT_FALSE(prints.empty());
        return prints.empty() ? nlohmann::json() : nlohmann::json::parse(prints.back().json);
    }
    static std::string Param(const nlohmann::json& print, const std::string& name) {
        for (const auto& p : print["params"])
            if (p["name"] == name) return p["value"];
        return "<none>";
    }
};

// One declaration goes through print, reprint and void. The print count DYCS follows the road as
// 1, 2 and 0, and the queries need no where clause because the table holds a single row.
TEST_F(VoucherTest, PrintReprintAndVoid) {
    auto items = ReadyAll({Row(kZhang, kZhangSbxh)});
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    EXPECT_EQ(ErrorText(), "打印成功。");
    ASSERT_EQ(Bodies("J140").size(), 1u);
    const std::string ticket = Ticket(kZhangSbxh);
    EXPECT_EQ(ticket.size(), 20u);
    EXPECT_EQ(Row1("select DYCS from QOR_SCJY_JKZB"), "1");
    EXPECT_EQ(Row1("select JKLX from QOR_SCJY_JKZB"), "3");
    nlohmann::json print = LastPrint();
    EXPECT_EQ(Param(print, "DZSPHM"), ticket);
    EXPECT_EQ(Param(print, "NSRMC"), "张三");
    EXPECT_EQ(Param(print, "JEHJXX"), "￥1,234.50");
    // The same 1,234.50 in Chinese capital numerals: 1 thousand, 2 hundred, 3 tens, 4 yuan, then 5
    // jiao, with no part for the zero fen.
    EXPECT_EQ(Param(print, "JEHJDX"), "壹仟贰佰叁拾肆元伍角");
    // Param searches by name and would accept any position, so the place of the ticket number as
    // first parameter is checked on its own.
    EXPECT_EQ(print["params"][0]["name"], "DZSPHM");
    // Three plain strings in the braces make a JSON array, and comparing arrays also fixes the
    // order of the columns that the row cells below follow.
    EXPECT_EQ(print["dataSet"]["fields"], nlohmann::json({"ZSXMMC", "ZSPMMC", "YJSE"}));
    EXPECT_EQ(print["dataSet"]["rows"], nlohmann::json::parse(R"([["个人所得税","经营所得","1,234.50"]])"));
    EXPECT_TRUE(print["reportFile"].get<std::string>().ends_with("rpt_ScjyTaxPayYHJKPZ.rav"));
    const std::string pdf = ReadFile(print["pdf"].get<std::string>());
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");

    // Again: the stored voucher, no J140, the print count up.
    items = Load({0, 1, 2, 3});
    // The items were loaded anew, so the voucher must come from what the first print stored and
    // not from the objects it filled.
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    // Received bodies add up within the test, so a count still at 1 means the reprint sent
    // nothing.
    EXPECT_EQ(Bodies("J140").size(), 1u);
    EXPECT_EQ(Row1("select DYCS from QOR_SCJY_JKZB"), "2");
    EXPECT_EQ(Param(LastPrint(), "DZSPHM"), ticket);

    ASSERT_EQ(Manager().CancelYHJKPZ(items.Get(), nullptr), 0) << ErrorText();
    ASSERT_EQ(Bodies("J141").size(), 1u);
    EXPECT_EQ(Bodies("J141")[0],
              R"({"nsrlx":"0","nsrdah":"37010219800101123401","dzsphm":")" + ticket + "\"}");
    EXPECT_EQ(ErrorText(), std::string("本次共作废1条申报记录的缴款凭证，其中作废成功1条，作废失败0条。") +
                               kCRLF + "具体记录如下：" + kCRLF + kZhangDesc + " 作废成功。" + kCRLF);
    EXPECT_EQ(JKZB(kZhangSbxh).at(0), "0");
    // In SQL a null operand makes the whole || result null. "0/" therefore shows a count of zero
    // and a ticket number stored as empty text.
    EXPECT_EQ(Row1("select DYCS || '/' || YHDDZSPHM from QOR_SCJY_JKZB"), "0/");
    EXPECT_EQ(Row1("select count(*) from QOR_SCJY_YHDJKPZXX"), "1"); // the row stays
    // A void that was not stored (the host died) is asked again and stored then.
    At(items.Get(), 0)->SetYHDDZSPHM(rtl::W(ticket));
    // Ticket and channel are put back on the object in memory alone, while the stored row remains
    // voided. With both set the item counts as having a voucher to void, hence the second J141
    // below.
    At(items.Get(), 0)->SetJKLX(SCJYJKLX::BankVoucher);
    EXPECT_EQ(Manager().CancelYHJKPZ(items.Get(), nullptr), 0) << ErrorText();
    EXPECT_EQ(Bodies("J141").size(), 2u);
}

TEST_F(VoucherTest, QuotedVoucherTextSurvivesAndFailuresStopThePrint) {
    auto items = ReadyAll({Row(kZhang, kZhangSbxh)});
    // The single quote would end an SQL literal and the double quote a JSON string, so this value
    // tests the escaping on both layers the voucher passes on its way into the table and back.
    Bureau().Script("J140", script::Edit([](bureau::Json& a) { a["data"]["spXjqx"] = "2024-01-31'\"x"; }));
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    items = Load({0, 1, 2, 3});
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    // This print follows a reload, so the text has made the full round trip through the table.
    EXPECT_EQ(Param(LastPrint(), "SKXJRQ"), "2024-01-31'\"x");

    // A refused print: code 2002024 with the report service's words.
    Host().GlobalAccess().PortalPlatform().RefuseNextPrint("打印机未连接");
    // The voucher is already stored at this point, so the failure comes from the print step alone
    // and its text is passed on unchanged.
    EXPECT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorCode(), 2002024);
    EXPECT_EQ(ErrorText(), "打印机未连接");

    // A voucher table that cannot be read stops with an error and asks the bureau nothing.
    Exec("alter table QOR_SCJY_YHDJKPZXX rename to GONE");
    // The first print left a J140 in the record. Without clearing it, the check for no request
    // below would fail for the wrong reason.
    Bureau().ClearReceived();
    EXPECT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), -1);
    // A read error must not be taken for "no voucher stored", since that case is the one that
    // sends a J140.
    EXPECT_TRUE(Bodies("J140").empty());
}

TEST_F(VoucherTest, AFailedVoucherStoreKeepsTheItemAsItWas) {
    auto items = ReadyAll({Row(kZhang, kZhangSbxh)});
    // In SQLite raise(fail) stops the statement but does not roll back the transaction. Whatever
    // was written before the insert is undone only if the code under test does it, which the next
    // checks show.
    Exec("create trigger NoVoucher before insert on QOR_SCJY_YHDJKPZXX begin select raise(fail, 'disc "
         "full'); end");
    EXPECT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), "保存银行端电子税票信息失败。");
    // Channel, print count and ticket number in one text: "0/0/" is the row as it was before the
    // print. The object in memory must match it, or a retry would start from a ticket that was not
    // stored.
    EXPECT_EQ(Row1("select JKLX || '/' || DYCS || '/' || YHDDZSPHM from QOR_SCJY_JKZB"), "0/0/");
    EXPECT_EQ(At(items.Get(), 0)->GetYHDDZSPHM(), u"");
    Exec("drop trigger NoVoucher");
    // The next print continues: the bureau hands back the same open voucher.
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    // Two J140 requests reached the bureau, yet its ledger holds one voucher, so the retry did not
    // open a second one.
    EXPECT_EQ(Bureau().Ledger().vouchers.size(), 1u);
}

// Every case ends with the same stored state, whatever the bureau answers; the result code, the
// error text and the returned content are what differ.
TEST_F(VoucherTest, CardNetworkRefusals) {
    struct Case {
        bureau::TAction action;
        int32_t result;
        std::string text;
    };
    // Three outcomes: a refusal or failed request gives 1, an answer without order data gives -1,
    // an answer with it gives 0. For refusals the bureau's own message "x" is not shown: a known
    // code selects its text and an unknown one the general text. The words of a failed request are
    // passed through.
    const std::vector<Case> cases = {
        {script::Refuse("x", "LW_WBJR_KP_UNION_PAY_LOCKED"), 1,
         "因您之前在银联缴款界面未成功缴款，造成银联端锁定，需30分钟后才能解锁，请稍候再缴款。"},
        {script::Refuse("x", "LW_WBJR_KP_PAYED"), 1, "该笔记录已缴款成功，无需再次缴款。"},
        {script::Refuse("x", "LW_WBJR_KP_EXISTS_SP"), 1,
         "该笔申报记录已打印了银行端缴款凭证，不可使用银联缴款。"},
        {script::Refuse("x", "OTHER"), 1, "缴款失败，请稍候再缴款。"},
        {script::Raw(R"({"type":"SUCCESS","data":"YL1"})", 1), 0, ""},
        {script::Raw("null"), -1, "没有返回银联信息。"},
        {script::Raw(R"({"type":"SUCCESS"})"), -1, "没有返回银联信息。"},
        {script::Fail(9002, "网关拒绝"), 1, "网关拒绝"},
    };
    for (const auto& c : cases) {
        // A restart per case, because the previous case left channel 2 and an arrears record
        // behind.
        Stop();
        Start(Options());
        auto items = ReadyAll({Row(kZhang, kZhangSbxh)});
        Bureau().Script("J128", c.action);
        WideString content;
        EXPECT_EQ(Manager().PayTax_YL(At(items.Get(), 0).Get(), content, nullptr), c.result) << c.text;
        // The empty text belongs to the successful case, where the error text is not checked.
        if (!c.text.empty()) {
            EXPECT_EQ(ErrorText(), c.text);
        }
        // Committed before the request: channel 2 and the arrears record.
        EXPECT_EQ(JKZB(kZhangSbxh).at(0), "2") << c.text;
        EXPECT_EQ(Row1("select count(*) from QOR_SCJY_QSXX"), "1") << c.text;
        EXPECT_EQ(content, c.result == 0 ? u"YL1" : u"") << c.text;
    }
}

TEST_F(VoucherTest, CardOrderSettlesAndAFailedSaveSendsNothing) {
    // Covers a settled order first, then the two saves that come before the request, each made to
    // fail in turn to show that nothing is sent without them.
    auto items = ReadyAll({Row(kZhang, kZhangSbxh)});
    const std::string body_start = R"({"requestId":")";
    WideString content;
    ASSERT_EQ(Manager().PayTax_YL(At(items.Get(), 0).Get(), content, nullptr), 0) << ErrorText();
    EXPECT_EQ(rtl::U8(content).substr(0, 2), "YL");
    const std::string body = Bodies("J128").at(0);
    EXPECT_NE(body.find(R"("yhhbDm":"","yhyywdDm":"","yhzh":"")"), std::string::npos) << body;
    // Searched in the raw body, since parsing would turn 0.00 and 0 into equal numbers. The amount
    // 1234.50 goes out as 1234.5, while a zero keeps both decimals.
    EXPECT_NE(body.find(R"("sjje":1234.5,"znj":0.00)"), std::string::npos) << body;
    // The card order has settled the debt in the bureau's ledger, so the result query finds
    // nothing owed and stores status 1.
    ASSERT_EQ(Manager().GetTaxPaymentResult(At(items.Get(), 0).Get(), nullptr), 0) << ErrorText();
    EXPECT_EQ(Status(kZhangSbxh), 1);

    // Li's arrears record cannot be stored: neither row changes and nothing goes out.
    items = nullptr; // the plug-in's objects go before the plug-in does
    Stop();
    Start(Options());
    items = ReadyAll({Row(kLi, kLiSbxh)});
    Exec(
        "create trigger NoArrears before insert on QOR_SCJY_QSXX begin select raise(fail, 'disc full'); end");
    EXPECT_EQ(Manager().PayTax_YL(At(items.Get(), 0).Get(), content, nullptr), -1);
    EXPECT_EQ(ErrorText(), std::string(kLiDesc) + " 保存欠税信息失败，失败原因[保存欠税信息失败。]" + kCRLF);
    // The channel and the arrears record stand or fall together: with the second refused, the row
    // still has channel 0.
    EXPECT_EQ(JKZB(kLiSbxh).at(0), "0");
    EXPECT_EQ(Row1("select count(*) from QOR_SCJY_QSXX"), "0");
    EXPECT_TRUE(Bodies("J128").empty());
    Exec("drop trigger NoArrears");

    // The channel cannot be claimed on the row: nothing is sent and the item is as it was.
    // The row is there, so the claim rewrites it; an insert is refused too.
    for (const char* write : {"insert", "update"})
        Exec(std::string("create trigger NoClaim_") + write + " before " + write +
             " on QOR_SCJY_JKZB begin select raise(fail, 'disc full'); end");
    EXPECT_EQ(Manager().PayTax_YL(At(items.Get(), 0).Get(), content, nullptr), -1);
    EXPECT_EQ(ErrorText(), std::string(kLiDesc) +
                               " 保存缴款信息失败，失败原因[执行数据库操作失败，请联系主管税务机关。]" +
                               kCRLF);
    // The object must not keep the channel either, or it would claim a card order that the table
    // doesn't know.
    EXPECT_EQ(At(items.Get(), 0)->GetJKLX(), 0);
    EXPECT_TRUE(Bodies("J128").empty());
    Exec("drop trigger NoClaim_insert; drop trigger NoClaim_update");
    // The same object pays without a reload, which shows that the two failures left nothing on it
    // that blocks a later order.
    ASSERT_EQ(Manager().PayTax_YL(At(items.Get(), 0).Get(), content, nullptr), 0) << ErrorText();
    EXPECT_EQ(JKZB(kLiSbxh).at(0), "2");
}

// Both sides of the group limit: 26 items make 25 and 1, and 50 make 25 and 25 with no empty third
// request.
TEST_F(VoucherTest, RecordsGoInGroupsOf25) {
    for (int n : {26, 50}) {
        Stop();
        host::THostServiceOptions options = Options();
        // The ledger must be filled before Start, which takes it through the options. Its
        // declarations carry no levy lines, as only the grouping of the requests matters here.
        for (int i = 0; i < n; ++i)
            options.ledger->declarations.push_back(
                {"37010219800101123401", "G" + std::to_string(i), "", "", {}});
        Start(options);
        for (int i = 0; i < n; ++i) {
            PayRow row = Row(kZhang, "G" + std::to_string(i));
            row.bblb = 1 + i;
            InsertPayRow(row);
        }
        // The result of the download is deliberately not expected to be 0; the requests it sent
        // are what is counted.
        Records(false);
        const auto bodies = Bodies("J160");
        ASSERT_EQ(bodies.size(), 2u) << n;
        std::vector<size_t> sizes;
        for (const auto& b : bodies)
            sizes.push_back(nlohmann::json::parse(b).size());
        // Sorted because the order in which the groups are sent is not part of the check.
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, (n == 26 ? std::vector<size_t>{1, 25} : std::vector<size_t>{25, 25}));
    }
}

TEST_F(VoucherTest, ARecordRequestLeavesOutItemsWhoseInvestorIsUnknown) {
    // The unknown investor stands between two known ones, so leaving it out must not cut off the
    // item after it. Records() also expects result 0: the gap is no error for the download as a
    // whole.
    InsertRows({Row(kZhang, kZhangSbxh), Row("9999", "10019999000000000001"), Row(kLi, kLiSbxh)});
    Records();
    const auto bodies = Bodies("J160");
    ASSERT_EQ(bodies.size(), 1u);
    std::vector<std::string> sent;
    for (const auto& element : nlohmann::json::parse(bodies[0])) {
        EXPECT_FALSE(element.at("nsrdah").get<std::string>().empty());
        sent.push_back(element.at("sbxh").get<std::string>());
    }
    std::sort(sent.begin(), sent.end());
    // The sent list was sorted, so the expected numbers have to stand in ascending text order
    // here.
    EXPECT_EQ(sent, (std::vector<std::string>{kZhangSbxh, kLiSbxh}));
}

// Follows one paid voucher to its payment record, its certificate and the exported image.
// PaidRecords doesn't fit, because it pays every row and expects as many records as rows.
TEST_F(VoucherTest, RecordsCertificatesAndExports) {
    auto items = ReadyAll({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    // Zhang pays a voucher at the bank; Li's voucher stays open (not a payment record).
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    // The payment is entered in the bureau's ledger directly, so the host learns of it only
    // through the record download that follows.
    ASSERT_TRUE(Bureau().Ledger().PayVoucherAtBank(Ticket(kZhangSbxh), "2024-04-10"));
    auto records = Records();
    ASSERT_EQ(records->Count(), 1);
    auto record = RecordAt(records.Get(), 0);
    EXPECT_EQ(rtl::U8(record->GetDZSPHM()), Ticket(kZhangSbxh));
    EXPECT_EQ(record->GetJKFSMC(), u"银行端缴款");
    // Currency is a fixed-point number with four decimals: 1234.50 times 10000 is the raw
    // 12345000.
    EXPECT_EQ(record->GetZSJE(), rtl::Currency::FromRaw(12345000));

    auto view = NewView();
    ASSERT_EQ(Manager().WSZMOpening(records.Get(), view.Get()), 0) << ErrorText();
    EXPECT_EQ(ErrorText(),
              std::string("本次共开具1条申报记录的完税证明，其中开具成功1条，开具失败0条。具体记录如下：") +
                  kCRLF + kCRLF + kZhangDesc + " 开具成功。");
    EXPECT_EQ(Bodies("J148").size(), 1u);
    EXPECT_EQ(Row1("select count(*) from QOR_SCJY_WSZMXX"), "1");
    // Issued again from the table, without the bureau.
    ASSERT_EQ(Manager().WSZMOpening(records.Get(), nullptr), 0) << ErrorText();
    EXPECT_EQ(Bodies("J148").size(), 1u);

    // For certificates the job's file name is the target folder; the export makes up the names of
    // the files in it.
    auto job = Job(records.Get(), Folder().string());
    ASSERT_EQ(Manager().ExportWSZM(job.Get(), nullptr), 0);
    const auto png = Folder() / "【2024-01-01~2024-03-31】_【张三】_【370102198001011234】的完税证明.png";
    const std::string bytes = ReadFile(png);
    std::string decoded;
    // The expected bytes come from the bureau's own certificate, so the comparison covers issuing,
    // storing, reading back and decoding.
    Base64DecodeString(Bureau().Ledger().certificates.at(0).imgBase64List.at(0), decoded);
    EXPECT_EQ(bytes, decoded);
    // The eight bytes of the PNG signature. The hex escape ends at the P, which is not a hex
    // digit.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    // Names built from period or investor data stay inside the folder.
    record->SetSKSSQQ(u"../../up/");
    ASSERT_EQ(Manager().ExportWSZM(job.Get(), nullptr), 0);
    size_t inside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
        if (entry.path().extension() == ".png") ++inside;
    // One file from the first export and one from this one. The changed period gives a different
    // name, so the first file isn't overwritten.
    EXPECT_EQ(inside, 2u);
    EXPECT_FALSE(std::filesystem::exists(Folder().parent_path() / "up"));

    // A failed certificate: no "errorMessage" gives the standard reason.
    Exec("delete from QOR_SCJY_WSZMXX");
    Bureau().Script("J148", script::Raw("{}", 1));
    EXPECT_EQ(Manager().WSZMOpening(records.Get(), nullptr), -1);
    EXPECT_NE(ErrorText().find("获取完税证明失败，失败原因为[没有返回开具完税证明结果。]"), std::string::npos)
        << ErrorText();
}

// Three images lead to one base name: two in the first certificate and one in the second. They
// become base, base1 and base2, so the numbering runs on across certificates.
TEST_F(VoucherTest, SameNamesGetNumbersAndABadImageGivesAnEmptyFile) {
    auto items = ReadyAll({Row(kZhang, kZhangSbxh)});
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    ASSERT_TRUE(Bureau().Ledger().PayVoucherAtBank(Ticket(kZhangSbxh), "2024-04-10"));
    auto records = Records();
    ASSERT_EQ(records->Count(), 1);
    // "QUJD" is "ABC"; "!!" is no Base64.
    RecordAt(records.Get(), 0)
        ->SetWSZMXX(u"[{\"imgBase64List\":[\"QUJD\",\"QUJD\"]},{\"imgBase64List\":[\"!!\"]}]");
    auto job = Job(records.Get(), Folder().string());
    ASSERT_EQ(Manager().ExportWSZM(job.Get(), nullptr), 0);
    const std::string base = "【2024-01-01~2024-03-31】_【张三】_【370102198001011234】的完税证明";
    EXPECT_EQ(ReadFile(Folder() / (base + ".png")), "ABC");
    EXPECT_EQ(ReadFile(Folder() / (base + "1.png")), "ABC");
    EXPECT_TRUE(std::filesystem::exists(Folder() / (base + "2.png")));
    // The undecodable image still takes its number and its file, with no bytes in it, and the
    // export as a whole returns 0.
    EXPECT_EQ(std::filesystem::file_size(Folder() / (base + "2.png")), 0u);

    // The job holds the payment items instead of the payment records, so the export refuses the
    // data set by its type.
    auto wrong = Job(items.Get(), Folder().string());
    EXPECT_EQ(Manager().ExportWSZM(wrong.Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), "数据集对象不正确。");
}

TEST_F(VoucherTest, ExportCellsReadBackWithTheFallbackForMissingInvestors) {
    auto items = ReadyAll({Row(kZhang, kZhangSbxh), Row(kLi, kLiSbxh)});
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    ASSERT_TRUE(Bureau().Ledger().PayVoucherAtBank(Ticket(kZhangSbxh), "2024-04-10"));
    ASSERT_TRUE(Bureau().Ledger().PayVoucherAtBank(Ticket(kLiSbxh), "2024-04-11"));
    auto records = Records();
    ASSERT_EQ(records->Count(), 2);
    // The second record: no investor record, then the taxpayer's; the third... none at all.
    const int32_t li = RecordAt(records.Get(), 0)->GetNSRID() == rtl::W(kLi) ? 0 : 1;
    // Row 0 is the heading, so record i stands in row i + 1. With li = 1 Zhang is in row 1 and Li
    // in row 2; with li = 0 it is 2 and 1.
    const int zr = 2 - li, lr = 1 + li; // the sheet rows of Zhang and Li
    auto second = RecordAt(records.Get(), li);
    second->SetTZZItem(nullptr);
    // Text that a spreadsheet would read as a formula. It must arrive as the same text, and the
    // sheet XML must contain no formula element.
    second->SetZFZTMC(u"=1+1");
    const std::string file = (Folder() / "records.xlsx").string();
    auto job = Job(records.Get(), file);
    ASSERT_EQ(Manager().ExportObjects(job.Get(), nullptr), 0);
    auto sheets = host::ReadXlsx(file);
    ASSERT_TRUE(sheets);
    const auto& cells = sheets->at(0).cells;
    EXPECT_EQ(cells.at(0).at(0), "序号");
    EXPECT_EQ(cells.at(0).at(11), "滞纳金");
    EXPECT_EQ(cells.at(1).at(0), "1");
    EXPECT_EQ(cells.at(2).at(0), "2");
    EXPECT_EQ(cells.at(zr).at(1), "张三");
    EXPECT_EQ(cells.at(zr).at(2), "居民身份证");
    EXPECT_EQ(cells.at(zr).at(6), "预缴纳税申报");
    // Amounts are written without grouping or padding, 1234.5, unlike the "1,234.50" of the
    // printed voucher.
    EXPECT_EQ(cells.at(zr).at(10), "1234.5");
    EXPECT_EQ(cells.at(zr).at(11), "0");
    EXPECT_EQ(cells.at(lr).at(1), "李四"); // from the taxpayer manager
    EXPECT_EQ(cells.at(lr).at(11), "1.29");
    EXPECT_EQ(cells.at(lr).at(7), "=1+1");
    const auto entries = host::ReadZipEntries(file);
    EXPECT_EQ(entries->at("xl/worksheets/sheet1.xml").find("<f>"), std::string::npos);

    // Now neither the record nor the taxpayer manager knows the investor. The name cell is left
    // out, but the row and its running number, equal to the sheet row, remain.
    second->SetNSRID(u"9999");
    ASSERT_EQ(Manager().ExportObjects(job.Get(), nullptr), 0);
    sheets = host::ReadXlsx(file);
    EXPECT_EQ(sheets->at(0).cells.at(lr).count(1), 0u); // empty name, still a row
    EXPECT_EQ(sheets->at(0).cells.at(lr).at(0), std::to_string(lr));

    // A failed save is reported by the result alone; the error text is empty, not left over from
    // an earlier call.
    Services().Excel().FailNextSave();
    EXPECT_EQ(Manager().ExportObjects(job.Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), "");
    auto wrong = Job(items.Get(), file);
    EXPECT_EQ(Manager().ExportObjects(wrong.Get(), nullptr), -1);
    EXPECT_EQ(ErrorText(), "数据集对象不正确。");
}

} // namespace

namespace {

// Adds nothing of its own; it gives the tests below a separate suite name while they keep the
// print helpers.
class VoucherPrintTest : public VoucherTest {};

} // namespace

// The print date: the voucher's download time, or now when the item has none.
TEST_F(VoucherPrintTest, PrintDate) {
    auto items = ReadyAll({Row(kZhang, kZhangSbxh)});
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    const std::string stored = Row1("select DYSJ from QOR_SCJY_YHDJKPZXX");
    EXPECT_EQ(Param(LastPrint(), "DQRQ"), stored);

    // A fixed past time can't be mistaken for the current one. The reload is needed because the
    // change was made in the table, behind the loaded objects.
    Exec("update QOR_SCJY_YHDJKPZXX set DYSJ = '2024-02-03 04:05:06'");
    items = Load({0, 1, 2, 3});
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    EXPECT_EQ(Param(LastPrint(), "DQRQ"), "2024-02-03 04:05:06");

    Exec("update QOR_SCJY_YHDJKPZXX set DYSJ = ''");
    items = Load({0, 1, 2, 3});
    const std::string before = rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", rtl::Now());
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    const std::string after = rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", rtl::Now());
    const std::string now = Param(LastPrint(), "DQRQ");
    // Text comparison follows time order because the format has fixed widths with the largest unit
    // first ("nn" is the minutes). Both bounds are inclusive, as a print within one second gives
    // equal texts.
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

// Each detail line's amount cell, and what the total takes of it.
TEST_F(VoucherPrintTest, DetailAmounts) {
    struct Case {
        const char* name;
        bureau::Json sjje; // nullptr: the member is left out
        std::string yjse, total;
    };
    // A numeric text and a number are both formatted with two decimals. Text that is no amount is
    // printed as it came but adds 0 to the total. The item itself owes 1234.50, so the total of
    // 12.50 in the first case shows that it is summed from the voucher's lines.
    const std::vector<Case> cases = {
        {"a text amount", "12.5", "12.50", "￥12.50"},
        {"a number", 1234.5, "1,234.50", "￥1,234.50"},
        {"no amount", "约12元", "约12元", "￥0.00"},
        {"missing", nullptr, "", "￥0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(Options());
        auto items = ReadyAll({Row(kZhang, kZhangSbxh)});
        Bureau().Script("J140", script::Edit([&](bureau::Json& a) {
                            auto& entry = a["data"]["spMxInfoDTOs"][0];
                            if (c.sjje.is_null())
                                entry.erase("sjje");
                            else
                                entry["sjje"] = c.sjje;
                        }));
        ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
        const nlohmann::json print = LastPrint();
        ASSERT_EQ(print["dataSet"]["rows"].size(), 1u);
        const nlohmann::json& cell = print["dataSet"]["rows"][0][2];
        // A left-out amount may reach the print as JSON null or as empty text; both count as an
        // empty cell.
        EXPECT_EQ(cell.is_null() ? std::string() : cell.get<std::string>(), c.yjse);
        EXPECT_EQ(Param(print, "JEHJXX"), c.total);
    }
}

TEST_F(VoucherPrintTest, StoredVoucherThatIsNoJsonIsNotPrinted) {
    auto items = ReadyAll({Row(kZhang, kZhangSbxh)});
    ASSERT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), 0) << ErrorText();
    Exec("update QOR_SCJY_YHDJKPZXX set JKPZXX = 'not json'");
    // Reloaded so that the print has to read the damaged text from the table.
    items = Load({0, 1, 2, 3});
    EXPECT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), -1);
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorText(), "没有返回银行端缴款凭证报文。");
    // The one print is that of the first call; the second call ended before the report service.
    EXPECT_EQ(Host().GlobalAccess().PortalPlatform().Prints().size(), 1u);
    EXPECT_TRUE(Bodies("J140").size() == 1u); // the stored one is not asked for again
}

// A voucher without its e-ticket number could never be found, printed again or voided.
TEST_F(VoucherPrintTest, VoucherWithoutTicketNumberIsRefused) {
    // Four ways to have no number: member absent, empty, blanks only, and null. Each must be
    // refused alike, so a check for presence alone would not be enough.
    const std::vector<bureau::TAction> answers = {
        script::DropMember("dzsphm"),
        script::Edit([](bureau::Json& a) { a["data"]["dzsphm"] = ""; }),
        script::Edit([](bureau::Json& a) { a["data"]["dzsphm"] = "  "; }),
        script::Edit([](bureau::Json& a) { a["data"]["dzsphm"] = nullptr; }),
    };
    for (const auto& answer : answers) {
        Stop();
        Start(Options());
        auto items = ReadyAll({Row(kZhang, kZhangSbxh)});
        Bureau().Script("J140", answer);
        EXPECT_EQ(Manager().PrintYHDJKPZ(items.Get(), nullptr), -1);
        EXPECT_EQ(ErrorCode(), 2006006);
        EXPECT_EQ(ErrorText(),
                  "下载【银行端查询缴款凭证】失败，可能已通过其他渠道进行了申报作废、银行端缴税凭证打印或"
                  "缴款操作，请确认。");
        // The refusal comes before anything is kept: no voucher row, the item row unchanged,
        // channel 0 on the object and no print.
        EXPECT_EQ(Row1("select count(*) from QOR_SCJY_YHDJKPZXX"), "0");
        EXPECT_EQ(Row1("select JKLX || '/' || DYCS || '/' || YHDDZSPHM from QOR_SCJY_JKZB"), "0/0/");
        EXPECT_EQ(At(items.Get(), 0)->GetJKLX(), 0);
        EXPECT_TRUE(Host().GlobalAccess().PortalPlatform().Prints().empty());
    }
}

// The channel is committed before the investor is looked up: an investor gone from the
// taxpayer list leaves the stored card channel and sends nothing.
TEST_F(VoucherPrintTest, CardOrderOfAMissingInvestor) {
    auto items = ReadyAll({Row(kZhang, kZhangSbxh)});
    // Removed after loading, so the item is still in the list and the lookup fails only inside the
    // payment call.
    ASSERT_TRUE(Services().TaxNsr().Remove(kZhang));
    WideString content;
    EXPECT_EQ(Manager().PayTax_YL(At(items.Get(), 0).Get(), content, nullptr), -1);
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorText(), "在纳税人信息找不到投资人。");
    EXPECT_EQ(JKZB(kZhangSbxh).at(0), "2");
    // The arrears record is stored along with the channel, although no order was sent.
    EXPECT_EQ(Row1("select count(*) from QOR_SCJY_QSXX"), "1");
    EXPECT_TRUE(Bodies("J128").empty());
    EXPECT_EQ(content, u"");
}
