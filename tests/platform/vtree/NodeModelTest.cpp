// The tree's node model without a display: lazy initialisation, selection, checks, focus,
// sorting, update brackets, offsets and the edit-link life cycle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vtree/VirtualTree.h"

using namespace vtree;

namespace {

// A tree of `count` rows, 20 px high, in a 300x100 view with three 100 px columns; every
// notification is written to `log`.
struct TreeFixture : ::testing::Test {
    // Declared before the tree: links it still holds write here when it goes.
    std::vector<std::string> log;
    std::vector<std::string> edits;
    std::vector<uint32_t> initialised;
    TBaseVirtualTree tree;

    void SetUp() override {
        tree.SetDefaultNodeHeight(20);
        for (int i = 0; i < 3; ++i)
            tree.Header().Columns().Add()->SetWidth(100);
        tree.SetViewportSize(300, 100);
        tree.TreeOptions.SelectionOptions += toMultiSelect;
        tree.OnInitNode = [this](TBaseVirtualTree*, PVirtualNode, PVirtualNode node,
                                 TVirtualNodeInitStates&) {
            initialised.push_back(node->Index);
            node->Data = reinterpret_cast<void*>(uintptr_t{node->Index} + 100);
            node->CheckType = ctCheckBox;
        };
        tree.OnChange = [this](TBaseVirtualTree*, PVirtualNode node) {
            log.push_back(node ? "change " + std::to_string(Row(node)) : "change nil");
        };
        tree.OnChecked = [this](TBaseVirtualTree*, PVirtualNode node) {
            log.push_back("checked " + std::to_string(Row(node)));
        };
        tree.OnFocusChanged = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column) {
            log.push_back("focus " + (node ? std::to_string(Row(node)) : std::string("nil")) + "/" +
                          std::to_string(column));
        };
    }

    // The row a node was made for (its data), independent of sorting.
    static int Row(PVirtualNode node) {
        return static_cast<int>(reinterpret_cast<uintptr_t>(node->Data)) - 100;
    }
    std::vector<int> SelectedRows() const {
        std::vector<int> rows;
        for (PVirtualNode n = tree.GetFirstSelected(); n; n = tree.GetNextSelected(n))
            rows.push_back(Row(n));
        return rows;
    }
    // A click in the middle of a row's cell of column 1 (away from the check box of column 0).
    void Click(int row, TShiftState shift = 0, TColumnIndex column = 1) {
        const int x = column * 100 + 50;
        const int y = row * 20 + 10 + tree.OffsetY();
        tree.HandleMouseDown(TMouseButton::mbLeft, shift, x, y);
        tree.HandleMouseUp(TMouseButton::mbLeft, shift, x, y);
    }
};

} // namespace

TEST_F(TreeFixture, NodesAreInitialisedLazilyWithTheirIndex) {
    tree.SetRootNodeCount(100000);
    EXPECT_EQ(tree.RootNodeCount(), 100000u);
    EXPECT_TRUE(initialised.empty());

    PVirtualNode n = tree.NodeAt(4321);
    EXPECT_EQ(tree.GetNodeData(n), nullptr);
    tree.OnGetText = [](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column, TVSTTextType,
                        rtl::WideString& text) {
        text = rtl::W(std::to_string(node->Index) + ":" + std::to_string(column));
    };
    EXPECT_EQ(tree.GetText(n, 2), u"4321:2");
    EXPECT_EQ(tree.GetText(n, 1), u"4321:1");
    EXPECT_EQ(initialised, std::vector<uint32_t>{4321});
    EXPECT_EQ(Row(n), 4321);

    uint32_t first = 0, last = 0;
    tree.SetOffsetY(-2000);
    tree.GetVisibleRange(first, last);
    EXPECT_EQ(first, 100u);
    EXPECT_EQ(last, 105u);
}

TEST_F(TreeFixture, DroppedAndClearedNodesAreFreedOnlyWhenInitialised) {
    std::vector<int> freed;
    tree.OnFreeNode = [&](TBaseVirtualTree*, PVirtualNode node) { freed.push_back(Row(node)); };
    tree.SetRootNodeCount(6);
    tree.InitNode(tree.NodeAt(1));
    tree.InitNode(tree.NodeAt(4));
    tree.InitNode(tree.NodeAt(5));
    tree.SetSelected(tree.NodeAt(5), true);
    log.clear();

    tree.SetRootNodeCount(3);
    EXPECT_EQ(freed, (std::vector<int>{5, 4}));
    EXPECT_EQ(tree.SelectedCount(), 0u);
    EXPECT_EQ(log, std::vector<std::string>{"change nil"});

    tree.SetRootNodeCount(5); // reused nodes come back uninitialised
    EXPECT_FALSE(tree.IsInitialized(tree.NodeAt(4)));
    tree.Clear();
    EXPECT_EQ(freed, (std::vector<int>{5, 4, 1}));
    EXPECT_EQ(tree.RootNodeCount(), 0u);
    EXPECT_EQ(tree.GetFirst(), nullptr);
}

TEST_F(TreeFixture, ClicksSelectWithCtrlShiftAndCtrlA) {
    tree.SetRootNodeCount(5);
    struct Step {
        int row;
        TShiftState shift;
        std::vector<int> selected;
    };
    const Step steps[] = {
        {1, {}, {1}},
        {3, vcl::ssCtrl, {1, 3}},
        {1, vcl::ssCtrl, {3}},
        {0, vcl::ssShift, {0, 1}}, // from the anchor: row 1, clicked last with Ctrl
        {4, {}, {4}},
        {2, vcl::ssShift, {2, 3, 4}},
        {0, vcl::ssShift | vcl::ssCtrl, {0, 1, 2, 3, 4}},
    };
    for (const Step& s : steps) {
        Click(s.row, s.shift);
        EXPECT_EQ(SelectedRows(), s.selected) << "click on row " << s.row;
        EXPECT_EQ(Row(tree.FocusedNode()), s.row);
    }

    Click(2);
    uint16_t key = 'A';
    tree.HandleKeyDown(key, vcl::ssCtrl);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(tree.SelectedCount(), 5u);
    EXPECT_EQ(initialised.size(), 5u); // what is selected has its data

    // Without multi-select a node replaces the selection, also from code.
    tree.TreeOptions.SelectionOptions -= toMultiSelect;
    Click(1);
    tree.SetSelected(tree.NodeAt(3), true);
    EXPECT_EQ(SelectedRows(), std::vector<int>{3});
    key = 'A';
    tree.HandleKeyDown(key, vcl::ssCtrl);
    EXPECT_EQ(SelectedRows(), std::vector<int>{3});
}

TEST_F(TreeFixture, KeysMoveFocusAndSelection) {
    tree.SetRootNodeCount(20);
    struct Step {
        uint16_t key;
        TShiftState shift;
        int focused;
        std::vector<int> selected;
    };
    const Step steps[] = {
        {winapi::VK_DOWN, {}, 0, {0}},
        {winapi::VK_DOWN, {}, 1, {1}},
        {winapi::VK_DOWN, vcl::ssShift, 2, {1, 2}},
        {winapi::VK_NEXT, {}, 7, {7}},
        {winapi::VK_END, {}, 19, {19}},
        {winapi::VK_DOWN, {}, 19, {19}},
        {winapi::VK_UP, vcl::ssCtrl, 18, {19}},
        {winapi::VK_HOME, {}, 0, {0}},
    };
    for (const Step& s : steps) {
        uint16_t key = s.key;
        tree.HandleKeyDown(key, s.shift);
        EXPECT_EQ(Row(tree.FocusedNode()), s.focused) << "key " << s.key;
        EXPECT_EQ(SelectedRows(), s.selected) << "key " << s.key;
    }
    // The focused row is scrolled into view.
    uint16_t key = winapi::VK_END;
    tree.HandleKeyDown(key, {});
    EXPECT_EQ(tree.OffsetY(), 100 - 20 * 20);
}

TEST_F(TreeFixture, UpdateBracketSendsOneChangeAtTheEnd) {
    tree.SetRootNodeCount(4);
    tree.BeginUpdate();
    tree.BeginUpdate();
    for (int i = 0; i < 4; ++i)
        tree.SetSelected(tree.NodeAt(i), true);
    tree.EndUpdate();
    EXPECT_TRUE(log.empty());
    tree.EndUpdate();
    EXPECT_EQ(log, std::vector<std::string>{"change nil"});
    tree.EndUpdate(); // unbalanced: ignored
    EXPECT_EQ(tree.UpdateCount(), 0);
}

TEST_F(TreeFixture, ChecksReportThroughTheSetterAndClicksOnTheBox) {
    tree.SetRootNodeCount(3);
    tree.TreeOptions.MiscOptions += toCheckSupport;
    tree.SetCheckState(tree.NodeAt(0), csCheckedNormal);
    tree.SetCheckState(tree.NodeAt(0), csCheckedNormal); // no change, no report
    tree.NodeAt(1)->CheckState = csCheckedNormal;        // state only
    EXPECT_EQ(log, std::vector<std::string>{"checked 0"});

    // A click on row 2's box toggles it on release and leaves the selection alone.
    log.clear();
    const RECT box = tree.GetCheckRect(tree.NodeAt(2));
    tree.HandleMouseDown(TMouseButton::mbLeft, {}, box.left + 2, box.top + 2);
    EXPECT_EQ(tree.GetCheckState(tree.NodeAt(2)), csUncheckedNormal);
    tree.HandleMouseUp(TMouseButton::mbLeft, {}, box.left + 2, box.top + 2);
    EXPECT_EQ(tree.GetCheckState(tree.NodeAt(2)), csCheckedNormal);
    EXPECT_EQ(log, std::vector<std::string>{"checked 2"});
    EXPECT_EQ(tree.SelectedCount(), 0u);

    // Released elsewhere: nothing.
    tree.HandleMouseDown(TMouseButton::mbLeft, {}, box.left + 2, box.top + 2);
    tree.HandleMouseUp(TMouseButton::mbLeft, {}, 250, box.top + 2);
    EXPECT_EQ(tree.GetCheckState(tree.NodeAt(2)), csCheckedNormal);

    // Space toggles the focused row's box; without check support it does not.
    Click(1);
    log.clear();
    uint16_t key = winapi::VK_SPACE;
    tree.HandleKeyDown(key, {});
    EXPECT_EQ(tree.GetCheckState(tree.NodeAt(1)), csUncheckedNormal);
    EXPECT_EQ(log, std::vector<std::string>{"checked 1"});
    tree.TreeOptions.MiscOptions -= toCheckSupport;
    key = winapi::VK_SPACE;
    tree.HandleKeyDown(key, {});
    EXPECT_EQ(key, winapi::VK_SPACE);
}

TEST_F(TreeFixture, SortsByColumnAndDirectionStably) {
    // Keys by row: two rows share each key.
    const int keys[] = {3, 1, 2, 1, 3, 2};
    tree.SetRootNodeCount(6);
    std::vector<TColumnIndex> columns;
    tree.OnCompareNodes = [&](TBaseVirtualTree*, PVirtualNode a, PVirtualNode b, TColumnIndex column,
                              int32_t& result) {
        columns.push_back(column);
        result = keys[Row(a)] - keys[Row(b)];
    };
    auto order = [&] {
        std::vector<int> rows;
        for (PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            rows.push_back(Row(n));
        return rows;
    };
    tree.SortTree(2, sdAscending);
    EXPECT_EQ(initialised.size(), 6u);
    EXPECT_EQ(order(), (std::vector<int>{1, 3, 2, 5, 0, 4}));
    EXPECT_EQ(columns.front(), 2);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(tree.NodeAt(i)->Index, i);
    tree.SortTree(2, sdDescending);
    EXPECT_EQ(order(), (std::vector<int>{0, 4, 2, 5, 1, 3}));

    // A handler that raises leaves the order as it was.
    tree.OnCompareNodes = [](TBaseVirtualTree*, PVirtualNode, PVirtualNode, TColumnIndex, int32_t&) {
        throw std::runtime_error("compare");
    };
    EXPECT_THROW(tree.SortTree(1, sdAscending), std::runtime_error);
    EXPECT_EQ(order(), (std::vector<int>{0, 4, 2, 5, 1, 3}));
}

TEST_F(TreeFixture, OffsetsStayInsideTheContentAndReportScrolling) {
    tree.SetRootNodeCount(10);                 // 200 px of rows in a 100 px view
    tree.Header().Columns()[2]->SetWidth(150); // 350 px of columns in a 300 px view
    std::vector<std::pair<int, int>> scrolls;
    tree.OnScroll = [&](TBaseVirtualTree*, int dx, int dy) { scrolls.push_back({dx, dy}); };
    struct Case {
        int x, y, wantX, wantY;
    };
    const Case cases[] = {{-10, -30, -10, -30}, {-500, -500, -50, -100}, {20, 5, 0, 0}};
    for (const Case& c : cases) {
        tree.SetOffsetXY(c.x, c.y);
        EXPECT_EQ(tree.OffsetX(), c.wantX);
        EXPECT_EQ(tree.OffsetY(), c.wantY);
    }
    EXPECT_EQ(scrolls, (std::vector<std::pair<int, int>>{{-10, -30}, {-40, -70}, {50, 100}}));

    // The wheel scrolls three rows a notch.
    EXPECT_FALSE(tree.HandleMouseWheel({}, -120, {}));
    EXPECT_EQ(tree.OffsetY(), -60);
    EXPECT_FALSE(tree.HandleMouseWheel({}, 120, {}));
    EXPECT_EQ(tree.OffsetY(), 0);
}

TEST_F(TreeFixture, HitTestsFollowOffsetsAndFixedColumns) {
    tree.SetRootNodeCount(10);
    auto& columns = tree.Header().Columns();
    columns[0]->SetOptions(columns[0]->Options() + coFixed);
    columns[2]->SetOptions(columns[2]->Options() + coFixed); // not leading: scrolls
    columns[2]->SetWidth(200);
    tree.SetOffsetXY(-60, -30);
    EXPECT_TRUE(columns.IsFixed(0));
    EXPECT_FALSE(columns.IsFixed(2));
    struct Case {
        int x;
        TColumnIndex column;
    };
    // Column 0 stays at 0..100; column 1 moved to 40..140 but lies under column 0 up to 100.
    for (const Case& c : std::initializer_list<Case>{
             {10, 0}, {99, 0}, {100, 1}, {139, 1}, {140, 2}, {339, 2}, {340, NoColumn}})
        EXPECT_EQ(tree.GetColumnAt(c.x), c.column) << c.x;
    EXPECT_EQ(tree.GetNodeAt(0, 0)->Index, 1u);
    EXPECT_EQ(tree.GetNodeAt(0, 9)->Index, 1u);
    EXPECT_EQ(tree.GetNodeAt(0, 10)->Index, 2u);
    EXPECT_EQ(tree.GetDisplayRect(tree.NodeAt(2), 1), (RECT{40, 10, 140, 30}));
    EXPECT_EQ(tree.GetDisplayRect(tree.NodeAt(2), 0), (RECT{0, 10, 100, 30}));
}

TEST_F(TreeFixture, HeaderColumnsClampWidthAndReportResizeAndClicks) {
    auto& columns = tree.Header().Columns();
    std::vector<TColumnIndex> resized;
    tree.OnColumnResize = [&](TVTHeader*, TColumnIndex c) { resized.push_back(c); };
    columns[1]->SetMinWidth(40);
    columns[1]->SetWidth(10);
    EXPECT_EQ(columns[1]->Width(), 40);
    columns[1]->SetWidth(40);     // unchanged: no report
    columns[2]->SetMinWidth(120); // raises the width
    EXPECT_EQ(columns[2]->Width(), 120);
    EXPECT_EQ(resized, (std::vector<TColumnIndex>{1, 2}));
    EXPECT_EQ(columns.TotalWidth(), 260);

    // A colour of its own takes the column off the parent colour.
    EXPECT_TRUE(columns[0]->Options().Contains(coParentColor));
    columns[0]->SetColor(0xFFFFFF);
    EXPECT_FALSE(columns[0]->Options().Contains(coParentColor));

    // Border hits for resizing: near the right edge of a resizable column.
    EXPECT_EQ(tree.Header().ResizeColumnAt(101), 0);
    EXPECT_EQ(tree.Header().ResizeColumnAt(139), 1);
    EXPECT_EQ(tree.Header().ResizeColumnAt(120), NoColumn);

    // Header clicks reach the handler only for clickable, enabled columns.
    std::vector<TColumnIndex> clicked;
    tree.OnHeaderClick = [&](TVTHeader*, TColumnIndex c, TMouseButton, TShiftState, int, int) {
        clicked.push_back(c);
    };
    columns[1]->SetOptions(columns[1]->Options() - coAllowClick);
    columns[2]->SetOptions(columns[2]->Options() - coEnabled);
    for (int x : {10, 120, 200, 500})
        tree.HandleHeaderClick(TMouseButton::mbLeft, {}, x, 5);
    EXPECT_EQ(clicked, std::vector<TColumnIndex>{0});

    // Hidden columns take no room; clearing the columns drops the sort column.
    columns[0]->SetOptions(columns[0]->Options() - coVisible);
    EXPECT_EQ(columns.TotalWidth(), 160);
    EXPECT_EQ(tree.GetColumnAt(10), 1);
    tree.Header().SetSortColumn(2);
    columns.Clear();
    EXPECT_EQ(tree.Header().SortColumn(), NoColumn);
    EXPECT_EQ(tree.GetColumnAt(10), NoColumn);
}

namespace {

// Records its life and what the tree asks of it.
class TRecordingLink : public com::Implements<IVTEditLink> {
public:
    TRecordingLink(std::vector<std::string>& log, bool prepare = true, bool end = true)
        : end_(end), log_(log), prepare_(prepare) {}
    ~TRecordingLink() override { log_.push_back("destroyed"); }
    bool STDCALL BeginEdit() override { return Log("begin", true); }
    bool STDCALL CancelEdit() override { return Log("cancel", true); }
    bool STDCALL EndEdit() override { return Log("end", end_); }
    bool STDCALL PrepareEdit(TBaseVirtualTree*, PVirtualNode node, TColumnIndex column) override {
        return Log("prepare " + std::to_string(node->Index) + "/" + std::to_string(column), prepare_);
    }
    RECT STDCALL GetBounds() override { return bounds_; }
    void STDCALL SetBounds(RECT r) override {
        bounds_ = r;
        log_.push_back("bounds " + std::to_string(r.left) + "," + std::to_string(r.top));
    }
    bool end_;

private:
    bool Log(const std::string& what, bool result) {
        log_.push_back(what);
        return result;
    }
    std::vector<std::string>& log_;
    bool prepare_;
    RECT bounds_;
};

} // namespace

TEST_F(TreeFixture, EditLinkLifeCycle) {
    tree.SetRootNodeCount(5);
    bool giveLink = false, prepare = true;
    TRecordingLink* last = nullptr;
    tree.OnCreateEditor = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, com::ComPtr<IVTEditLink>& link) {
        edits.push_back("create");
        if (!giveLink) return;
        last = new TRecordingLink(edits, prepare);
        link = last;
    };

    // Not editable: nothing is asked.
    EXPECT_FALSE(tree.EditNode(tree.NodeAt(1), 1));
    EXPECT_TRUE(edits.empty());
    tree.TreeOptions.MiscOptions += toEditable;

    // A nil link means no edit.
    EXPECT_FALSE(tree.EditNode(tree.NodeAt(1), 1));
    EXPECT_FALSE(tree.IsEditing());
    EXPECT_EQ(edits, std::vector<std::string>{"create"});

    // A link that refuses to prepare: no edit either.
    giveLink = true;
    prepare = false;
    edits.clear();
    EXPECT_FALSE(tree.EditNode(tree.NodeAt(1), 1));
    EXPECT_FALSE(tree.IsEditing());
    prepare = true;

    // A full edit: focus moves to the cell, then prepare, bounds, begin.
    edits.clear();
    EXPECT_TRUE(tree.EditNode(tree.NodeAt(2), 1));
    EXPECT_EQ(edits,
              (std::vector<std::string>{"destroyed", "create", "prepare 2/1", "bounds 100,40", "begin"}));
    EXPECT_EQ(tree.FocusedNode(), tree.NodeAt(2));
    EXPECT_EQ(tree.FocusedColumn(), 1);
    EXPECT_TRUE(tree.EditNode(tree.NodeAt(2), 1)); // the same cell again: nothing new

    // The focused node changes: the edit ends. The link goes later, not inside its own call.
    edits.clear();
    tree.SetFocusedNode(tree.NodeAt(3));
    EXPECT_FALSE(tree.IsEditing());
    EXPECT_EQ(edits, std::vector<std::string>{"end"});

    // A link that refuses to end is cancelled when the focus moves.
    EXPECT_TRUE(tree.EditNode(tree.NodeAt(3), 2));
    last->end_ = false;
    EXPECT_FALSE(tree.EndEditNode());
    EXPECT_TRUE(tree.IsEditing());
    edits.clear();
    tree.SetFocusedNode(tree.NodeAt(0));
    EXPECT_EQ(edits, (std::vector<std::string>{"end", "cancel"}));
    EXPECT_FALSE(tree.IsEditing());

    // Clear cancels a running edit.
    EXPECT_TRUE(tree.EditNode(tree.NodeAt(4), 0));
    edits.clear();
    tree.Clear();
    EXPECT_FALSE(tree.IsEditing());
    EXPECT_EQ(edits, std::vector<std::string>{"cancel"});
}

TEST_F(TreeFixture, EditStartsOnAClickOnTheFocusedCellOrF2) {
    tree.SetRootNodeCount(5);
    tree.TreeOptions.MiscOptions += toEditable;
    std::vector<std::string> created;
    tree.OnCreateEditor = [&](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column,
                              com::ComPtr<IVTEditLink>&) {
        created.push_back(std::to_string(node->Index) + "/" + std::to_string(column));
    };
    Click(1);              // focuses the cell
    Click(1, {}, 2);       // another column of the focused node: focus moves
    Click(1, {}, 2);       // the focused cell: edit
    Click(3, vcl::ssCtrl); // with a modifier: no edit
    Click(3, vcl::ssCtrl);
    EXPECT_EQ(created, std::vector<std::string>{"1/2"});
    uint16_t key = winapi::VK_F2;
    tree.HandleKeyDown(key, {});
    EXPECT_EQ(created, (std::vector<std::string>{"1/2", "3/1"}));
}
