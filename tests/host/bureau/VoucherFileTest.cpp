// The bureau's bank-side vouchers over the file exchange (6060): the voucher file read back,
// a voucher handed back while open, a new one after voiding (J015), none once paid, and the
// query files it refuses.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <map>

#include "Bureau.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "xml/Document.h"
#include "zip/Archive.h"

using namespace bureau;

namespace {

// Amounts are raw ten-thousandths. With an empty zspmMc both names stay blank, which leaves it to
// the bureau to fill them in.
TLevyLine Line(const std::string& ybtskxh, int64_t ybtye, int64_t znj, const std::string& zspmMc) {
    TLevyLine line;
    line.ybtskxh = ybtskxh;
    line.ybtye = rtl::Currency::FromRaw(ybtye);
    line.znj = rtl::Currency::FromRaw(znj);
    if (!zspmMc.empty()) {
        line.zsxmMc = "个人所得税";
        line.zspmMc = zspmMc;
    }
    return line;
}

// W1 has two lines with tax, one of them unnamed and with a late fee, and a third line with
// nothing owed. W2 is settled entirely.
TLedger Books() {
    TLedger ledger;
    ledger.agents.push_back({"DJ1", "NSR1", "某某公司", "13701020000", "某税务局"});
    TDeclaration owed{
        "DJ1",
        "",
        "W1",
        "YZ1",
        {Line("1", 1000000, 15000, ""), Line("2", 200000, 0, "劳务报酬所得"), Line("3", 0, 0, "稿酬所得")}};
    TDeclaration settled{"DJ1", "", "W2", "YZ2", {Line("1", 0, 0, "")}};
    ledger.declarations = {owed, settled};
    return ledger;
}

// A blank argument gives an empty element and not a missing one; that is how the cases without
// djxh or wysbh are made.
std::string QueryXml(const std::string& djxh, const std::string& nsrsbh, const std::string& wysbh) {
    const std::string ns = "http://www.example.org/taxML";
    return R"(<?xml version="1.0" encoding="UTF-8"?><taxML xsi:type="HXZGZS10007Request" xmlbh="String" )"
           R"(bbh="String" xmlmc="String" xsi:schemaLocation=")" +
           ns + R"(TaxMLBw_HXZG_ZS_10007_Request_V1.0.xsd" xmlns=")" + ns +
           R"(" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><djxh>)" + djxh +
           "</djxh><swjgdm>13701020000</swjgdm><nsrsbh>" + nsrsbh + "</nsrsbh><wysbh>" + wysbh +
           "</wysbh></taxML>";
}

// Packs the query as a client would send it. The inner file name is a parameter because the bureau
// finds the query by that name.
TExchange Package(const std::string& xml, const std::string& name = "SKCX.xml") {
    TExchange e;
    e.channel = EChannel::File;
    e.code = "6060";
    e.packages = {{"CompressedFile_1.zip", qorzip::Pack({{name, xml}})}};
    return e;
}

TExchange Query(const std::string& wysbh) {
    return Package(QueryXml("DJ1", "NSR1", wysbh));
}

// The answer package's files by name.
std::map<std::string, std::string> Files(const TReply& reply) {
    std::map<std::string, std::string> files;
    std::vector<qorzip::TEntry> entries;
    std::string error;
    // A missing or unreadable package gives an empty map, so callers see the absence of a file
    // instead of an error.
    if (reply.package.empty() || !qorzip::Unpack(reply.package, entries, error)) return files;
    for (auto& e : entries)
        files[e.name] = e.bytes;
    return files;
}

// The voucher number from the first row of the answer, or an empty string when no voucher file
// came back.
std::string Number(const TReply& reply) {
    const auto files = Files(reply);
    auto it = files.find("yhjkpz.xml");
    if (it == files.end()) return "";
    return xml::Document::Parse(it->second).Root().Child("jkxxGrid").Child(0).Child("dzsphm").Text();
}

// Voids through J015 on the JSON channel and returns the code of the first row: 000 for a voided
// voucher, 002 for one already paid.
std::string Void(TBureau& b, const std::string& dzsphm) {
    TExchange e;
    e.code = "J015";
    e.body = R"({"pzzfxxGrid":[{"swjg":"13701020000","dzsphm":")" + dzsphm + "\"}]}";
    auto answer = ParseJson(b.Exchange(e).text);
    return answer ? TextOf((*answer)["data"][0], "kkfhDm") : "";
}

} // namespace

TEST(BureauVoucherFile, NewVoucherCarriesAmountsLevyLinesAndQrCode) {
    TBureau b(Books());
    const TReply reply = b.Exchange(Query("W1"));
    ASSERT_EQ(reply.result, 0) << reply.error.text;
    // The real answer travels as one zip in package; the list of loose files stays empty.
    EXPECT_TRUE(reply.files.empty());
    const auto files = Files(reply);
    ASSERT_EQ(files.size(), 2u);
    const xml::Document head = xml::Document::Parse(files.at("SB_HEAD.xml"));
    EXPECT_EQ(head.Root().Child("ywbm").Text(), "6060");
    EXPECT_EQ(head.Root().Child("fhdm").Text(), "0000");

    ASSERT_EQ(b.Ledger().vouchers.size(), 1u);
    const TVoucher& kept = b.Ledger().vouchers[0];
    EXPECT_EQ(kept.owner, "DJ1");
    EXPECT_EQ(kept.wysbh, "W1");
    EXPECT_EQ(kept.sbxh, "");
    // The amount includes the late fee: 1000000 + 200000 + 15000 = 1215000, or 121.50. The fee is
    // also kept apart as 15000.
    EXPECT_EQ(kept.amount.Raw(), 1215000);
    EXPECT_EQ(kept.znj.Raw(), 15000);

    const xml::Document file = xml::Document::Parse(files.at("yhjkpz.xml"));
    ASSERT_EQ(file.Root().Child("jkxxGrid").ChildCount(), 1u);
    const xml::Node row = file.Root().Child("jkxxGrid").Child(0);
    EXPECT_EQ(row.Name(), "jkxxGridlb");
    EXPECT_EQ(row.Child("dzsphm").Text(), kept.dzsphm);
    EXPECT_EQ(row.Child("yjse").Text(), "121.50");
    EXPECT_EQ(row.Child("cnyjse").Text(), "壹佰贰拾壹元伍角");
    // The voucher is good for 15 days, counted from the day the test runs.
    EXPECT_EQ(row.Child("jkqx").Text(), rtl::FormatDateTime("yyyy-mm-dd", rtl::Date() + 15));
    std::vector<std::vector<std::string>> levies;
    // Collected in file order, since the expected list fixes the sequence as well as the contents.
    for (const xml::Node& levy : row.Child("szxxGrid").Children())
        levies.push_back(
            {levy.Child("zsxmMc").Text(), levy.Child("zspmMc").Text(), levy.Child("sjje").Text()});
    // The unnamed line is given the wage income name, the line with zero tax is left out, and the
    // late fee becomes a row of its own at the end: 100.00 + 20.00 + 1.50 = 121.50.
    const std::vector<std::vector<std::string>> expected = {{"个人所得税", "工资薪金所得", "100.00"},
                                                            {"个人所得税", "劳务报酬所得", "20.00"},
                                                            {"滞纳金", "个人所得税滞纳金", "1.50"}};
    EXPECT_EQ(levies, expected);

    const std::string base64 = row.Child("qrCode").Text();
    ASSERT_FALSE(base64.empty());
    // The Base64 must be a single run of text; line breaks are not allowed in it.
    EXPECT_EQ(base64.find_first_of("\r\n"), std::string::npos);
    const QByteArray bmp =
        QByteArray::fromBase64(QByteArray::fromStdString(base64),
                               QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(bmp.startsWith("BM"));
    QImage qr;
    ASSERT_TRUE(qr.loadFromData(bmp, "BMP"));
    // 4 pixels a module, 4 quiet modules each side, 21 + 4k modules for version k + 1.
    ASSERT_EQ(qr.width(), qr.height());
    ASSERT_EQ(qr.width() % 4, 0);
    // Dividing by 4 pixels gives modules, and 8 of them are the quiet zone on both sides. A
    // picture 116 pixels wide has 29 modules, which leaves 21, the smallest code.
    const int modules = qr.width() / 4 - 8;
    EXPECT_GE(modules, 21);
    EXPECT_EQ((modules - 21) % 4, 0);
    // The quiet zone covers pixels 0 to 15, so 2 lies inside it and 16 is the first pixel of the
    // code. Pixel 21 falls in the second module, 20 to 23, where the finder pattern has its light
    // ring.
    EXPECT_EQ(qr.pixelColor(2, 2), Qt::white) << "quiet zone";
    EXPECT_EQ(qr.pixelColor(16, 16), Qt::black) << "corner of the finder pattern";
    EXPECT_EQ(qr.pixelColor(16 + 4 + 1, 16 + 4 + 1), Qt::white) << "finder pattern's light ring";
}

TEST(BureauVoucherFile, HandedBackWhileOpenRenumberedAfterVoidNoneOncePaid) {
    TBureau b(Books());
    const std::string first = Number(b.Exchange(Query("W1")));
    ASSERT_FALSE(first.empty());
    // The file is named skcx.XML this time: the name is matched without regard to case, and the
    // open voucher comes back under its old number.
    EXPECT_EQ(Number(b.Exchange(Package(QueryXml("DJ1", "NSR1", "W1"), "skcx.XML"))), first);
    EXPECT_EQ(b.Ledger().vouchers.size(), 1u);

    EXPECT_EQ(Void(b, first), "000");
    EXPECT_TRUE(b.Ledger().vouchers[0].voided);
    const std::string second = Number(b.Exchange(Query("W1")));
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);

    ASSERT_TRUE(b.Ledger().PayVoucherAtBank(second, "2024-06-10"));
    // The bank payment settles the declaration and adds a payment under code 6060 for the whole
    // amount, late fee included.
    EXPECT_EQ(b.Ledger().FindDeclarationByWysbh("DJ1", "W1")->Owed().Raw(), 0);
    EXPECT_EQ(b.Ledger().payments.back().code, "6060");
    EXPECT_EQ(b.Ledger().payments.back().amount.Raw(), 1215000);
    EXPECT_EQ(Void(b, second), "002") << "paid";

    // Paid, settled or unknown: answered without any file.
    for (const char* wysbh : {"W1", "W2", "W9"}) {
        const TReply none = b.Exchange(Query(wysbh));
        EXPECT_EQ(none.result, 0) << wysbh;
        // Having nothing to pay is no error, so the result is 0 and both ways of carrying files
        // are empty.
        EXPECT_TRUE(none.files.empty() && none.package.empty()) << wysbh;
    }
    // Only the voided and the paid voucher exist; the three empty answers issued none.
    EXPECT_EQ(b.Ledger().vouchers.size(), 2u);

    // Scripts work on the file channel as well. These files arrive in the files list and not as a
    // package, and they replace the empty answer that W1 would get by now.
    b.Script("6060", script::ReplyFiles({{"SB_HEAD.xml", "<head/>"}}));
    EXPECT_EQ(b.Exchange(Query("W1")).files.size(), 1u);
}

TEST(BureauVoucherFile, BadQueriesAreRejectedAndIssueNothing) {
    struct TCase {
        const char* what;
        TExchange request;
        std::string text;
    };
    // Both broken packages start from a good query, so the package is the only thing wrong with
    // them.
    TExchange noPackage = Query("W1");
    noPackage.packages.clear();
    TExchange notZip = Query("W1");
    notZip.packages[0].archive = "not a zip";
    const TCase cases[] = {
        {"no package", noPackage, "缴款凭证查询缺少请求文件包"},
        {"not a zip", notZip, "缴款凭证查询文件包无法解压"},
        {"no query file", Package(QueryXml("DJ1", "NSR1", "W1"), "kkqq.xml"),
         "缴款凭证查询文件包中没有SKCX.xml"},
        {"not XML", Package("<taxML><djxh>DJ1</djxh>"), "缴款凭证查询文件格式错误"},
        {"other root", Package("<kkqq><djxh>DJ1</djxh><wysbh>W1</wysbh></kkqq>"), "缴款凭证查询文件格式错误"},
        {"no wysbh", Package(QueryXml("DJ1", "NSR1", "")), "缴款凭证查询文件格式错误"},
        {"no djxh", Package(QueryXml("", "NSR1", "W1")), "缴款凭证查询文件格式错误"},
        {"unknown agent", Package(QueryXml("DJ9", "NSR1", "W1")), "未找到登记序号[DJ9]对应的扣缴义务人"},
        {"wrong nsrsbh", Package(QueryXml("DJ1", "NSR2", "W1")), "纳税人识别号[NSR2]与登记序号[DJ1]不一致"},
    };
    // All cases share one bureau, so the check after the loop covers every bad query at once.
    TBureau b(Books());
    for (const auto& c : cases) {
        const TReply reply = b.Exchange(c.request);
        EXPECT_EQ(reply.result, kRejected) << c.what;
        // Only the start of the message is compared, which leaves room for details after it.
        EXPECT_EQ(reply.error.text.rfind(c.text, 0), 0u) << c.what << ": " << reply.error.text;
        EXPECT_TRUE(reply.package.empty()) << c.what;
    }
    // Each query is refused before a voucher is made, even those that name the owed W1.
    EXPECT_TRUE(b.Ledger().vouchers.empty());
}
