// Sorting by header clicks, and check boxes that mirror the selection with the select-all box.
#include "GridFixture.h"

#include <QImage>
#include <QWidget>

#include "winapi/Messages.h"

namespace {

// Clicks on headers and check boxes through real mouse messages and reads the resulting row order,
// ticks and checked rows. SortFixture gives its columns different SortKind values, so one set of
// rows serves every way of sorting; Order then tells the outcome. CheckFixture watches two things
// that must agree, the rows the viewer reports as checked and the ticks on the nodes. Both
// fixtures run the base SetUp first, because the viewer does not exist before it.
struct SortFixture : GridFixture {
    void SetUp() override {
        GridFixture::SetUp();
        // Columns 1 and 5 show the same property, so any difference between them comes from their
        // SortKind.
        AddColumns(
            {{"姓名", "XM"}, {"数量", "Count"}, {"金额", "Amount"}, {"比较", "Ratio"}, {"不排", "XM"}});
        (*viewer->Columns)[1]->SortKind = 1;
        (*viewer->Columns)[2]->SortKind = 0;
        (*viewer->Columns)[3]->SortKind = 0;
        (*viewer->Columns)[4]->SortKind = 2;
        (*viewer->Columns)[5]->SortKind = 3;
        // The values are picked to tell the kinds of sorting apart. As text the counts would run
        // 10, 100, 20, 9, and with regard to case "C赵" would come before "a王".
        Show({MakeRow("b张", 10, 3), MakeRow("A李", 9, -1), MakeRow("a王", 100, 5), MakeRow("C赵", 20, 2)});
    }
    // A click in the middle of a header column.
    void ClickHeader(TColumnIndex column) {
        int32_t left = 0, right = 0;
        // The scroll offset goes in, so the bounds are where the column is on screen now.
        Main()->Header().Columns().GetColumnBounds(column, Main()->OffsetX(), left, right);
        const vtree::RECT h = Main()->HeaderRect();
        // The middle keeps away from the borders, where a press would start a resize instead.
        // Bounds of 130 and 230 give 180.
        const int32_t x = h.left + (left + right) / 2, y = h.top + 5;
        Main()->Perform(winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON, winapi::MakeLParam(x, y));
        Main()->Perform(winapi::WM_LBUTTONUP, 0, winapi::MakeLParam(x, y));
    }
};

} // namespace

TEST_F(SortFixture, HeaderClicksSortUpDownAndAnotherColumnStartsUp) {
    using V = std::vector<std::string>;
    struct Step {
        TColumnIndex column;
        V order;
        vtree::TSortDirection direction;
    };
    // The steps build on each other in one grid. The third click on column 2 goes back to
    // ascending instead of removing the sort, and the last step keeps the order that column 3 left
    // behind.
    const Step steps[] = {
        {2, {"A李", "b张", "C赵", "a王"}, vtree::sdAscending}, // numbers, not texts
        {2, {"a王", "C赵", "b张", "A李"}, vtree::sdDescending},
        {2, {"A李", "b张", "C赵", "a王"}, vtree::sdAscending},
        {1, {"A李", "a王", "b张", "C赵"}, vtree::sdAscending}, // text without regard to case, stable
        {3, {"A李", "C赵", "b张", "a王"}, vtree::sdAscending}, // amounts: -1, 2, 3, 5
        {5, {"A李", "C赵", "b张", "a王"}, vtree::sdAscending}, // SortKind 3: ignored
    };
    for (const Step& s : steps) {
        ClickHeader(s.column);
        EXPECT_EQ(Order(), s.order) << "column " << s.column;
        EXPECT_EQ(Main()->Header().SortDirection(), s.direction) << "column " << s.column;
    }
    // The ignored click on column 5 did not move the sort mark either.
    EXPECT_EQ(Main()->Header().SortColumn(), 3);
}

TEST_F(SortFixture, AfterADescendingColumnAnotherColumnSortsAscending) {
    ClickHeader(2);
    // The second click turns column 2 to descending, a direction that must not carry over to
    // column 3.
    ClickHeader(2);
    ASSERT_EQ(Main()->Header().SortDirection(), vtree::sdDescending);
    ClickHeader(3);
    EXPECT_EQ(Main()->Header().SortColumn(), 3);
    EXPECT_EQ(Main()->Header().SortDirection(), vtree::sdAscending);
    EXPECT_EQ(Order(), (std::vector<std::string>{"A李", "C赵", "b张", "a王"}));
}

TEST_F(SortFixture, AHeaderClickOrABorderDragSortsAndDoesNothingElse) {
    viewer->SetEditable(true);
    (*viewer->Columns)[2]->Editable = true;
    int rowClicks = 0, editors = 0;
    viewer->Events->OnRowClick = [&](IBusinessObject*, int32_t) { ++rowClicks; };
    viewer->Events->SetOnCreateEditor(
        [&](IBusinessObject*, int32_t, com::ComPtr<IVTEditLink>&) { ++editors; });
    const vtree::RECT cell = Main()->ViewToClient(Main()->GetDisplayRect(Main()->NodeAt(0), 2));
    // First shows that both counters do react to a click in a cell; without that, unchanged counts
    // later would prove nothing.
    ClickTree(cell.left + 10, cell.top + 5);
    Pump();
    ASSERT_EQ(rowClicks, 1);
    ASSERT_EQ(editors, 1);

    // The sort moves the focused row, and the click must not count as one on that row.
    ClickHeader(3);
    Pump();
    EXPECT_EQ(Main()->Header().SortColumn(), 3);
    int32_t left = 0, right = 0;
    Main()->Header().Columns().GetColumnBounds(3, Main()->OffsetX(), left, right);
    const int32_t width = Main()->Header().Columns()[3]->Width();
    const vtree::RECT h = Main()->HeaderRect();
    // Exactly on the right border of column 3, where a press takes hold of the border for
    // resizing.
    const int32_t x = h.left + right, y = h.top + 5;
    Main()->Perform(winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON, winapi::MakeLParam(x, y));
    Main()->Perform(winapi::WM_MOUSEMOVE, winapi::MK_LBUTTON, winapi::MakeLParam(x + 15, y));
    Main()->Perform(winapi::WM_LBUTTONUP, 0, winapi::MakeLParam(x + 15, y));
    // An edit request would only be posted, so the queue has to run before the counters are read.
    Pump();
    EXPECT_EQ(Main()->Header().Columns()[3]->Width(), width + 15) << "the drag resized the column";
    EXPECT_EQ(rowClicks, 1) << "neither is a click on the focused row";
    EXPECT_EQ(editors, 1) << "no editor opens in the row that moved";
}

TEST_F(SortFixture, OwnComparisonGetsTheValuesAndTheFieldNameInUpperCase) {
    std::vector<std::string> fields;
    viewer->Events->OnCompare = [&](const Variant& a, const Variant& b, const std::string& field,
                                    int32_t& r) {
        fields.push_back(field);
        // Reversing the result turns an ascending click into falling counts: 100, 20, 10, 9.
        r = -CompareVariants(a, b); // reversed
    };
    (*viewer->Columns)[4]->SetFieldName("count");
    // Column 4 showed Ratio, which is 0 in all these rows; with the count as its field the values
    // differ and the order can be told.
    ClickHeader(4);
    EXPECT_EQ(Order(), (std::vector<std::string>{"a王", "C赵", "b张", "A李"}));
    // An ASSERT, since front() on an empty vector is undefined.
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.front(), "COUNT");
}

TEST_F(SortFixture, OnSortReordersTheRowsAndTheBarKeepsItsPlace) {
    std::vector<std::pair<int, bool>> sorts;
    viewer->Events->OnSort = [&](TVSTColumn* column, bool ascending) {
        // The event hands over the column object, so its index is found by comparing pointers.
        for (int i = 0; i < viewer->Columns->Count(); ++i)
            if ((*viewer->Columns)[i] == column) sorts.push_back({i, ascending});
        EXPECT_EQ(Main()->RootNodeCount(), 0u); // cleared for the view to show them again
    };
    ClickHeader(2);
    ClickHeader(2);
    // With an OnSort handler the direction still alternates, though the viewer leaves the sorting
    // to the view.
    EXPECT_EQ(sorts, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));
    // Every update that was begun has been ended; a count left above 0 would keep the tree from
    // repainting.
    EXPECT_EQ(Main()->UpdateCount(), 0);
}

TEST_F(SortFixture, CheckColumnAndOtherButtonsDoNotSort) {
    viewer->Options->SetCheckBoxes(true);
    const auto before = Order();
    ClickHeader(0);
    EXPECT_EQ(Main()->Header().SortColumn(), vtree::NoColumn);
    // Calls the handler directly with the right button, on a column that a left click would sort.
    Main()->OnHeaderClick(&Main()->Header(), 2, vcl::TMouseButton::mbRight, 0, 0, 0);
    EXPECT_EQ(Main()->Header().SortColumn(), vtree::NoColumn);
    EXPECT_EQ(Order(), before);
    // Sorting switched off drops the handlers, a view's own included.
    viewer->Options->SetSortable(false);
    EXPECT_FALSE(Main()->OnHeaderClick);
    EXPECT_FALSE(Main()->OnCompareNodes);
}

namespace {

// Tick acts as a user would, Checked reads the viewer's list and Ticks reads the nodes, so a test
// can see whether selection and boxes have drifted apart.
struct CheckFixture : GridFixture {
    void SetUp() override {
        GridFixture::SetUp();
        viewer->SetStyle(4);
        viewer->Options->SetCheckBoxes(true);
        viewer->Options->SetShowSelectAll(true);
        TVstUtils::SetVSTStyle(Main(), 0);
        AddColumns({{"姓名", "XM", 150}, {"数量", "Count"}});
        Show({MakeRow("张三"), MakeRow("李四"), MakeRow("王五")});
    }
    // A click on a row's box.
    void Tick(uint32_t row) {
        // The box rectangle is converted to client coordinates and hit 4 pixels inside its corner.
        const vtree::RECT box = Main()->ViewToClient(Main()->GetCheckRect(Main()->NodeAt(row)));
        ClickTree(box.left + 4, box.top + 4);
    }
    std::vector<std::string> Checked() {
        std::vector<std::string> names;
        for (const auto& r : viewer->GetCheckedObjects())
            names.push_back(XMOf(r.Get()));
        return names;
    }
    std::vector<bool> Ticks() {
        std::vector<bool> t;
        // Walks the nodes in tree order until GetNext returns null, so entry i belongs to row i.
        for (PVirtualNode n = Main()->GetFirst(); n; n = Main()->GetNext(n))
            t.push_back(vtree::IsChecked(n->CheckState));
        return t;
    }
};

} // namespace

TEST_F(CheckFixture, TicksSelectRowsAndAllTicksTickTheSelectAllBox) {
    EXPECT_TRUE(Frame()->chkSelectAll->Visible());
    EXPECT_EQ(Main()->Header().Columns()[0]->Alignment(), vcl::TAlignment::taCenter);
    Tick(1);
    EXPECT_EQ(Checked(), std::vector<std::string>{"李四"});
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, true, false}));
    Tick(0);
    // Two of three rows are ticked, which is not enough for the select-all box.
    EXPECT_FALSE(Frame()->chkSelectAll->Checked());
    Tick(2);
    // The rows were ticked in the order 1, 0, 2 but are listed in tree order.
    EXPECT_EQ(Checked(), (std::vector<std::string>{"张三", "李四", "王五"}));
    EXPECT_TRUE(Frame()->chkSelectAll->Checked());
    // A second tick takes only this row out, and the select-all box clears as soon as one row is
    // missing.
    Tick(1);
    EXPECT_EQ(Checked(), (std::vector<std::string>{"张三", "王五"}));
    EXPECT_FALSE(Frame()->chkSelectAll->Checked());

    // A plain click on a row selects it alone, and the ticks follow.
    const vtree::RECT cell = Main()->ViewToClient(Main()->GetDisplayRect(Main()->NodeAt(2), 1));
    // Hits the text column instead of the box. Ticks add to the selection, but this click replaces
    // it.
    ClickTree(cell.left + 20, cell.top + 5);
    EXPECT_EQ(Checked(), std::vector<std::string>{"王五"});
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, true}));
}

TEST_F(CheckFixture, TheSelectAllBoxTicksAndClearsEveryRow) {
    int before = 0, after = 0;
    Frame()->OnBeforeSelectAll = [&](vcl::TObject*) { ++before; };
    Frame()->OnAfterSelectAll = [&](vcl::TObject*) { ++after; };
    Frame()->chkSelectAll->Click();
    EXPECT_TRUE(Frame()->chkSelectAll->Checked());
    EXPECT_EQ(Checked(), (std::vector<std::string>{"张三", "李四", "王五"}));
    EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, true}));
    // The box is ticked now, so the same click clears every row. Each event has then fired once
    // per click, hence the counts of 2.
    Frame()->chkSelectAll->Click();
    EXPECT_TRUE(Checked().empty());
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);

    // Ctrl+A selects all; a reload leaves nothing ticked.
    vcl::SetKeyboardShiftState(vcl::ssCtrl);
    Main()->Perform(winapi::WM_KEYDOWN, 'A');
    // The key state is shared by the whole program and would make later clicks Ctrl clicks if it
    // were left set.
    vcl::SetKeyboardShiftState(0);
    EXPECT_EQ(Checked().size(), 3u);
    EXPECT_TRUE(Frame()->chkSelectAll->Checked());
    // The new row was never ticked, so the box must not stay ticked from the rows before.
    Show({MakeRow("新")});
    EXPECT_TRUE(Checked().empty());
    EXPECT_FALSE(Frame()->chkSelectAll->Checked());
}

TEST_F(CheckFixture, AnUpdateThatLeavesNoRowsUnticksTheSelectAllBox) {
    Frame()->chkSelectAll->Click();
    ASSERT_TRUE(Frame()->chkSelectAll->Checked());
    ASSERT_EQ(Checked().size(), 3u);
    // The rows go by a reload and not by a click, so the box has to be brought up to date by the
    // reload itself.
    Show({});
    EXPECT_FALSE(Frame()->chkSelectAll->Checked());
    EXPECT_TRUE(viewer->GetCheckedObjects().empty());
}

TEST_F(CheckFixture, WithoutRowsTheSelectAllBoxStaysUnticked) {
    Show({});
    // A click would normally tick the box, but with nothing to select the tick must not stay.
    Frame()->chkSelectAll->Click();
    EXPECT_FALSE(Frame()->chkSelectAll->Checked());
    EXPECT_TRUE(viewer->GetCheckedObjects().empty());
}

TEST_F(CheckFixture, EveryTabStopOfTheGridShowsTheFocus) {
    auto* box = Frame()->chkSelectAll;
    auto shot = [&] {
        // Lets the focus change and its repaint happen before the picture is taken.
        Pump();
        return box->Widget()->grab().toImage();
    };
    Main()->SetFocus();
    // The tree has the focus here, so this picture is the one to compare with.
    const QImage unfocused = shot();
    box->SetFocus();
    // If the box could not take the focus, the comparison below would say nothing about its mark.
    ASSERT_TRUE(box->Focused());
    EXPECT_NE(shot(), unfocused) << "the select-all box marks its focus";
    Main()->SetFocus();
    EXPECT_EQ(shot(), unfocused) << "and the mark goes with the focus";
    EXPECT_FALSE(Footer()->TabStop()) << "the footer shows no focus, so it is no tab stop";
}
