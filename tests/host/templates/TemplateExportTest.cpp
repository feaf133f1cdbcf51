// The withholding exports through the real Telmar plug-in into the host's templates: the three
// lists with their headings above the rows, a voucher of three rows on three labelled sheets,
// an edited template used and kept, and an unreadable one reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "BureauScript.h"
#include "G3Fixture.h"
#include "HostExcel.h"
#include "HostExportInfo.h"
#include "TemplateSupport.h"
#include "f_KjywrInfoIntf.h"

using namespace g3test;
using namespace templatetest;

namespace {

namespace fs = std::filesystem;

// Exports go through the plug-in's Manager into folder_, which each test gets anew, while the
// templates come from the host's own folder.
class TemplateExportTest : public G3Test {
protected:
    std::string Target(const std::string& name) { return folder_ / name; }
    // File names are appended to this directly, so the path has to end with a separator.
    std::string TemplateDir() { return rtl::U8(Services().Folders().GetExcelTemplateDir()); }
    // The kind picks the list to write and data is what it is written from. Returns the manager's
    // code: 0 on success, -1 for a template it can't read, with the reason in ErrorText().
    int32_t Export(const std::string& kind, com::IInterface* data, const std::string& file) {
        com::ComPtr<IQOR_ExportInfo> info(new host::THostExportInfo(rtl::W(file), rtl::W(kind), data));
        return Manager().ExprotObjects(info.Get(), nullptr);
    }
    com::ComPtr<ITaxPayG3PCItems> Batches() {
        auto items = NewBatches({kSB0702, kSB0701});
        // Only the first batch moves to June; the second keeps May. The lists therefore start with
        // 2024-06, and the JKMX header must work out its range, 2024-05 to 2024-06, from batches
        // in falling order.
        At(items.Get(), 0)->SetSDYF(u"2024-06");
        return items;
    }
    // Takes the getter as a member pointer, so one helper serves the different agent texts, and
    // the expected values come from the current agent instead of being fixed here.
    static std::string Agent(WideString (IKjywrInfo::*get)()) {
        com::ComPtr<IKjywrInfo> agent;
        GetKjywrInfo(agent);
        return rtl::U8((agent.Get()->*get)());
    }

    TFreshFolder folder_;
};

// Headings (one row, or a title and a head row above them) and the first data row below.
struct TListCase {
    const char* kind;
    std::vector<std::pair<const char*, std::string>> cells;
};

TEST_F(TemplateExportTest, EachListIsReadBackWithItsHeadingsAboveTheRows) {
    auto batches = Batches();
    com::ComPtr<ITaxPayG3ZSPMItems> levy;
    At(batches.Get(), 1)->GetZSPMs(&levy);
    const std::string agent = Agent(&IKjywrInfo::GetNSRMC);
    // The first data row is 2 for LSCX_PC and LSCX_MX, but 4 for JKMX, whose title, period row and
    // headings come first.
    const std::vector<TListCase> cases{
        {"LSCX_PC",
         {{"A1", "序号"},
          {"B1", "所属月份"},
          {"C1", "申报表"},
          {"D1", "应缴税额"},
          {"E1", "实缴税额"},
          {"F1", "缴款日期"},
          {"G1", "缴款状态"},
          {"A2", "1"},
          {"B2", "2024年06月"},
          {"D2", "200.00"},
          {"G2", "未缴款"},
          {"A3", "2"}}},
        {"LSCX_MX",
         {{"A1", "征收品目"},
          {"B1", "税率"},
          {"E1", "应缴税额"},
          {"G1", "缴款期限"},
          {"A2", "工资薪金所得"},
          {"A3", "劳务报酬所得"},
          {"E3", "51.50"}}},
        {"JKMX",
         {{"A1", "缴款明细"},
          {"A2", "扣缴义务人"},
          {"C2", agent},
          {"F2", "所属月份"},
          {"G2", "2024年05月"},
          {"H2", "至"},
          {"I2", "2024年06月"},
          {"A3", "序号"},
          {"D3", "征收品目"},
          {"H3", "应缴税额"},
          {"A4", "1"},
          {"H4", "200.00"}}},
    };
    for (const TListCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string file = Target(std::string(c.kind) + ".xlsx");
        // LSCX_MX lists the levy lines of one batch, the other two kinds the batches. The casts
        // give both branches the one common type the conditional operator needs.
        com::IInterface* data = std::string(c.kind) == "LSCX_MX"
                                    ? static_cast<com::IInterface*>(levy.Get())
                                    : static_cast<com::IInterface*>(batches.Get());
        ASSERT_EQ(Export(c.kind, data, file), 0) << ErrorText();
        const auto sheets = xlsxprobe::Read(file);
        ASSERT_EQ(sheets.size(), 1u);
        for (const auto& [ref, text] : c.cells)
            EXPECT_EQ(sheets[0].At(ref), text) << ref;
        ExpectWidthsShowTheTexts(sheets[0]);
    }
}

// A voucher file row: its number, amount in figures and words, and one levy line.
struct TVoucherRow {
    std::string dzsphm, yjse, cnyjse, item, subItem;
};

// Each row becomes one voucher entry with one levy line. yjse is written twice, as the entry's
// amount and as its line's sjje, so total and line agree. The texts go in unescaped and must hold
// no XML markup characters.
std::string VoucherFile(const std::vector<TVoucherRow>& rows) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><taxML><jkxxGrid>";
    for (const TVoucherRow& r : rows)
        xml += "<jkxxGridlb><dzsphm>" + r.dzsphm + "</dzsphm><yjse>" + r.yjse + "</yjse><cnyjse>" + r.cnyjse +
               "</cnyjse><jkqx>2024-06-15</jkqx><szxxGrid><szxxGridlb><zsxmMc>" + r.item +
               "</zsxmMc><zspmMc>" + r.subItem + "</zspmMc><sjje>" + r.yjse +
               "</sjje></szxxGridlb></szxxGrid></jkxxGridlb>";
    return xml + "</jkxxGrid></taxML>";
}

TEST_F(TemplateExportTest, AVoucherOfThreeRowsLeavesThreeSheetsWithLabelsAndValues) {
    Host().GlobalAccess().PeriodInfo().SetCurrentSDYF(u"2024-05");
    const std::vector<TVoucherRow> rows{
        {"337000000000000001", "200.00", "贰佰元整", "个人所得税", "工资薪金所得"},
        {"337000000000000002", "51.50", "伍拾壹元伍角", "个人所得税", "劳务报酬所得"},
        {"337000000000000003", "1.00", "壹元整", "印花税", "借款合同"}};
    Bureau().Script("6060", bureau::script::ReplyFiles({{"SB_HEAD.xml", "<head><fhdm>0000</fhdm></head>"},
                                                        {"yhjkpz.xml", VoucherFile(rows)}}));
    com::ComPtr<ITaxPayYHDJKPZItems> loaded, one;
    Manager().CreateYHDJKPZItems(&loaded);
    Manager().CreateYHDJKPZItems(&one);
    com::ComPtr<ITaxPayG3PCQueryCondition> cond;
    Manager().CreatePCQueryCondition(&cond);
    cond->SetSDYF_Q(u"2024-05");
    cond->SetSDYF_Z(u"2024-05");
    ASSERT_EQ(Manager().LoadTaxPayYHDJKPZObject(cond.Get(), loaded, nullptr), 0) << ErrorText();
    ASSERT_GT(loaded->Count(), 0);
    com::ComPtr<ITaxPayYHDJKPZItem> first, copy;
    loaded->GetItem(0, &first);
    // A second list with a single item that takes over the first item's declare info: the three
    // sheets expected below thus come from the three rows of one voucher file, not from three
    // items.
    one->AddNew(&copy);
    com::ComPtr<IQOR_DeclareInfo> info;
    first->GetDeclareInfo(&info);
    copy->SetDeclareInfo(info.Get());

    const std::string file = Target("voucher.xlsx");
    ASSERT_EQ(Manager().ExportYHJKPZ(one.Get(), rtl::W(file), nullptr), 0) << ErrorText();
    const auto sheets = xlsxprobe::Read(file);
    ASSERT_EQ(sheets.size(), 3u) << "the sheets no row filled are removed";
    const std::string nsrsbh = Agent(&IKjywrInfo::GetNSRSBH), nsrmc = Agent(&IKjywrInfo::GetNSRMC);
    const std::string swjgmc = Agent(&IKjywrInfo::GetSWJGMC);
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        // Sheets stand in the order of the file's rows: sheets[1] must show 51.50 in G8 and again
        // in the total in A10.
        const xlsxprobe::TSheet& s = sheets[k];
        // One levy line goes in at row 8, so the labels from there on sit a row lower.
        const std::vector<std::pair<const char*, std::string>> cells{
            {"A1", "银行端缴税凭证"},
            {"A2", "电子税票号码"},
            {"C2", rows[k].dzsphm},
            {"E2", "填发日期"},
            {"A3", "纳税人识别号"},
            {"B3", nsrsbh},
            {"A4", "纳税人名称"},
            {"B4", nsrmc},
            {"F4", "税务机关"},
            {"G4", swjgmc},
            {"F6", "限缴日期"},
            {"G6", "2024-06-15"},
            {"A7", "征收项目"},
            {"D7", "征收品目"},
            {"G7", "金额"},
            {"A8", rows[k].item},
            {"D8", rows[k].subItem},
            {"G8", rows[k].yjse},
            {"A10", "金额合计（小写）：￥" + rows[k].yjse},
            {"A11", "金额合计（大写）：" + rows[k].cnyjse},
            {"A14", "纳税人（签章）"},
            {"G19", "第 1 次打印"},
        };
        for (const auto& [ref, text] : cells)
            EXPECT_EQ(s.At(ref), text) << ref;
        // The date changes with the day of the run, so only its length is checked: 17 bytes in
        // UTF-8, eight digits and three signs of three bytes. An unpadded month or day would be
        // shorter.
        EXPECT_EQ(s.At("F2").size(), std::string("2024年01月01日").size()) << s.At("F2");
        // Row 8 is the inserted levy row and needs the same merges as the heading row 7, while the
        // merges of the totals must have moved down to rows 10 and 11.
        for (const char* range : {"A1:G1", "A7:C7", "D7:F7", "A8:C8", "D8:F8", "A10:G10", "A11:G11"})
            EXPECT_TRUE(s.merges.count(range)) << range;
        ExpectWidthsShowTheTexts(s);
    }
}

TEST_F(TemplateExportTest, AnEditedTemplateIsUsedAndKeptAsItIs) {
    // The name ends in .xls, yet the content is an .xlsx workbook: it is opened and rewritten as
    // one here.
    const std::string tmpl = TemplateDir() + "缴款批次查询.xls";
    // A person renames a heading and widens the title column.
    com::ComPtr<host::THostExcelService> excel(new host::THostExcelService());
    excel->OpenWorkbook(rtl::W(tmpl));
    host::TExcelWorkbook edited = excel->Workbook();
    edited.sheets[0].Cell(0, 0) = "编号";
    // Columns count from 0 here and from 1 in the probe: column C is widths[2] here and
    // widths.at(3) below.
    edited.sheets[0].widths[2] = 40;
    std::string error;
    ASSERT_TRUE(host::WriteXlsx(edited, tmpl, error)) << error;
    // Taken after the edit and before the export, so that the last check shows the export left the
    // template's bytes alone.
    const std::string bytes = testfiles::ReadAll(tmpl);

    const std::string file = Target("pc.xlsx");
    ASSERT_EQ(Export("LSCX_PC", Batches().Get(), file), 0) << ErrorText();
    const auto sheets = xlsxprobe::Read(file);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].At("A1"), "编号");
    EXPECT_EQ(sheets[0].At("B1"), "所属月份");
    EXPECT_EQ(sheets[0].At("A2"), "1");
    EXPECT_EQ(sheets[0].widths.at(3), xlsxprobe::Read(tmpl)[0].widths.at(3));
    EXPECT_EQ(testfiles::ReadAll(tmpl), bytes);
}

TEST_F(TemplateExportTest, AnUnreadableTemplateFailsTheExportWithItsName) {
    const std::string tmpl = TemplateDir() + "缴款明细打印.xls";
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // the export opens it.
    std::ofstream(tmpl, std::ios::trunc) << "saved in another format";
    const std::string file = Target("jkmx.xlsx");
    EXPECT_EQ(Export("JKMX", Batches().Get(), file), -1);
    EXPECT_EQ(ErrorCode(), 1000001);
    EXPECT_EQ(ErrorText(),
              "[TTaxPayG3Manager.DoExprotObjects_JKMX]表格模板无法读取（须为 .xlsx 格式的工作簿）：" + tmpl);
    // The failure must leave no half-made target behind, nor put a fresh template over the broken
    // one.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(testfiles::ReadAll(tmpl), "saved in another format");
}

} // namespace
