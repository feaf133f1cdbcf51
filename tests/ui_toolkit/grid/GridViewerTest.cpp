// Showing business objects: rows, the default cell text, the column build and the rows'
// lifetime.
#include "GridFixture.h"

#include "rtl/DateFormat.h"

// Puts business objects into the viewer and reads back what its trees then hold. The usual path is
// AddColumns, then any settings on the columns, then Show, with CellText asking for the text of a
// single cell. Settings that change which columns are seen or fixed take effect in BuildColumns,
// so those tests call it themselves. The last test follows the reference counts of the rows
// through a clear and a reload.
TEST(GridViewerCreate, ANilPanelIsRefused) {
    try {
        TVSTGridViewer viewer(nullptr);
        // Reached only if the constructor returns; FAIL ends the test with a return, not an
        // exception, so the handler below cannot swallow it.
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "AParent can not nil!");
    }
}

TEST_F(GridFixture, ShowDataShowsEveryRowWithTextFromItsProperties) {
    AddColumns({{"姓名", "XM"},
                {"数量", "Count"},
                {"金额", "Amount"},
                {"比例", "Ratio"},
                {"无", "NoSuchField"},
                {"空", ""}});
    Show({MakeRow("张三", 3, 12.5, 0.25), MakeRow("李四", -7, 1234.56)});
    // An ASSERT, because the cells below are read from nodes 0 and 1.
    ASSERT_EQ(Main()->RootNodeCount(), 2u);
    EXPECT_TRUE(Main()->Header().Visible());
    struct Cell {
        uint32_t row;
        int32_t column;
        const char* text;
    };
    // Indices start at 1 for the first given column, as column 0 is the check column. The four
    // empty cases are an unknown property (5), an empty field name (6), the check column (0) and
    // an index past the last column (9).
    const Cell cells[] = {{0, 1, "张三"}, {0, 2, "3"},  {0, 3, "12.5"},    {0, 4, "0.25"},
                          {1, 1, "李四"}, {1, 2, "-7"}, {1, 3, "1234.56"}, {0, 5, ""},
                          {0, 6, ""},     {0, 0, ""},   {0, 9, ""}};
    for (const Cell& c : cells)
        EXPECT_EQ(CellText(c.row, c.column), c.text) << c.row << "/" << c.column;
    // A column index below 0 leaves the text as the tree passed it.
    rtl::WideString text = u"as passed";
    // The handler is called directly with a marker text, so that a text left alone can be told
    // from one that was emptied.
    Main()->OnGetText(Main(), Main()->NodeAt(0), vtree::NoColumn, vtree::ttNormal, text);
    EXPECT_EQ(text, u"as passed");

    // An empty reload: no nodes.
    Show({});
    EXPECT_EQ(Main()->RootNodeCount(), 0u);
    // With no rows "all rows are ticked" holds trivially, yet the box must stay clear.
    EXPECT_FALSE(Frame()->chkSelectAll->Checked());
}

// DisplayKind 3 turns a value into 是 or 否, for text and bool properties alike.
TEST_F(GridFixture, YesNoTextsAndDates) {
    AddColumns({{"标志", "Flag"}, {"日期", "Day"}, {"时间", "Stamp"}, {"已缴", "Paid"}});
    (*viewer->Columns)[1]->DisplayKind = 3;
    (*viewer->Columns)[4]->DisplayKind = 3;
    // Matched by index with the expected texts below. "TRUE" and "True" both count as yes, but
    // "yes" and the empty text do not.
    const char* flags[] = {"1", "TRUE", "True", "是", "0", "", "yes"};
    const char* shown[] = {"是", "是", "是", "是", "否", "否", "否"};
    std::vector<com::ComPtr<IBusinessObject>> rows;
    for (const char* f : flags) {
        auto row = MakeRow("x");
        auto* r = static_cast<TGridRow*>(row->GetInstance());
        r->Flag = f;
        r->Day = rtl::EncodeDate(2024, 1, 5) + 0.75; // a TDate keeps no time
        // 0.75 of a day is 18 hours, so this column shows 18:00:00 while Day shows the bare date.
        r->Stamp = rtl::EncodeDate(2024, 1, 5) + 0.75;
        // True for the first row only, so row 1 shows 是 under Flag and 否 under Paid.
        r->Paid = std::string(f) == "1";
        rows.push_back(row);
    }
    Show(rows);
    for (uint32_t i = 0; i < std::size(flags); ++i)
        EXPECT_EQ(CellText(i, 1), shown[i]) << flags[i];
    EXPECT_EQ(CellText(0, 2), "2024/1/5");
    EXPECT_EQ(CellText(0, 3), "2024/1/5 18:00:00");
    EXPECT_EQ(CellText(0, 4), "是");
    EXPECT_EQ(CellText(1, 4), "否");
}

TEST_F(GridFixture, AViewsOwnTextHandlerStaysAndGoesWithAllColumnsHidden) {
    int calls = 0;
    // Set before the columns are built, so the build has to leave a handler it finds in place.
    Main()->OnGetText = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, vtree::TVSTTextType,
                            rtl::WideString& t) {
        ++calls;
        t = u"own";
    };
    AddColumns({{"姓名", "XM"}});
    Show({MakeRow("张三")});
    EXPECT_EQ(CellText(0, 1), "own");
    EXPECT_GT(calls, 0);

    for (int i = 0; i < viewer->Columns->Count(); ++i)
        (*viewer->Columns)[i]->Visible = false;
    // Hiding the columns, the check column included, reaches the trees only through this rebuild.
    viewer->BuildColumns();
    EXPECT_FALSE(Main()->OnGetText);
    EXPECT_FALSE(Main()->OnInitNode);
    EXPECT_EQ(Main()->RootNodeCount(), 0u);
    EXPECT_FALSE(Main()->Header().Visible());
    EXPECT_EQ(Footer()->RootNodeCount(), 0u);
}

TEST_F(GridFixture, OnlyTheLeadingRunOfFixedColumnsIsFixed) {
    viewer->Columns->Clear();
    // The last column asks to be fixed but follows one that is not, so it is built as a normal
    // column.
    const bool fixed[] = {true, true, false, true};
    for (bool f : fixed)
        viewer->Columns->Add()->SetFixed(f);
    (*viewer->Columns)[0]->SetWidth(30);
    viewer->BuildColumns();
    const auto& header = Main()->Header().Columns();
    ASSERT_EQ(header.Count(), 4);
    const bool want[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(header[i]->Options().Contains(vtree::coFixed), want[i]) << i;
        EXPECT_EQ(Footer()->Header().Columns()[i]->Options().Contains(vtree::coFixed), want[i]) << i;
    }
    EXPECT_EQ(header[0]->Width(), 30);
    // Footer columns take the text and width of their column and cannot be clicked.
    const auto& footer = Footer()->Header().Columns();
    EXPECT_FALSE(footer[1]->Options().Contains(vtree::coAllowClick));
    EXPECT_FALSE(footer[1]->Options().Contains(vtree::coEnabled));
    EXPECT_EQ(footer[1]->Width(), header[1]->Width());
    EXPECT_EQ(Footer()->RootNodeCount(), 1u);
}

TEST_F(GridFixture, RowsAreCountedAndLeaveTheTreeBeforeTheyGo) {
    AddColumns({{"姓名", "XM"}});
    auto row = MakeRow("张三");
    Show({row, MakeRow("李四")});
    // Initialising the node must not add a reference, as the count of 2 below shows.
    Main()->InitNode(Main()->NodeAt(0));
    EXPECT_EQ(row->GetRefCount(), 2); // ours and the grid's
    viewer->Rows.Clear();
    EXPECT_EQ(Main()->RootNodeCount(), 0u); // no node points at a row that left
    EXPECT_EQ(row->GetRefCount(), 1);

    // The checked rows are counted too: they outlive a reload that drops the item.
    Show({MakeRow("王五"), MakeRow("赵六")});
    Main()->SetSelected(Main()->NodeAt(1), true);
    // A reference to the viewer's own list, not a copy; the next call of GetCheckedObjects refills
    // it.
    const auto& checked = viewer->GetCheckedObjects();
    ASSERT_EQ(checked.size(), 1u);
    Show({});
    // The list has not been refilled since the reload, so it still holds 赵六 and keeps that row
    // alive. The calls below refill the same list from the empty tree.
    EXPECT_EQ(XMOf(checked[0].Get()), "赵六");
    EXPECT_EQ(&viewer->GetCheckedObjects(), &checked);
    EXPECT_TRUE(viewer->GetCheckedObjects().empty());
}
