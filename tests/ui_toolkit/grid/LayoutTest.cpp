// Look presets, the frame's bars, editing and the wheel, and a screenshot for a person.
#include "GridFixture.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <filesystem>

#include "TestOutput.h"
#include "winapi/Messages.h"

namespace {

// Drives the viewer through its look presets, scroll bars, cell editing and row events, and checks
// sizes, offsets and single pixels. Grab forces a repaint first, so a picture shows the settings
// made just before it. Mouse tests take a cell's rectangle from the tree, convert it with
// ViewToClient and send the click there. Rectangles go stale when the style changes, so they are
// read again after it.
QImage Grab(vcl::TWinControl* control) {
    control->Invalidate();
    control->PaintNow();
    return control->Widget()->grab().toImage();
}

QColor Rgb(int r, int g, int b) {
    return QColor(r, g, b);
}

// Agrees to every step of an edit but has no control of its own, so the tree can enter and leave
// the editing state without a real editor. Tests hand it out from their OnCreateEditor handler.
class TTestLink : public com::Implements<IVTEditLink> {
public:
    bool STDCALL BeginEdit() override { return true; }
    bool STDCALL CancelEdit() override { return true; }
    bool STDCALL EndEdit() override { return true; }
    bool STDCALL PrepareEdit(TBaseVirtualTree*, PVirtualNode, TColumnIndex) override { return true; }
    vtree::RECT STDCALL GetBounds() override { return {}; }
    void STDCALL SetBounds(vtree::RECT) override {}
};

// Row i is named 行i and has Count i, so a name in a result tells the row's position.
std::vector<com::ComPtr<IBusinessObject>> Rows(int count) {
    std::vector<com::ComPtr<IBusinessObject>> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(MakeRow("行" + std::to_string(i), i));
    return rows;
}

} // namespace

TEST_F(GridFixture, StylePresets) {
    // Style 5 is not kept: the viewer ends up with style 1 and its sizes.
    viewer->SetStyle(5);
    EXPECT_EQ(viewer->Style, 1);
    EXPECT_EQ(Main()->Header().Height(), 36);
    EXPECT_EQ(Main()->DefaultNodeHeight(), 20);

    viewer->SetStyle(4);
    EXPECT_EQ(viewer->Style, 4);
    // The style has to reach both inner viewers, or rows and footer would differ in look.
    EXPECT_EQ(viewer->MainViewer->Style, 4);
    EXPECT_EQ(viewer->FooterViewer->Style, 4);
    EXPECT_EQ(Main()->Header().Height(), 44);
    EXPECT_EQ(Main()->DefaultNodeHeight(), 40);
    EXPECT_EQ(Footer()->DefaultNodeHeight(), 44);
    EXPECT_EQ(Footer()->Height(), 44);
    EXPECT_EQ(viewer->Colors->HeaderColor, vcl::RGB(244, 246, 249));
    EXPECT_EQ(Footer()->Color(), vcl::RGB(244, 246, 249));
    EXPECT_EQ(Main()->Colors.GridLineColor, vcl::RGB(209, 211, 216));
    // A negative font height is the character height in pixels, without the leading.
    EXPECT_EQ(Main()->Header().Font()->Height(), -14);
    EXPECT_EQ(Main()->BorderStyle(), vtree::bsNone);
    EXPECT_TRUE(viewer->Options->GridLines);

    viewer->SetStyle(2);
    EXPECT_EQ(Main()->Header().Font()->Size(), 9);
    EXPECT_EQ(Main()->Header().Font()->Name(), "微软雅黑");
    // Styles the tree directly, without going through the viewer; preset 0 gives the same 44 and
    // 40 pixel heights as style 4.
    TVstUtils::SetVSTStyle(Main(), 0);
    EXPECT_EQ(Main()->Header().Height(), 44);
    EXPECT_EQ(Main()->DefaultNodeHeight(), 40);
    EXPECT_EQ(Main()->Font()->Charset(), vcl::GB2312_CHARSET);
    EXPECT_TRUE(Main()->Header().Options().Contains(vtree::hoOwnerDraw));
}

TEST_F(GridFixture, CellBackgroundsByStyle) {
    viewer->SetStyle(2);
    AddColumns({{"姓名", "XM", 150}, {"数量", "Count", 150}});
    Show(Rows(4));
    QImage img = Grab(Main());
    // Display rectangles are in view coordinates, while the pixels of the picture are in client
    // coordinates.
    const vtree::RECT even = Main()->ViewToClient(Main()->GetDisplayRect(Main()->NodeAt(0), 2));
    const vtree::RECT odd = Main()->ViewToClient(Main()->GetDisplayRect(Main()->NodeAt(1), 2));
    // The sampled point must hit bare background: 10 pixels in from the right edge and 3 below the
    // top keeps clear of the borders.
    EXPECT_EQ(QColor(img.pixel(even.right - 10, even.top + 3)), Rgb(255, 255, 255));
    EXPECT_EQ(QColor(img.pixel(odd.right - 10, odd.top + 3)), Rgb(242, 242, 242));
    EXPECT_EQ(QColor(img.pixel(even.right - 10, 5)), Rgb(242, 242, 242)); // header in HeaderColor

    // Style 4 on an editable grid: the editable column white, the others a shade darker.
    viewer->SetStyle(4);
    viewer->SetEditable(true);
    (*viewer->Columns)[1]->Editable = true;
    img = Grab(Main());
    // Both cells are in row 1, so the different shades come from the columns and not from the
    // striping of the rows. The rectangles are read again because style 4 has other heights.
    const vtree::RECT a = Main()->ViewToClient(Main()->GetDisplayRect(Main()->NodeAt(1), 1));
    const vtree::RECT b = Main()->ViewToClient(Main()->GetDisplayRect(Main()->NodeAt(1), 2));
    EXPECT_EQ(QColor(img.pixel(a.right - 10, a.top + 3)), Rgb(255, 255, 255));
    EXPECT_EQ(QColor(img.pixel(b.right - 10, b.top + 3)), Rgb(249, 249, 249));
}

TEST_F(GridFixture, TheVerticalBarShowsOnlyWhenTheRowsNeedMoreThanTheRoom) {
    viewer->SetStyle(4);
    TVstUtils::SetVSTStyle(Main(), 0);
    AddColumns({{"姓名", "XM"}});
    // Room = frame height - header 44 - footer 44; seven rows of 40 (+2) need 294.
    struct Case {
        int height;
        bool bar;
    };
    // A height of 382 leaves 382 - 88 = 294 pixels, exactly what the rows need, so there is no
    // bar. At 381 one pixel is missing and the bar appears; going back to 382 proves that it also
    // hides again.
    for (const Case& c : {Case{88 + 294, false}, Case{88 + 293, true}, Case{88 + 294, false}}) {
        form->SetClientHeight(c.height);
        Pump();
        // Room is worked out from the frame's height, so the numbers below mean nothing unless the
        // frame followed the form.
        ASSERT_EQ(Frame()->ClientHeight(), c.height);
        Show(Rows(7));
        EXPECT_EQ(Frame()->ContentHeight, 294);
        EXPECT_EQ(Frame()->VBarPanel->Visible(), c.bar) << c.height;
        EXPECT_FALSE(Frame()->RangeBar2->Visible());
    }

    // Columns wider than the frame bring the horizontal bar.
    AddColumns({{"姓名", "XM", 400}, {"数量", "Count", 400}});
    Show(Rows(3));
    EXPECT_TRUE(Frame()->RangeBar2->Visible());
    // Two columns of 400 plus 30 for the check column; the column of the first part is gone. The
    // form is only 600 wide.
    EXPECT_EQ(Frame()->ContentWidth, 830);
    EXPECT_EQ(Frame()->RangeBar2->Max(), 830);
    Frame()->RangeBar2->SetPosition(100);
    EXPECT_EQ(Main()->OffsetX(), -100);
    // The footer moves with the rows, or its sums would stand under the wrong columns.
    EXPECT_EQ(Footer()->OffsetX(), -100);
}

TEST_F(GridFixture, AClickOnAnEditableColumnEditsAndTheWheelWaitsForTheEdit) {
    viewer->SetStyle(4);
    viewer->SetEditable(true);
    int created = 0;
    viewer->Events->SetOnCreateEditor([&](IBusinessObject*, int32_t, com::ComPtr<IVTEditLink>& link) {
        ++created;
        link = new TTestLink();
    });
    AddColumns({{"账户", "XM", 150}, {"数量", "Count", 150}});
    (*viewer->Columns)[1]->Editable = true;
    // Fifty rows are far taller than the form, so a wheel turn has somewhere to go.
    Show(Rows(50));

    auto cellPoint = [&](uint32_t row, TColumnIndex column) {
        const vtree::RECT r = Main()->ViewToClient(Main()->GetDisplayRect(Main()->NodeAt(row), column));
        return std::pair{r.left + 20, r.top + 10};
    };
    auto [x2, y2] = cellPoint(0, 2);
    // Column 2 is not marked Editable, so the click opens nothing although the grid as a whole is
    // editable.
    ClickTree(x2, y2);
    EXPECT_EQ(created, 0);
    auto [x1, y1] = cellPoint(1, 1);
    ClickTree(x1, y1);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(Main()->IsEditing());

    auto wheel = [&](int delta) {
        // The wheel delta travels in the high word of wParam. The cast to 16 bits comes first so
        // that the sign does not spread: -120 becomes 0xFF88 and then 0xFF880000.
        Main()->Perform(winapi::WM_MOUSEWHEEL,
                        static_cast<winapi::WPARAM>(static_cast<uint16_t>(delta)) << 16, 0);
    };
    // While the cell is being edited the wheel must not scroll the rows away from under the
    // editor.
    wheel(-120);
    EXPECT_EQ(Main()->OffsetY(), 0);
    EXPECT_EQ(Frame()->RangeBar1->Position(), 0);
    Main()->EndEditNode();
    wheel(-120);
    // One notch of 120 moves the rows 120 pixels up; the bar's position is the same distance with
    // the sign reversed.
    EXPECT_EQ(Main()->OffsetY(), -120);
    EXPECT_EQ(Frame()->RangeBar1->Position(), 120);
    // The bar moves the rows back.
    Frame()->RangeBar1->SetPosition(40);
    EXPECT_EQ(Main()->OffsetY(), -40);
}

TEST_F(GridFixture, ScreenshotWithChineseText) {
    form->SetBounds(0, 0, 900, 420);
    viewer->SetStyle(4);
    viewer->Options->SetCheckBoxes(true);
    viewer->Options->SetShowSelectAll(true);
    TVstUtils::SetVSTStyle(Main(), 0);
    AddColumns(
        {{"姓名", "XM", 120}, {"数量", "Count", 80}, {"应补退税额", "Amount", 140}, {"标志", "Flag", 120}});
    (*viewer->Columns)[3]->SetAlignment(vcl::TAlignment::taRightJustify);
    (*viewer->Columns)[3]->FooterColumn->Alignment = vcl::TAlignment::taRightJustify;
    // The alignments were changed after the columns were added, so the columns are built once more
    // to take them over.
    viewer->BuildColumns();
    (*viewer->Columns)[3]->FooterColumn->SummaryKind = 1;
    (*viewer->Columns)[2]->FooterColumn->SummaryKind = 4;
    std::vector<com::ComPtr<IBusinessObject>> rows;
    const char* names[] = {"张三", "李四", "王五", "赵六", "欧阳明月"};
    for (int i = 0; i < 5; ++i) {
        // The amounts are 1234.5 times 1 to 5, which add up to 1234.5 * 15 = 18517.5.
        auto row = MakeRow(names[i], i + 1, 1234.5 * (i + 1));
        static_cast<TGridRow*>(row->GetInstance())->Flag = i % 2 ? "已缴款" : "未缴款";
        rows.push_back(row);
    }
    Show(rows);
    Main()->SetSelected(Main()->NodeAt(1), true);
    Main()->SetSelected(Main()->NodeAt(3), true);
    Pump();
    // Takes the whole frame, so the picture holds the footer and the select-all box as well as the
    // rows.
    const QImage img = Grab(Frame());
    ASSERT_FALSE(img.isNull());
    testoutput::SavePicture(img, "grid_chinese");
    // SummaryKind 1 on column 3 sums all five rows, not just the two selected ones.
    EXPECT_EQ(viewer->SummaryValues[3].AsString(), "18517.50");
}

TEST_F(GridFixture, AnEditRequestForARowThatWentIsDropped) {
    viewer->SetEditable(true);
    int created = 0;
    viewer->Events->SetOnCreateEditor([&](IBusinessObject*, int32_t, com::ComPtr<IVTEditLink>& link) {
        ++created;
        link = new TTestLink();
    });
    AddColumns({{"账户", "XM", 150}});
    (*viewer->Columns)[1]->Editable = true;
    Show(Rows(5));
    const vtree::RECT r = Main()->ViewToClient(Main()->GetDisplayRect(Main()->NodeAt(2), 1));
    // The click posts the request; the view reloads before it is handled.
    Main()->Perform(winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON, winapi::MakeLParam(r.left + 20, r.top + 5));
    // Perform delivers the message at once and does not empty the queue, so the posted edit
    // request is still waiting after this line.
    Main()->Perform(winapi::WM_LBUTTONUP, 0, winapi::MakeLParam(r.left + 20, r.top + 5));
    viewer->BeginUpdate();
    viewer->Rows.Clear();
    // The new rows have the same names and number as the old ones. A request that found its row
    // again by position or text would open an editor here.
    for (const auto& row : Rows(5))
        viewer->Rows.Add(row);
    viewer->ShowData();
    viewer->EndUpdate();
    // Only now is the old request handled, after its row has left the grid.
    Pump();
    EXPECT_EQ(created, 0);
    EXPECT_FALSE(Main()->IsEditing());
}

TEST_F(GridFixture, RowClicksAndSelectionChangesNameTheirRow) {
    viewer->Options->SetCheckBoxes(true);
    std::vector<std::string> heard;
    viewer->Events->OnRowClick = [&](IBusinessObject* row, int32_t level) {
        heard.push_back("click " + XMOf(row) + " " + std::to_string(level));
    };
    viewer->Events->OnSelectionChange = [&](IBusinessObject* row) {
        heard.push_back("selected " + XMOf(row));
    };
    AddColumns({{"姓名", "XM", 150}});
    Show(Rows(3));
    const vtree::RECT r = Main()->ViewToClient(Main()->GetDisplayRect(Main()->NodeAt(1), 1));
    ClickTree(r.left + 20, r.top + 5);
    // Comparing the whole list also fixes the order, selection before click, and that each event
    // comes once. The level of a top row is 0.
    EXPECT_EQ(heard, (std::vector<std::string>{"selected 行1", "click 行1 0"}));
}
