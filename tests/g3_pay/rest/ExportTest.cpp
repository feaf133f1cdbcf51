// ExprotObjects: the three layouts written into real .xlsx files and read back, the notice
// file in code page 936, and the refusals of bad requests.
#include <gtest/gtest.h>

#include <filesystem>

#include "HostExportInfo.h"
#include "HostXlsx.h"
#include "RestFixture.h"

using namespace g3test;

namespace {

class G3ExportTest : public G3RestTest {
protected:
    // The name is appended directly, so the temp folder's path has to end with a separator.
    std::string Target(const std::string& name) { return rtl::U8(Services().Folders().GetTempDir()) + name; }
    // The request is passed on as given, including a null data set or an unknown kind, which lets
    // the refusal test use the same helper.
    int32_t Export(const std::string& kind, com::IInterface* data, const std::string& file) {
        com::ComPtr<IQOR_ExportInfo> info(new host::THostExportInfo(rtl::W(file), rtl::W(kind), data));
        return Manager().ExprotObjects(info.Get(), nullptr);
    }
    host::TSheetCells Cells(const std::string& file) {
        auto sheets = host::ReadXlsx(file);
        EXPECT_TRUE(sheets && !sheets->empty()) << file;
        // An unreadable file is reported as a failure but yields empty cells, so the test carries
        // on and does not dereference a missing sheet.
        return sheets && !sheets->empty() ? sheets->front().cells : host::TSheetCells{};
    }
    // The later month is deliberately put first, and the amount paid on the second batch (100)
    // differs from the 151.50 due, so a mixed-up month order or amount column shows in the cells.
    com::ComPtr<ITaxPayG3PCItems> Batches() {
        auto items = NewBatches({kSB0702, kSB0701});
        At(items.Get(), 0)->SetSDYF(u"2024-06");
        At(items.Get(), 0)->SetJKZT(1);
        At(items.Get(), 1)->SetJKRQ(StrToDateTimeEx("2024-06-03"));
        At(items.Get(), 1)->SetSJSE(rtl::Currency::FromDouble(100));
        return items;
    }
};

TEST_F(G3ExportTest, TheThreeLayoutsAndTheNoticeFile) {
    auto items = Batches();
    const std::string pc = Target("pc.xlsx");
    ASSERT_EQ(Export("LSCX_PC", items.Get(), pc), 0) << ErrorText();
    // Success also reports through the error fields: code 2, with the path of the notice file as
    // the text. That file must be read before the next call replaces the text.
    EXPECT_EQ(ErrorCode(), 2);
    std::string notice;
    LoadStringFromFile(ErrorText(), notice);
    EXPECT_EQ(notice, rtl::Utf8ToCp936("保存成功。文件路径：" + pc));
    auto cells = Cells(pc);
    // Rows and columns count from zero; the first record stands in row 1.
    EXPECT_EQ(cells[1][0], "1");
    EXPECT_EQ(cells[1][1], "2024年06月");
    EXPECT_EQ(cells[1][2], "分类所得代扣代缴表");
    EXPECT_EQ(cells[1][3], "200.00");
    EXPECT_EQ(cells[1][6], "缴款成功");
    EXPECT_EQ(cells[2][0], "2");
    EXPECT_EQ(cells[2][3], "151.50");
    EXPECT_EQ(cells[2][4], "100.00") << "what was paid, not what is due";
    EXPECT_EQ(cells[2][5], "2024-06-03");
    EXPECT_EQ(cells[2][6], "未缴款");

    const std::string mx = Target("mx.xlsx");
    com::ComPtr<ITaxPayG3ZSPMItems> levy;
    At(items.Get(), 1)->GetZSPMs(&levy);
    com::ComPtr<ITaxPayG3ZSPMItem> second;
    levy->GetItem(1, &second);
    // The levy line belongs to the batch itself, so the values set here also appear in row 7 of
    // the JKMX layout below.
    second->SetSL(rtl::Currency::FromDouble(20));
    second->SetSKSSQ_Q(StrToDateTimeEx("2024-05-01"));
    second->SetSKSSQ_Z(StrToDateTimeEx("2024-05-31"));
    second->SetSJSE(rtl::Currency::FromDouble(40));
    second->SetJKQX(StrToDateTimeEx("2024-06-15"));
    ASSERT_EQ(Export("LSCX_MX", levy.Get(), mx), 0) << ErrorText();
    cells = Cells(mx);
    EXPECT_EQ(cells[1][0], "工资薪金所得");
    EXPECT_EQ(cells[2][0], "劳务报酬所得");
    EXPECT_EQ(cells[2][1], "20.00%");
    EXPECT_EQ(cells[2][2], "2024-05-01");
    EXPECT_EQ(cells[2][3], "2024-05-31");
    EXPECT_EQ(cells[2][4], "51.50");
    EXPECT_EQ(cells[2][5], "40.00");
    EXPECT_EQ(cells[2][6], "2024-06-15");

    // This layout nests the items under their batch: row 3 is the first batch and row 4 its item,
    // row 5 the second batch and rows 6 and 7 its two items.
    const std::string jkmx = Target("jkmx.xlsx");
    ASSERT_EQ(Export("JKMX", items.Get(), jkmx), 0) << ErrorText();
    cells = Cells(jkmx);
    EXPECT_EQ(cells[1][2], "济南某某合伙企业");
    EXPECT_EQ(cells[1][6], "2024年05月") << "the earlier month, whatever the order";
    EXPECT_EQ(cells[1][8], "2024年06月");
    EXPECT_EQ(cells[3][0], "1");                    // first batch
    EXPECT_EQ(cells[4][3], "利息、股息、红利所得"); // its one item
    EXPECT_EQ(cells[5][0], "2");                    // second batch
    EXPECT_EQ(cells[5][7], "151.50");
    EXPECT_EQ(cells[6][3], "工资薪金所得");
    EXPECT_EQ(cells[7][3], "劳务报酬所得");
    EXPECT_EQ(cells[7][5], "2024-05-01");
    EXPECT_EQ(cells[7][6], "2024-05-31");
    EXPECT_EQ(cells[7][7], "51.50");
    EXPECT_EQ(cells[7][8], "2024-06-15");
    // The row is asked for with count, since indexing a map would create the very row that must be
    // absent.
    EXPECT_EQ(cells.count(8), 0u);
}

TEST_F(G3ExportTest, BadRequestsAreRefusedWithAText) {
    auto items = Batches();
    com::ComPtr<ITaxPayG3ZSPMItems> levy;
    At(items.Get(), 0)->GetZSPMs(&levy);
    com::ComPtr<ITaxPayG3PCItems> empty;
    Manager().CreatePCItems(&empty);
    struct Case {
        const char* kind;
        com::IInterface* data;
        const char* text;
    };
    // Each layout accepts only its own kind of list, and the kind is case-sensitive. An empty list
    // and a null one get different texts.
    for (const Case& c :
         {Case{"LSCX_MX", items.Get(), "数据集对象不正确。"}, Case{"JKMX", levy.Get(), "数据集对象不正确。"},
          Case{"lscx_pc", items.Get(), "不支持的导出类型：lscx_pc"},
          Case{"LSCX_PC", empty.Get(), "没有需要导出的数据。"},
          Case{"LSCX_PC", nullptr, "数据集对象为空。"}}) {
        SCOPED_TRACE(c.kind);
        const std::string file = Target("bad.xlsx");
        EXPECT_EQ(Export(c.kind, c.data, file), -1);
        EXPECT_EQ(ErrorCode(), 1);
        EXPECT_EQ(ErrorText(), c.text);
        // The cases share one file name, so a file left by any of them would fail the later ones
        // too.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    EXPECT_EQ(Manager().ExprotObjects(nullptr, nullptr), -1);
    EXPECT_EQ(ErrorText(), "参数[AInfo]为空)");
    // A save that fails leaves no notice file behind, where a successful one leaves its own.
    ASSERT_EQ(Export("LSCX_PC", items.Get(), Target("x.xlsx")), 0) << ErrorText();
    // The folder is taken from the notice path in the text, so it must be read before the failing
    // export below overwrites that text.
    const std::filesystem::path folder = std::filesystem::path(ErrorText()).parent_path();
    auto notices = [&] {
        size_t n = 0;
        for (auto& entry : std::filesystem::directory_iterator(folder))
            n += entry.path().extension() == ".~tmp";
        return n;
    };
    const size_t before = notices();
    // Without at least one notice counted, the comparison at the end could pass merely by looking
    // in the wrong folder.
    ASSERT_GE(before, 1u);
    Services().Excel().FailNextSave();
    EXPECT_EQ(Export("LSCX_PC", items.Get(), Target("x.xlsx")), -1);
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(notices(), before);
}

} // namespace
