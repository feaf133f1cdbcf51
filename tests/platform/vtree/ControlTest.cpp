// The tree control in a window (offscreen): what it paints, the order of its events, and
// input through window messages.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "VclEnvironment.h"
#include "vcl/Forms.h"
#include "vtree/VirtualStringTree.h"
#include "winapi/Messages.h"

using namespace vtree;

namespace {

// gtest takes ownership of the environment. The variable exists only so that the call runs while
// globals are initialised, before any test starts.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new VclEnvironment);

// A 320x200 tree on a form: header 24, rows 20, columns of 30, 120 and 150 px, no border.
struct ControlFixture : ::testing::Test {
    vcl::TForm* form = nullptr;
    TVirtualStringTree* tree = nullptr;
    std::vector<std::string> log;
    // Counts calls of OnGetText. Nodes are added by the tests, so showing the still empty tree in
    // SetUp leaves it at 0.
    int textCalls = 0;

    void SetUp() override {
        form = vcl::NewForm<vcl::TForm>(vcl::Application);
        form->SetBounds(0, 0, 400, 300);
        tree = new TVirtualStringTree(form);
        tree->SetParent(form);
        tree->SetBorderStyle(bsNone);
        tree->SetBounds(0, 0, 320, 200);
        tree->Header().SetHeight(24);
        tree->Header().SetOptions(tree->Header().Options() + hoVisible);
        for (int w : {30, 120, 150})
            tree->Header().Columns().Add()->SetWidth(w);
        tree->SetDefaultNodeHeight(20);
        tree->TreeOptions.SelectionOptions += toFullRowSelect;
        tree->TreeOptions.SelectionOptions += toMultiSelect;
        tree->OnInitNode = [](TBaseVirtualTree*, PVirtualNode, PVirtualNode node, TVirtualNodeInitStates&) {
            node->CheckType = ctCheckBox;
        };
        tree->OnGetText = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column, TVSTTextType,
                                 rtl::WideString& text) {
            ++textCalls;
            text = rtl::W("行" + std::to_string(node->Index) + "/" + std::to_string(column));
        };
        form->Show();
        vcl::Application->ProcessMessages();
    }
    void TearDown() override { form->Free(); }

    // Forces a whole repaint first, so that the handlers run and the picture is up to date even if
    // nothing changed since the last paint.
    QImage Grab() {
        tree->Invalidate();
        tree->PaintNow();
        return tree->Widget()->grab().toImage();
    }
    // Sends the message straight to the tree, with no real pointer involved. The point is in
    // client coordinates, header included, so row 0 starts at y = 24.
    void Mouse(winapi::UINT msg, int x, int y, winapi::WPARAM keys = 0) {
        tree->Perform(msg, keys, winapi::MakeLParam(x, y));
    }
};

TEST_F(ControlFixture, PaintsOnlyTheRowsInView) {
    tree->SetRootNodeCount(100000);
    Grab();
    // 176 px of rows at 20 px: nine rows, three columns each.
    EXPECT_EQ(textCalls, 9 * 3);
    EXPECT_EQ(tree->ViewportHeight(), 176);
    textCalls = 0;
    // Puts row 50000 at the top edge; the number of texts asked for must depend on the view, not
    // on how far down it is.
    tree->SetOffsetY(-20 * 50000);
    Grab();
    EXPECT_EQ(textCalls, 9 * 3);
}

TEST_F(ControlFixture, PaintsSelectionGridLinesAndHeaderThroughItsEvents) {
    tree->SetRootNodeCount(3);
    // All four colours are made equal so that the check below holds whether or not the tree has
    // the focus.
    tree->Colors.FocusedSelectionColor = tree->Colors.FocusedSelectionBorderColor =
        tree->Colors.UnfocusedSelectionColor = tree->Colors.UnfocusedSelectionBorderColor =
            vcl::RGB(229, 247, 223);
    tree->Colors.GridLineColor = vcl::RGB(224, 224, 224);
    tree->LineStyle = lsSolid;
    tree->TreeOptions.PaintOptions += toShowHorzGridLines;
    tree->TreeOptions.PaintOptions += toShowVertGridLines;
    tree->SetSelected(tree->NodeAt(1), true);

    std::vector<int> headerColumns;
    // Owner drawing takes two steps: the query handler adds the elements it wants to paint, and
    // the advanced draw handler is then called with them for each column.
    tree->Header().SetOptions(tree->Header().Options() + hoOwnerDraw);
    tree->OnHeaderDrawQueryElements = [](TVTHeader*, THeaderPaintInfo&, THeaderPaintElements& e) {
        e += hpeBackground;
    };
    tree->OnAdvancedHeaderDraw = [&](TVTHeader*, THeaderPaintInfo& info, THeaderPaintElements e) {
        EXPECT_TRUE(e.Contains(hpeBackground));
        headerColumns.push_back(info.Column ? info.Column->Index() : -1);
        info.TargetCanvas->Brush()->SetColor(vcl::RGB(244, 246, 249));
        info.TargetCanvas->FillRect(info.PaintRectangle);
    };
    const QImage img = Grab();
    // The last call has no column, logged as -1: it is for the strip from 300 to 320 right of the
    // columns.
    EXPECT_EQ(headerColumns, (std::vector<int>{0, 1, 2, -1}));
    EXPECT_EQ(QColor(img.pixel(310, 5)), QColor(244, 246, 249));           // beside the columns
    // Row 1 covers y 44 to 63, so 47 lies inside it and clear of its grid line.
    EXPECT_EQ(QColor(img.pixel(200, 24 + 20 + 3)), QColor(229, 247, 223)); // selected row 1
    EXPECT_EQ(QColor(img.pixel(200, 24 + 19)), QColor(224, 224, 224));     // row 0's bottom line
    // Column 1 covers x 30 to 149 and row 2 starts at y 64, so this is the column's last pixel in
    // an unselected row.
    EXPECT_EQ(QColor(img.pixel(149, 24 + 45)), QColor(224, 224, 224));     // column 1's right line
    EXPECT_EQ(QColor(img.pixel(200, 24 + 45)), vcl::ToQColor(vcl::clWindow));
}

TEST_F(ControlFixture, ACheckBoxClickTicksBeforeClickAndMouseUpAreHeard) {
    tree->TreeOptions.MiscOptions += toCheckSupport;
    tree->SetRootNodeCount(3);
    Grab();
    tree->OnChecked = [&](TBaseVirtualTree*, PVirtualNode n) {
        log.push_back("checked " + std::to_string(n->Index));
    };
    tree->OnChange = [&](TBaseVirtualTree*, PVirtualNode n) {
        log.push_back(n ? "change " + std::to_string(n->Index) : "change nil");
    };
    tree->OnClick = [&](vcl::TObject*) { log.push_back("click"); };
    tree->OnMouseUp = [&](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
        log.push_back("up");
    };
    // GetCheckRect answers in view coordinates, without the header; ViewToClient makes it fit for
    // mouse messages.
    const RECT box = tree->ViewToClient(tree->GetCheckRect(tree->NodeAt(2)));
    Mouse(winapi::WM_LBUTTONDOWN, box.left + 3, box.top + 3, winapi::MK_LBUTTON);
    Mouse(winapi::WM_LBUTTONUP, box.left + 3, box.top + 3);
    // No "change" appears: a click on the box leaves the selection alone.
    EXPECT_EQ(log, (std::vector<std::string>{"checked 2", "click", "up"}));
    EXPECT_EQ(tree->GetCheckState(tree->NodeAt(2)), csCheckedNormal);

    // A click on a cell selects; Ctrl adds.
    log.clear();
    Mouse(winapi::WM_LBUTTONDOWN, 100, 24 + 5, winapi::MK_LBUTTON);
    Mouse(winapi::WM_LBUTTONUP, 100, 24 + 5);
    // 25 px into the rows is row 1. Ctrl is passed in the message's key flags.
    Mouse(winapi::WM_LBUTTONDOWN, 100, 24 + 25, winapi::MK_LBUTTON | winapi::MK_CONTROL);
    Mouse(winapi::WM_LBUTTONUP, 100, 24 + 25, winapi::MK_CONTROL);
    EXPECT_EQ(log, (std::vector<std::string>{"change 0", "click", "up", "change 1", "click", "up"}));
    EXPECT_EQ(tree->SelectedCount(), 2u);
}

TEST_F(ControlFixture, HeaderClicksAndBorderDrags) {
    std::vector<std::string> heard;
    tree->OnHeaderClick = [&](TVTHeader*, TColumnIndex c, vcl::TMouseButton, vcl::TShiftState, int, int) {
        heard.push_back("click " + std::to_string(c));
    };
    tree->OnColumnResize = [&](TVTHeader*, TColumnIndex c) {
        heard.push_back("resize " + std::to_string(c));
    };
    Mouse(winapi::WM_LBUTTONDOWN, 80, 10, winapi::MK_LBUTTON);
    Mouse(winapi::WM_LBUTTONUP, 80, 10);
    // Pressed on column 1, released on column 2: no click.
    Mouse(winapi::WM_LBUTTONDOWN, 80, 10, winapi::MK_LBUTTON);
    Mouse(winapi::WM_LBUTTONUP, 200, 10);
    // The border of column 1 (right edge at 150) dragged 20 px to the right.
    Mouse(winapi::WM_LBUTTONDOWN, 150, 10, winapi::MK_LBUTTON);
    Mouse(winapi::WM_MOUSEMOVE, 170, 10, winapi::MK_LBUTTON);
    Mouse(winapi::WM_LBUTTONUP, 170, 10);
    // The drag adds one resize and no click, though it too is pressed and released on the header;
    // the width grows by 170 - 150, from 120 to 140.
    EXPECT_EQ(heard, (std::vector<std::string>{"click 1", "resize 1"}));
    EXPECT_EQ(tree->Header().Columns()[1]->Width(), 140);
}

TEST_F(ControlFixture, KeysReachOnKeyDownFirstAndTheWheelHandlerCanTakeATurn) {
    tree->SetRootNodeCount(50);
    bool swallow = true;
    tree->OnKeyDown = [&](vcl::TObject*, uint16_t& key, vcl::TShiftState) {
        log.push_back("key");
        // A key set to 0 is used up: the tree then does nothing with it, so the focus stays nil.
        if (swallow) key = 0;
    };
    tree->Perform(winapi::WM_KEYDOWN, winapi::VK_DOWN);
    EXPECT_EQ(tree->FocusedNode(), nullptr);
    swallow = false;
    tree->Perform(winapi::WM_KEYDOWN, winapi::VK_DOWN);
    // With no focused node, Down goes to the first row.
    EXPECT_EQ(tree->FocusedNode(), tree->NodeAt(0));
    EXPECT_EQ(log, (std::vector<std::string>{"key", "key"}));

    std::vector<int> scrolled;
    tree->OnScroll = [&](TBaseVirtualTree*, int, int dy) { scrolled.push_back(dy); };
    bool take = true;
    tree->OnMouseWheel = [&](vcl::TObject*, vcl::TShiftState, int32_t, POINT, bool& handled) {
        handled = take;
    };
    auto wheel = [&](int delta) {
        // The delta is the signed high word of the parameter. Going through uint16_t turns -120
        // into 0xFF88 and keeps the sign from spreading into higher bits: the result is
        // 0xFF880000.
        tree->Perform(winapi::WM_MOUSEWHEEL, static_cast<winapi::WPARAM>(static_cast<uint16_t>(delta)) << 16,
                      0);
    };
    wheel(-120);
    EXPECT_TRUE(scrolled.empty());
    take = false;
    wheel(-120);
    // One notch of 120 scrolls three rows of 20 px; the first notch, marked as handled, never
    // reached the tree's own scrolling.
    EXPECT_EQ(scrolled, std::vector<int>{-60});
}

} // namespace
