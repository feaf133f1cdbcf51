// The four templates as the host writes them, a template that is there kept as it is, the
// folder beside the database, and a workbook opened and saved with its sheets, cells,
// merged ranges and widths, each checked with the independent reader.
#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <fstream>

#include "HostExcel.h"
#include "HostExcelTemplates.h"
#include "HostServices.h"
#include "TemplateSupport.h"
#include "rtl/SysUtils.h"

using namespace templatetest;

namespace {

namespace fs = std::filesystem;

// Checks the Excel templates and the Excel service by writing real files and reading them back
// with the independent reader. One table holds the expected cells, merges and last rows, and its
// size is also the expected number of template names, files and reported problems, so it has to
// grow with the host's list. Some tests fill a folder by calling EnsureExcelTemplates, while
// others install a host and ask Folders() for the directory, a getter that also fills it. The last
// test opens a workbook put together from raw XML parts, inserts a row, saves it and compares the
// result.
struct TTemplateCase {
    const char* name;
    size_t sheets;
    // An empty text means the cell shows nothing: it may be stored empty or not be stored at all,
    // since At gives "" for both.
    std::vector<std::pair<const char*, const char*>> cells; // on every sheet
    std::vector<const char*> merges;
    // Counted from 1, as in a cell reference. With 13 for the voucher, its expected empty G18 can
    // only hold because no such cell is stored.
    int lastRow; // nothing below: the export fills those rows
};

const std::vector<TTemplateCase> kTemplates{
    {"缴款批次查询.xls",
     1,
     {{"A1", "序号"},
      {"B1", "所属月份"},
      {"C1", "申报表"},
      {"D1", "应缴税额"},
      {"E1", "实缴税额"},
      {"F1", "缴款日期"},
      {"G1", "缴款状态"}},
     {},
     1},
    {"缴款明细查询.xls",
     1,
     {{"A1", "征收品目"},
      {"B1", "税率"},
      {"C1", "税款所属期起"},
      {"D1", "税款所属期止"},
      {"E1", "应缴税额"},
      {"F1", "实缴税额"},
      {"G1", "缴款期限"}},
     {},
     1},
    {"缴款明细打印.xls",
     1,
     {{"A1", "缴款明细"},
      {"A2", "扣缴义务人"},
      {"C2", ""},
      {"F2", "所属月份"},
      {"G2", ""},
      {"H2", "至"},
      {"I2", ""},
      {"A3", "序号"},
      {"B3", "所属月份"},
      {"C3", "申报表"},
      {"D3", "征收品目"},
      {"E3", "税率"},
      {"F3", "税款所属期起"},
      {"G3", "税款所属期止"},
      {"H3", "应缴税额"},
      {"I3", "缴款期限"}},
     {"A1:I1", "A2:B2"},
     3},
    {"银行端查询缴税凭证.xls",
     10,
     {{"A1", "银行端缴税凭证"},
      {"A2", "电子税票号码"},
      {"C2", ""},
      {"E2", "填发日期"},
      {"F2", ""},
      {"A3", "纳税人识别号"},
      {"B3", ""},
      {"F3", "税务机关代码"},
      {"G3", ""},
      {"A4", "纳税人名称"},
      {"F4", "税务机关"},
      {"A5", "付款人名称"},
      {"F5", "开户银行"},
      {"A6", "付款人账号"},
      {"F6", "限缴日期"},
      {"G6", ""},
      {"A7", "征收项目"},
      {"D7", "征收品目"},
      {"G7", "金额"},
      {"A8", ""},
      {"A9", "金额合计（小写）："},
      {"A10", "金额合计（大写）："},
      {"G18", ""}},
     {"A1:G1", "A2:B2", "A7:C7", "D7:F7", "A9:G9", "A10:G10"},
     13},
};

// Takes the number from the first digit on: "AB12" is cut at index 2 and gives 12. A reference
// without a digit makes substr throw.
int RowOf(const std::string& ref) {
    return std::stoi(ref.substr(ref.find_first_of("0123456789")));
}

TEST(HostExcelTemplates, AreWrittenWhereMissingWithTheirLabelsMergesAndWidths) {
    TFreshFolder folder;
    const std::string templates = folder / "templates";
    // The result lists the problems, so empty means that each template could be put in place.
    EXPECT_TRUE(host::EnsureExcelTemplates(templates).empty());
    EXPECT_EQ(host::ExcelTemplateNames().size(), kTemplates.size());
    for (const TTemplateCase& c : kTemplates) {
        SCOPED_TRACE(c.name);
        const auto sheets = xlsxprobe::Read((fs::path(templates) / c.name).string());
        // A file that cannot be read comes back with no sheets, so this also ends the test before
        // anything is compared.
        ASSERT_EQ(sheets.size(), c.sheets);
        for (const xlsxprobe::TSheet& sheet : sheets) {
            SCOPED_TRACE(sheet.name);
            // These are the cells that must match; a stored cell that the table does not list
            // fails only through the row and width checks below.
            for (const auto& [ref, text] : c.cells)
                EXPECT_EQ(sheet.At(ref), text) << ref;
            // Each listed range must be there, but a further merge on the sheet would not fail
            // this loop.
            for (const char* range : c.merges)
                EXPECT_TRUE(sheet.merges.count(range)) << range;
            // Goes over the stored cells rather than the expected ones, so a leftover below the
            // last row is found even when it is empty.
            for (const auto& [ref, text] : sheet.cells)
                EXPECT_LE(RowOf(ref), c.lastRow) << ref << " " << text;
            ExpectWidthsShowTheTexts(sheet);
        }
    }
    // Nothing but the templates is left in the folder.
    size_t files = 0;
    // Counts every entry, folders included, so a temporary file left behind by the writing would
    // make the number too high.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(templates))
        ++files;
    EXPECT_EQ(files, kTemplates.size());
}

TEST(HostExcelTemplates, AFileOfATemplateNameIsKeptWhateverItHolds) {
    TFreshFolder folder;
    const std::string edited = folder / "缴款批次查询.xls", broken = folder / "缴款明细查询.xls";
    host::TExcelWorkbook book = *host::ExcelTemplate("缴款批次查询.xls");
    // Changes the heading of A1 from "序号" to "编号", which makes the file a readable workbook that
    // still differs from the host's own template.
    book.sheets[0].Cell(0, 0) = "编号";
    std::string error;
    ASSERT_TRUE(host::WriteXlsx(book, edited, error)) << error;
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // next call looks at the file.
    std::ofstream(broken) << "saved by hand as something else";
    // Read before the host runs: comparing bytes also catches a rewrite that would leave the same
    // cells.
    const std::string editedBytes = testfiles::ReadAll(edited);

    // Neither kept file counts as a problem here, not even the one that is no workbook; that comes
    // out only when it is opened.
    EXPECT_TRUE(host::EnsureExcelTemplates(folder.Path().string()).empty());
    EXPECT_EQ(testfiles::ReadAll(edited), editedBytes);
    EXPECT_EQ(testfiles::ReadAll(broken), "saved by hand as something else");
    // The two files already there do not stop the templates that are missing from being written
    // beside them.
    EXPECT_TRUE(fs::exists(folder / "银行端查询缴税凭证.xls"));

    // Opening it reports the file instead of exporting into an empty workbook.
    com::ComPtr<host::THostExcelService> excel(new host::THostExcelService());
    excel->OpenWorkbook(rtl::W(edited));
    EXPECT_EQ(excel->Workbook().sheets.at(0).Text(0, 0), "编号");
    struct Case {
        std::string file, text;
    };
    // Two different failures with their own messages: a file that exists but is no workbook, and a
    // path where there is no file. Both messages end with the full path.
    for (const Case& c : {Case{broken, "表格模板无法读取（须为 .xlsx 格式的工作簿）：" + broken},
                          Case{folder / "无此模板.xls", "表格模板不存在：" + (folder / "无此模板.xls")}}) {
        try {
            excel->OpenWorkbook(rtl::W(c.file));
            // Reached only when no exception came. It records the failure and lets the loop go on
            // to the next case.
            ADD_FAILURE() << c.file << " opened";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), c.text);
        }
        // The edited workbook was opened before the loop, so its "编号" must still be there after
        // each failed attempt.
        EXPECT_EQ(excel->Workbook().sheets.at(0).Text(0, 0), "编号") << "the open workbook stays";
    }
    EXPECT_EQ(testfiles::ReadAll(broken), "saved by hand as something else");
}

TEST(HostExcelTemplates, TheFolderIsBesideTheDatabaseAndFilledWhenAskedFor) {
    TFreshFolder folder;
    host::THost host;
    host::THostServiceOptions options;
    // The template folder follows from this path: a database at <folder>/qorhost.db puts it at
    // <folder>/templates.
    options.databasePath = folder / "qorhost.db";
    host::THostServices services = host::THostServices::Install(host, options);
    // The directory is handed out with a slash at its end, which is why the names below are
    // appended without a separator.
    const std::string templates = (folder.Path() / "templates").string() + "/";
    EXPECT_FALSE(fs::exists(templates)) << "nothing is written before an export asks";
    // This first request both returns the path and writes the files, so the check that the folder
    // is absent has to stand before it.
    EXPECT_EQ(rtl::U8(services.Folders().GetExcelTemplateDir()), templates);
    for (const std::string& name : host::ExcelTemplateNames())
        EXPECT_TRUE(fs::is_regular_file(templates + name)) << name;
    EXPECT_TRUE(services.Folders().ExcelTemplateProblems().empty());

    // One a person deleted comes back on the next export; the others stay as they are.
    const std::string kept = templates + "缴款明细打印.xls";
    // One extra byte makes the file differ from a newly written template. Without it, a host that
    // wrote the file again could go unnoticed.
    std::ofstream(kept, std::ios::app) << "x";
    const std::string keptBytes = testfiles::ReadAll(kept);
    fs::remove(templates + "缴款批次查询.xls");
    // Called for its effect alone: asking for the directory again looks for missing templates and
    // writes them.
    services.Folders().GetExcelTemplateDir();
    EXPECT_TRUE(fs::is_regular_file(templates + "缴款批次查询.xls"));
    EXPECT_EQ(testfiles::ReadAll(kept), keptBytes);
}

TEST(HostExcelTemplates, AFolderThatCannotBeMadeIsNamedWithTheTemplatesItLacks) {
    TFreshFolder folder;
    // A plain file already has the folder's name, so the directory cannot be created and no
    // template can be written under it.
    std::ofstream(folder / "templates") << "a file where the folder goes";
    host::THost host;
    host::THostServiceOptions options;
    options.databasePath = folder / "qorhost.db";
    host::THostServices services = host::THostServices::Install(host, options);
    services.Folders().GetExcelTemplateDir();
    const auto& problems = services.Folders().ExcelTemplateProblems();
    // There is one entry for each template rather than one for the folder. The assertion also
    // guards the index in the next line.
    ASSERT_EQ(problems.size(), kTemplates.size());
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the template name and any reason after it open.
    EXPECT_EQ(problems[0].rfind("无法写入表格模板 " + (folder / "templates") + "/", 0), 0u) << problems[0];
    EXPECT_EQ(testfiles::ReadAll(folder / "templates"), "a file where the folder goes");
    // The host's log has them once, however often an export asks.
    services.Folders().GetExcelTemplateDir();
    std::vector<std::string> logged;
    for (const std::string& line : host.Debugger().Messages("Host"))
        if (line.rfind("无法写入表格模板", 0) == 0) logged.push_back(line);
    // Compares number, order and text. Had the second request logged the problems again, the list
    // would be twice as long.
    EXPECT_EQ(logged, problems);
}

TEST(HostExcelTemplates, AnInMemoryDatabaseKeepsThemInTheHostsTemporaryFolder) {
    host::THost host;
    // Installed with default options, so no database path is given from which a folder could be
    // derived.
    host::THostServices services = host::THostServices::Install(host);
    const std::string temp = rtl::U8(services.Folders().GetTempDir());
    EXPECT_EQ(rtl::U8(services.Folders().GetExcelTemplateDir()), temp + "templates/");
    EXPECT_TRUE(fs::is_regular_file(temp + "templates/银行端查询缴税凭证.xls"));
}

// A workbook as another spreadsheet program writes one: shared strings, a width over a range
// of columns, a merge over two rows, and sheet parts not numbered in workbook order.
void WriteForeignWorkbook(const std::string& file) {
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const std::string rns = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    // The first sheet, "乙", leads through rId7 to sheet2.xml and the second, "甲", through rId3 to
    // sheet1.xml, so a reader that goes by file number would swap them. One target is absolute and
    // the other relative, and the second shared string is split into two runs that must be joined
    // to "分段".
    const std::vector<std::pair<std::string, std::string>> parts{
        {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns + " " + rns +
                                "><sheets><sheet name=\"乙\" sheetId=\"2\" r:id=\"rId7\"/>"
                                "<sheet name=\"甲\" sheetId=\"1\" r:id=\"rId3\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId3\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId7\" Type=\"worksheet\" "
         "Target=\"/xl/worksheets/sheet2.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst " + ns +
                                     "><si><t>抬头</t></si><si><r><t>分</t></r><r><t>段</t></r></si></sst>"},
        {"xl/worksheets/sheet2.xml",
         "<?xml version=\"1.0\"?><worksheet " + ns +
             "><cols><col min=\"2\" max=\"3\" width=\"20.7109375\" customWidth=\"1\"/></cols>"
             "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
             "<row r=\"4\"><c r=\"C4\" t=\"s\"><v>1</v></c></row></sheetData>"
             "<mergeCells count=\"1\"><mergeCell ref=\"A1:B2\"/></mergeCells></worksheet>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet " + ns +
             "><sheetData><row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>x</t></is>"
             "</c></row></sheetData></worksheet>"},
    };
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A fatal assertion in this helper leaves only the helper; the calling test runs on and fails
    // later at the workbook it cannot open.
    ASSERT_TRUE(archive);
    for (const auto& [name, text] : parts) {
        // The last argument 0 leaves the buffer with the caller. libzip does not copy it and reads
        // it when the archive is closed, so parts must live until then.
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    // The file is written only here; the calls before it just register the parts.
    ASSERT_EQ(zip_close(archive), 0);
}

TEST(HostExcel, AnOpenedWorkbookKeepsItsSheetsCellsMergesAndWidthsWhenSaved) {
    TFreshFolder folder;
    const std::string foreign = folder / "foreign.xlsx", saved = folder / "saved.xlsx";
    WriteForeignWorkbook(foreign);
    com::ComPtr<host::THostExcelService> excel(new host::THostExcelService());
    excel->OpenWorkbook(rtl::W(foreign));
    const auto& sheets = excel->Workbook().sheets;
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, "乙");
    EXPECT_EQ(sheets[0].Text(0, 0), "抬头");
    // Text takes the column first and counts both from 0, so (2, 3) is C4.
    EXPECT_EQ(sheets[0].Text(2, 3), "分段");
    EXPECT_EQ(sheets[1].Text(1, 1), "x");
    // The file gives widths for columns 2 and 3 only, yet the list has three entries because
    // column A takes index 0. A stored 20.7109375 is held as 20 characters.
    ASSERT_EQ(sheets[0].widths.size(), 3u);
    EXPECT_EQ(sheets[0].widths[1], 20);
    // A row inserted inside the merge makes it taller; the cell below moves down.
    com::ComPtr<IExcelSheet> first;
    excel->GetSheet(0, &first);
    // The merge A1:B2 becomes A1:B3 and the text in C4 moves to C5, while A1 stays where it is.
    first->InsertRow(1);
    ASSERT_TRUE(excel->SaveAs(rtl::W(saved)));

    const auto probe = xlsxprobe::Read(saved);
    ASSERT_EQ(probe.size(), 2u);
    EXPECT_EQ(probe[0].name, "乙");
    EXPECT_EQ(probe[0].At("A1"), "抬头");
    EXPECT_EQ(probe[0].At("C5"), "分段");
    EXPECT_EQ(probe[0].merges, std::set<std::string>{"A1:B3"});
    // The whole map is compared, so column A must not gain a width, and the fraction dropped in
    // memory must be back in the file.
    EXPECT_EQ(probe[0].widths, (std::map<int, double>{{2, 20.7109375}, {3, 20.7109375}}));
    EXPECT_EQ(probe[1].name, "甲");
    EXPECT_EQ(probe[1].At("B2"), "x");

    // The host's own template comes back with the same stored widths and ranges.
    const std::string templates = folder / "templates", again = folder / "again.xlsx";
    host::EnsureExcelTemplates(templates);
    const std::string voucher = (fs::path(templates) / "银行端查询缴税凭证.xls").string();
    // The same service object is used again, so this workbook takes the place of the foreign one.
    excel->OpenWorkbook(rtl::W(voucher));
    ASSERT_TRUE(excel->SaveAs(rtl::W(again)));
    const auto before = xlsxprobe::Read(voucher), after = xlsxprobe::Read(again);
    // The loop below indexes both lists by the same number, so a difference in size has to end the
    // test here.
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < before.size(); ++k) {
        EXPECT_EQ(after[k].name, before[k].name);
        EXPECT_EQ(after[k].cells, before[k].cells);
        EXPECT_EQ(after[k].merges, before[k].merges);
        EXPECT_EQ(after[k].widths, before[k].widths);
    }
}

} // namespace
