// The host's spreadsheets (.xlsx written and read back), data sets and report printing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "HostExcel.h"
#include "HostGlobalAccess.h"
#include "HostLists.h"
#include "HostMemDataSet.h"
#include "HostXlsx.h"
#include "TestDir.h"
#include "rtl/SysUtils.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that no byte is changed on the way. A file that can't be opened gives an
// empty text, so the "%PDF-" check below fails there instead of throwing.
std::string PdfText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Column comes before row and both count from 0: Put(sheet, 1, 2, ...) fills B3. The cells read
// back by ReadXlsx are keyed the other way round, row first.
void Put(IExcelSheet* sheet, int32_t col, int32_t row, const char16_t* text) {
    com::ComPtr<IExcelCells> cells;
    sheet->GetCells(&cells);
    com::ComPtr<IExcelCell> cell;
    cells->GetCell(col, row, &cell);
    cell->SetValue(text);
}

} // namespace

TEST(HostExcel, CellsAreTextSheetsByIndexAndTemplatesReadBack) {
    const testdir::TestDir dir;
    const fs::path folder = dir.Path();
    com::ComPtr<host::THostExcelService> excel(new host::THostExcelService());
    com::ComPtr<IExcelSheet> sheet;
    excel->GetActiveSheet(&sheet);
    Put(sheet.Get(), 0, 0, u"标题");
    // A text that looks like a formula and one with leading zeros: both must come back as typed,
    // not as a result or as the number 12.
    Put(sheet.Get(), 1, 2, u"=SUM(A1:A2)");
    Put(sheet.Get(), 0, 1, u"0012");
    sheet->InsertRow(1); // the rows from 1 move down
    sheet->MergeCells(0, 0, 2);
    sheet->AdjustColumn(0);
    const std::string file = (folder / "book.xlsx").string();
    ASSERT_TRUE(excel->SaveAs(rtl::W(file)));

    auto sheets = host::ReadXlsx(file);
    ASSERT_TRUE(sheets);
    // Indexed by row, then column. Row 0 stayed, "0012" moved from row 1 to 2 and the formula text
    // from row 2 to 3, so the inserted row 1 is blank and has no entry at all.
    const auto& cells = sheets->at(0).cells;
    EXPECT_EQ(cells.at(0).at(0), "标题");
    EXPECT_EQ(cells.count(1), 0u);
    EXPECT_EQ(cells.at(2).at(0), "0012");
    EXPECT_EQ(cells.at(3).at(1), "=SUM(A1:A2)");
    // The raw sheet is searched because a formula in this format is marked by an f element; a cell
    // holding plain text has none.
    const std::string xml = host::ReadZipEntries(file)->at("xl/worksheets/sheet1.xml");
    EXPECT_EQ(xml.find("<f>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<mergeCell ref=\"A1:C1\"/>"), std::string::npos) << xml;

    // A template opens with its cell texts; the sheets are there by index.
    excel->OpenWorkbook(rtl::W(file));
    com::ComPtr<IExcelSheet> first, none;
    excel->GetSheet(0, &first);
    excel->GetSheet(1, &none);
    ASSERT_TRUE(first);
    EXPECT_FALSE(none);
    EXPECT_EQ(excel->Workbook().sheets.at(0).Text(1, 3), "=SUM(A1:A2)");
    excel->NewWorkbook();
    EXPECT_EQ(excel->Workbook().sheets.at(0).rows.size(), 0u);
    EXPECT_FALSE(excel->SaveAs(rtl::W((folder / "missing" / "x.xlsx").string())));
}

TEST(HostMemDataSet, FieldsThenRecordsAndMisuseRaises) {
    com::ComPtr<host::THostMemDataSet> data(new host::THostMemDataSet());
    // The 3 is the field's width in characters; it is why "abcdef" is read back as "abc" below.
    data->AddField(u"A", 1, 3);
    EXPECT_THROW(data->AddField(u"A", 1, 3), rtl::Exception);
    EXPECT_THROW(data->Append(), rtl::Exception); // not open
    data->Open();
    // Opening the data set fixes its fields: from here on records can be appended, but no field
    // added.
    EXPECT_THROW(data->AddField(u"B", 1, 3), rtl::Exception);
    data->Append();
    data->SetFieldValue(u"A", u"abcdef");
    // The failed write leaves the record being filled intact, so the Post after it still stores
    // field A.
    EXPECT_THROW(data->SetFieldValue(u"Z", u"x"), rtl::Exception);
    data->Post();
    data->Append(); // dropped: never posted
    WideString value;
    data->GetValue(0, 0, value);
    EXPECT_EQ(value, u"abc");
    EXPECT_EQ(data->RecordCount(), 1);
}

TEST(HostReport, PrintKeepsWhatItWasGivenBesideAPdf) {
    const testdir::TestDir dir;
    const fs::path folder = dir.Path();
    const fs::path picture = folder / "qr.bmp";
    QImage black(40, 40, QImage::Format_RGB32);
    black.fill(Qt::black);
    ASSERT_TRUE(black.save(QString::fromStdString(picture.string()), "BMP"));
    com::ComPtr<host::THostPortalPlatform> portal(new host::THostPortalPlatform());
    portal->SetOutputFolder((folder / "out").string());
    com::ComPtr<host::TStringList> params(new host::TStringList()), pictures(new host::TStringList());
    // The lists hold bytes in code page 936 while the JSON record is UTF-8, so the comparison
    // below also proves the conversion, for the wide yen sign as well as for the name.
    params->SetValue("NSRMC", rtl::Utf8ToCp936("张三").c_str());
    params->SetValue("JEHJXX", rtl::Utf8ToCp936("￥12.50").c_str());
    pictures->SetValue("QR", picture.string().c_str());
    com::ComPtr<host::THostMemDataSet> data(new host::THostMemDataSet());
    data->AddField(u"YJSE", 1, 32);
    data->Open();
    data->Append();
    data->SetFieldValue(u"YJSE", u"12.50");
    data->Post();
    WideString error;
    ASSERT_TRUE(portal->PrintReport(u"/r/rpt_ScjyTaxPayYHJKPZ.rav", u"/r/x.xml", u"/r/PrinterSet.xml", 1, 0,
                                    7, data.Get(), params.Get(), error, pictures.Get()))
        << rtl::U8(error);
    ASSERT_EQ(portal->Prints().size(), 1u);
    const auto record = nlohmann::json::parse(portal->Prints()[0].json);
    // Arrays compare in order, so the parameters must also stand in the record in the order they
    // were set.
    EXPECT_EQ(
        record["params"],
        nlohmann::json::parse(R"([{"name":"NSRMC","value":"张三"},{"name":"JEHJXX","value":"￥12.50"}])"));
    EXPECT_EQ(record["options"], nlohmann::json::parse("[1,0]"));
    EXPECT_EQ(record["dataSet"]["rows"], nlohmann::json::parse(R"([["12.50"]])"));
    EXPECT_EQ(record["pictureFiles"].size(), 1u);
    // rfind with position 0 can match at the very start only, which makes this a "starts with"
    // test.
    EXPECT_EQ(PdfText(portal->Prints()[0].pdfPath).rfind("%PDF-", 0), 0u);
    // An image's dictionary stands uncompressed in a PDF, so a plain search of the bytes finds it.
    EXPECT_NE(PdfText(portal->Prints()[0].pdfPath).find("/Subtype /Image"), std::string::npos)
        << "the picture is drawn";

    // A folder in place of the picture (a voucher without a QR code) draws none.
    pictures->SetValue("QR", folder.string().c_str());
    ASSERT_TRUE(portal->PrintReport(u"/r/rpt_ScjyTaxPayYHJKPZ.rav", u"", u"", 1, 0, 7, data.Get(),
                                    params.Get(), error, pictures.Get()));
    EXPECT_EQ(PdfText(portal->Prints()[1].pdfPath).find("/Subtype /Image"), std::string::npos);

    portal->RefuseNextPrint("打印机未连接");
    EXPECT_FALSE(portal->PrintReport(u"a.rav", u"", u"", 1, 1, 0, nullptr, nullptr, error, nullptr));
    EXPECT_EQ(error, u"打印机未连接");
}

namespace {

// The mask keeps the special bits as well as read, write and execute, so an equality check on the
// result allows no extra bit of either kind.
fs::perms Mode(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

} // namespace

// A voucher carries names and ID numbers: its files are for this user alone, and the PDF shows
// every parameter the vouchers pass under a label, never its raw name.
TEST(HostReport, AVoucherPrintStaysWithTheUserAndTellsWhereItIs) {
    const testdir::TestDir dir;
    const fs::path folder = dir / "output" / "reports";
    const fs::path picture = dir / "qr.bmp";
    QImage black(8, 8, QImage::Format_RGB32);
    black.fill(Qt::black);
    ASSERT_TRUE(black.save(QString::fromStdString(picture.string()), "BMP"));
    // The source picture is readable by everyone, so its copy can't end up owner-only just by
    // taking over the source's mode.
    fs::permissions(picture, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

    com::ComPtr<host::THostPortalPlatform> portal(new host::THostPortalPlatform());
    portal->SetOutputFolder(folder.string());
    std::vector<std::string> told;
    portal->OnPrinted = [&](const host::TPrintRecord& printed) { told.push_back(printed.pdfPath); };
    const std::vector<std::string> names = {"DZSPHM",     "DQRQ",   "NSRSBH", "NSRMC",  "SKSSSWJGDM",
                                            "SKSSSWJGMC", "SKXJRQ", "JEHJXX", "JEHJDX", "DYCS"};
    com::ComPtr<host::TStringList> params(new host::TStringList()), pictures(new host::TStringList());
    for (const auto& name : names)
        params->SetValue(name.c_str(), "1");
    pictures->SetValue("QR", picture.string().c_str());
    WideString error;
    ASSERT_TRUE(portal->PrintReport(u"/r/rpt_DKDJYHDJKPZ.rav", u"", u"", 1, 0, 7, nullptr, params.Get(),
                                    error, pictures.Get()))
        << rtl::U8(error);
    ASSERT_EQ(portal->Prints().size(), 1u);
    const host::TPrintRecord& printed = portal->Prints()[0];
    EXPECT_EQ(told, std::vector<std::string>{printed.pdfPath});

    // The test creates neither folder, so the parent made on the way must be private too, not just
    // the last one.
    for (const fs::path& made : {folder.parent_path(), folder})
        EXPECT_EQ(Mode(made), fs::perms::owner_all) << made;
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files;
        EXPECT_EQ(Mode(entry.path()), fs::perms::owner_read | fs::perms::owner_write) << entry.path();
    }
    EXPECT_EQ(files, 3u) << "the PDF, its record and the picture's copy";

    // Stops here on a mismatch, since the loop uses one index for both lists. Rows keep the order
    // of the parameters: the last name, DYCS, has the last label.
    ASSERT_EQ(printed.rows.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_NE(printed.rows[i].first, names[i]) << "no label for " << names[i];
        EXPECT_FALSE(printed.rows[i].first.empty()) << names[i];
    }
    EXPECT_EQ(printed.rows.back().first, "打印次数");
}
