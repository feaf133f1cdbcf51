// The in-cell editors: each kind's round trip into a grid cell, the keys that end, cancel
// or move, and the grid's own read-only editor.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <filesystem>

#include "GridFixture.h"
#include "QORUnicodeEdit.h"
#include "controls/VantrelDateEdit.h"
#include "controls/VantrelEditEx.h"
#include "f_VstEditor.h"
#include "vqKoDateEdit.h"
#include "winapi/MessageQueue.h"

using f_VstEditor::TPropertyEditLink;
using rtl::WideString;

namespace {

// Opens TPropertyEditLink editors, chosen by a kind number, in the cells of a live grid and
// follows them until the edit ends. Prepare builds the grid and installs two hooks: one creates
// the link when an edit starts and keeps it in link, the other collects the text the tree hands
// back in written. Edit starts an edit and Key sends a key to the open control, so link must hold
// a control by then. Tests that need combo items replace the creation hook after Prepare and
// before Edit.
struct EditorFixture : GridFixture {
    com::ComPtr<TPropertyEditLink> link;
    std::vector<WideString> written;

    void Prepare(const std::vector<std::string>& names, uint8_t kind, int32_t width = 200) {
        viewer->SetEditable(true);
        // AddColumns puts the check column at index 0, so this column is index 1, the one made
        // editable here and opened by Edit.
        AddColumns({{"账户", "XM", width}});
        (*viewer->Columns)[1]->Editable = true;
        std::vector<com::ComPtr<IBusinessObject>> rows;
        for (const std::string& n : names)
            rows.push_back(MakeRow(n));
        Show(rows);
        // The hook runs when an edit starts, after Prepare has returned, so kind is captured by
        // value.
        viewer->Events->SetOnCreateEditor(
            [this, kind](IBusinessObject*, int32_t, com::ComPtr<IVTEditLink>& l) {
                // The fixture keeps its own reference beside the one given to the tree, so a test
                // can still look at the control after the edit has ended.
                link = new TPropertyEditLink(kind);
                l = link;
            });
        // The handler records the text and changes no row.
        Main()->OnNewText = [this](TBaseVirtualTree*, PVirtualNode, TColumnIndex, const WideString& t) {
            written.push_back(t);
        };
    }
    bool Edit(uint32_t row) { return Main()->EditNode(Main()->NodeAt(row), 1); }
    // The shift state is shared by the whole program. SendMessageW returns after the key is
    // handled, so the state can be cleared at once and the next key starts without modifiers.
    void Key(uint16_t key, vcl::TShiftState shift = 0) {
        vcl::SetKeyboardShiftState(shift);
        winapi::SendMessageW(link->Control()->Handle(), winapi::WM_KEYDOWN, key, 1);
        vcl::SetKeyboardShiftState(0);
    }
};

TEST_F(EditorFixture, EachKindRoundTripsIntoTheCell) {
    // Kinds 8 and 9 complete a month when the edit ends: 8 with the first day, 9 with the last, so
    // 2019-02 becomes 2019-02-28. Text that is no month in the yyyy-mm form, such as 2019-3 or
    // 2019-13, comes back as it was. In the kind 5 case 𠀋 takes two UTF-16 units, so the six-unit
    // text shows that surrogate pairs survive.
    struct Case {
        uint8_t kind;
        const char* cell;
        // Null means the edit is opened and ended untouched, so the expected text is the editor's
        // own reading of the cell.
        std::function<void(vcl::TWinControl*)> change;
        const char16_t* expected;
    } cases[] = {
        {0, "张三", [](vcl::TWinControl* c) { static_cast<vcl::TCustomEdit*>(c)->SetWideText(u"李四"); },
         u"李四"},
        {1, "3", [](vcl::TWinControl* c) { static_cast<vcl::TCustomEdit*>(c)->SetText("12.5"); }, u"12.5"},
        {2, "",
         [](vcl::TWinControl* c) {
             static_cast<controls::TVantrelDateEdit*>(c)->SetDate(rtl::EncodeDate(2019, 3, 5));
         },
         u"2019-03-05"},
        {3, "", [](vcl::TWinControl* c) { static_cast<vcl::TCustomComboBox*>(c)->SetItemIndex(1); },
         u"6217000010001234567"},
        {5, "名",
         [](vcl::TWinControl* c) { static_cast<TQORUnicodeEdit*>(c)->SetText(WideString(u"𠀋𠀋名称")); },
         u"𠀋𠀋名称"},
        {6, "张", [](vcl::TWinControl* c) { static_cast<TIntelligentSearch*>(c)->SetText(u"张三丰"); },
         u"张三丰"},
        {7, "2019.3.5", nullptr, u"2019.3.5"},
        {8, "2019-03", nullptr, u"2019-03-01"},
        {9, "2019-03", nullptr, u"2019-03-31"},
        {9, "2019-02", nullptr, u"2019-02-28"},
        {8, "2019-3", nullptr, u"2019-3"},
        {9, "2019-13", nullptr, u"2019-13"},
        {8, "", nullptr, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.cell);
        // The cases share one test body, so the form and the grid are rebuilt by hand for each.
        // The framework's own SetUp and TearDown pair up with the first and last of these calls.
        TearDown();
        SetUp();
        // The rebuild does not touch this list, and a leftover entry would break the count of one
        // below.
        written.clear();
        Prepare({c.cell, "下一行"}, c.kind);
        // Lets go of the previous case's link, so the control checked below can come from this
        // edit alone.
        link = nullptr;
        if (c.kind == 3)
            viewer->Events->SetOnCreateEditor([this](IBusinessObject*, int32_t, com::ComPtr<IVTEditLink>& l) {
                // Kind 3 gets its items from the init event, so the hook from Prepare, which sets
                // none, is replaced.
                link = new TPropertyEditLink(3);
                link->SetOnInitComboBox(
                    [](controls::TVantrelComboBox* combo, TBaseVirtualTree*, PVirtualNode, TColumnIndex) {
                        combo->Items()->Add("6228480010001234567");
                        combo->Items()->Add("6217000010001234567");
                    });
                l = link;
            });
        ASSERT_TRUE(Edit(0));
        ASSERT_NE(link->Control(), nullptr);
        if (c.kind == 3) {
            // Exactly two items also shows that the init event filled the list once.
            EXPECT_EQ(static_cast<vcl::TCustomComboBox*>(link->Control())->Items()->Count(), 2);
        }
        if (c.change) c.change(link->Control());
        ASSERT_TRUE(Main()->EndEditNode());
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0], c.expected);
        // The control outlives the edit through link and has to be hidden, or it would stay on top
        // of the cell.
        EXPECT_FALSE(link->Control()->Visible());
    }
}

// An empty cell has no date to parse, so the control falls back to MinDateTime. The kind 7 editor
// still shows empty text. Each kind gets a fresh grid, because Prepare adds a column and a hook.
TEST_F(EditorFixture, DateKindsStartAtTheSmallestDateOnAnEmptyCell) {
    Prepare({""}, 7);
    ASSERT_TRUE(Edit(0));
    auto* d = static_cast<TvqVantrelDateEdit*>(link->Control());
    EXPECT_EQ(d->GetText(), "");
    EXPECT_EQ(d->GetDate(), rtl::MinDateTime);
    Main()->CancelEditNode();
    TearDown();
    SetUp();
    Prepare({""}, 2);
    ASSERT_TRUE(Edit(0));
    EXPECT_EQ(static_cast<controls::TVantrelDateEdit*>(link->Control())->Date(), rtl::MinDateTime);
}

// While the editor is open the text stays at the month; the day is added when the edit ends, as
// the round trip of kind 9 shows with 2019-03-31.
TEST_F(EditorFixture, MonthKindsSetTheirFormatAndDay) {
    Prepare({"2019-03"}, 9);
    ASSERT_TRUE(Edit(0));
    auto* d = static_cast<TvqVantrelDateEdit*>(link->Control());
    EXPECT_EQ(d->DateFmt(), "yyyy-mm");
    EXPECT_EQ(d->CalendarMode(), TCalendarMode::cmMonths);
    EXPECT_EQ(d->GetText(), "2019-03");
}

TEST_F(EditorFixture, AKindWithoutAControlStartsNoEdit) {
    // 4 lies in a gap between the kinds used above and 10 lies past them. EditNode has to refuse
    // both and leave the tree out of its editing state.
    for (uint8_t kind : {4, 10}) {
        TearDown();
        SetUp();
        written.clear();
        Prepare({"张三"}, kind);
        EXPECT_FALSE(Edit(0));
        EXPECT_FALSE(Main()->IsEditing());
    }
}

TEST_F(EditorFixture, KeysEndCancelAndMoveToTheNextRow) {
    Prepare({"张三", "李四"}, 0);
    ASSERT_TRUE(Edit(0));
    Key(winapi::VK_ESCAPE);
    EXPECT_FALSE(Main()->IsEditing());
    EXPECT_TRUE(written.empty()) << "cancel writes nothing";

    ASSERT_TRUE(Edit(0));
    Key(winapi::VK_DOWN, vcl::ssShift);
    // Delivers whatever the key may have posted, so a move to the next row that comes late would
    // still be caught by the checks.
    Pump();
    EXPECT_TRUE(Main()->IsEditing()) << "Shift+Down stays in the editor";
    EXPECT_EQ(Main()->FocusedNode(), Main()->NodeAt(0));
    Key(winapi::VK_DOWN);
    Pump();
    EXPECT_EQ(Main()->FocusedNode(), Main()->NodeAt(1)) << "Down moves to the next row";

    ASSERT_TRUE(Edit(0));
    Key(winapi::VK_RETURN);
    EXPECT_FALSE(Main()->IsEditing());
    // Looks at the last entry alone, so it does not depend on what the Down key wrote before.
    EXPECT_EQ(written.back(), u"张三");
}

// An agreement combo: two accounts, the first chosen.
void TwoAccounts(controls::TVantrelComboBox* combo, TBaseVirtualTree*, PVirtualNode, TColumnIndex) {
    combo->Items()->Add("中国工商银行-6222021602000000001");
    combo->Items()->Add("中国农业银行-6228481602000000003");
    // Later tests count from this index: one Down gives 1, one Up gives 0 again, and choosing
    // index 1 is a real change.
    combo->SetItemIndex(0);
}

TEST_F(EditorFixture, TheComboDropsDownWideEnoughForItsItems) {
    // The column is 120 wide, narrower than the account texts, so a list as wide as the cell would
    // cut them.
    Prepare({"张三"}, 3, 120);
    viewer->Events->SetOnCreateEditor([this](IBusinessObject*, int32_t, com::ComPtr<IVTEditLink>& l) {
        link = new TPropertyEditLink(3);
        link->SetOnInitComboBox(TwoAccounts);
        l = link;
    });
    ASSERT_TRUE(Edit(0));
    auto* combo = static_cast<controls::TVantrelComboBox*>(link->Control());
    EXPECT_EQ(combo->Width(), 119) << "the cell less one pixel";
    // TextWidth measures with the canvas's font, so it has to be the combo's or the comparison
    // means nothing.
    combo->Canvas()->SetFont(combo->Font());
    const int32_t text = combo->Canvas()->TextWidth((*combo->Items())[0]);
    // A text that fitted the cell would let the checks below pass without any widening, so the
    // test stops here.
    ASSERT_GT(text, 120);
    EXPECT_GT(combo->Perform(winapi::CB_GETDROPPEDWIDTH), text);
    // The message above gives the width the combo reports; opening the list checks the window the
    // user sees.
    combo->SetDroppedDown(true);
    Pump();
    EXPECT_GT(combo->DropList()->Width(), text) << "no account number is cut";
    combo->SetDroppedDown(false);
    Main()->CancelEditNode();
}

TEST_F(EditorFixture, TabEndsAndWritesTheEdit) {
    struct Case {
        uint8_t kind;
        std::function<void(vcl::TWinControl*)> change;
        const char16_t* written;
    } cases[] = {
        {0, [](vcl::TWinControl* c) { static_cast<vcl::TCustomEdit*>(c)->SetWideText(u"李四"); }, u"李四"},
        {5, [](vcl::TWinControl* c) { static_cast<TQORUnicodeEdit*>(c)->SetText(WideString(u"王五")); },
         u"王五"},
        {3, [](vcl::TWinControl* c) { static_cast<vcl::TCustomComboBox*>(c)->SetItemIndex(1); },
         u"中国农业银行-6228481602000000003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TearDown();
        SetUp();
        written.clear();
        Prepare({"张三", "下一行"}, c.kind);
        viewer->Events->SetOnCreateEditor(
            [this, kind = c.kind](IBusinessObject*, int32_t, com::ComPtr<IVTEditLink>& l) {
                link = new TPropertyEditLink(kind);
                // Set for each kind, though kind 3 alone has a combo to fill.
                link->SetOnInitComboBox(TwoAccounts);
                l = link;
            });
        ASSERT_TRUE(Edit(0));
        c.change(link->Control());
        Key(winapi::VK_TAB);
        EXPECT_FALSE(Main()->IsEditing());
        // Tab ends the edit through the key handler and not through EndEditNode, and it must not
        // write the text twice.
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0], c.written);
        EXPECT_FALSE(link->Control()->Visible());
    }
}

TEST_F(EditorFixture, UpAndDownChooseInTheComboAndMoveOnInAnEdit) {
    Prepare({"张三", "李四"}, 3);
    viewer->Events->SetOnCreateEditor([this](IBusinessObject*, int32_t, com::ComPtr<IVTEditLink>& l) {
        link = new TPropertyEditLink(3);
        link->SetOnInitComboBox(TwoAccounts);
        l = link;
    });
    ASSERT_TRUE(Edit(0));
    auto* combo = static_cast<controls::TVantrelComboBox*>(link->Control());
    // Key sends straight to the control and would work without the focus, so the focus needs its
    // own check.
    EXPECT_TRUE(combo->Focused()) << "the keys go to the combo";
    Key(winapi::VK_DOWN);
    Pump();
    EXPECT_TRUE(Main()->IsEditing()) << "Down stays in the combo";
    EXPECT_EQ(Main()->FocusedNode(), Main()->NodeAt(0));
    EXPECT_EQ(combo->ItemIndex(), 1) << "and picks the next agreement";
    Key(winapi::VK_UP);
    Pump();
    EXPECT_TRUE(Main()->IsEditing());
    EXPECT_EQ(combo->ItemIndex(), 0);
    // With the list closed Escape cancels and Return ends and writes.
    Key(winapi::VK_ESCAPE);
    EXPECT_FALSE(Main()->IsEditing());
    EXPECT_TRUE(written.empty());
    ASSERT_TRUE(Edit(1));
    // The hook makes a new link for each edit, so the combo has to be fetched again. The new one
    // starts at index 0 and a single Down reaches the second account.
    combo = static_cast<controls::TVantrelComboBox*>(link->Control());
    Key(winapi::VK_DOWN);
    Key(winapi::VK_RETURN);
    EXPECT_FALSE(Main()->IsEditing());
    // Compares the whole list, so the edit cancelled by Escape must have left no entry.
    EXPECT_EQ(written, std::vector<WideString>{u"中国农业银行-6228481602000000003"});
}

TEST_F(EditorFixture, AFailingInitEventReachesTheTreeAndEndsTheEdit) {
    Prepare({"张三"}, 3);
    viewer->Events->SetOnCreateEditor([this](IBusinessObject*, int32_t, com::ComPtr<IVTEditLink>& l) {
        link = new TPropertyEditLink(3);
        // Throws while EditNode is preparing the editor. The exception has to reach the caller,
        // and the tree must not be left editing with a visible control behind it.
        link->SetOnInitComboBox([](controls::TVantrelComboBox*, TBaseVirtualTree*, PVirtualNode,
                                   TColumnIndex) { throw rtl::Exception("协议读取失败"); });
        l = link;
    });
    EXPECT_THROW(Edit(0), rtl::Exception);
    EXPECT_FALSE(Main()->IsEditing());
    EXPECT_FALSE(link->Control()->Visible());
    EXPECT_TRUE(written.empty());
}

TEST_F(GridFixture, TheGridsOwnEditorIsReadOnly) {
    viewer->SetEditable(true);
    AddColumns({{"账户", "XM", 200}});
    (*viewer->Columns)[1]->Editable = true;
    Show({MakeRow("张三"), MakeRow("李四")});
    std::vector<WideString> written;
    Main()->OnNewText = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, const WideString& t) {
        written.push_back(t);
    };
    IBusinessObject* dblRow = nullptr;
    viewer->Events->OnEditDblClick = [&](IBusinessObject* row, int32_t) { dblRow = row; };
    // With no creation hook the grid falls back to its own editor.
    viewer->Events->SetOnCreateEditor(nullptr);
    ASSERT_TRUE(Main()->EditNode(Main()->NodeAt(1), 1));
    // This is the class of the same name in f_VstGridView, not the one the other tests use. This
    // fixture keeps no link, so it is taken from the tree and its type is checked.
    auto* link = dynamic_cast<f_VstGridView::TPropertyEditLink*>(Main()->EditLink());
    ASSERT_NE(link, nullptr);
    auto* edit = static_cast<controls::TVantrelEditEx*>(link->Control());
    EXPECT_TRUE(edit->ReadOnly());
    EXPECT_EQ(edit->WideText(), u"李四");
    EXPECT_TRUE(edit->Visible());
    // Sends a character straight to the window: the control itself has to refuse it.
    winapi::SendMessageW(edit->Handle(), winapi::WM_CHAR, u'x', 1);
    EXPECT_EQ(edit->WideText(), u"李四");
    winapi::SendMessageW(edit->Handle(), winapi::WM_LBUTTONDBLCLK, winapi::MK_LBUTTON,
                         winapi::MakeLParam(3, 3));
    EXPECT_EQ(dblRow, Main()->GetNodeData(Main()->NodeAt(1)));
    // Return ends this edit as well, but without a call to OnNewText.
    winapi::SendMessageW(edit->Handle(), winapi::WM_KEYDOWN, winapi::VK_RETURN, 1);
    EXPECT_FALSE(Main()->IsEditing());
    EXPECT_TRUE(written.empty()) << "the cell text is not changed";
}

TEST_F(EditorFixture, ScreenshotOfOpenComboAndDateEditors) {
    Prepare({"张三", "李四", "王五"}, 3);
    viewer->Events->SetOnCreateEditor([this](IBusinessObject*, int32_t, com::ComPtr<IVTEditLink>& l) {
        link = new TPropertyEditLink(3);
        link->SetOnInitComboBox(
            [](controls::TVantrelComboBox* combo, TBaseVirtualTree*, PVirtualNode, TColumnIndex) {
                combo->Items()->Add("中国工商银行 6222****1234");
                combo->Items()->Add("中国建设银行 6217****5678");
                combo->SetItemIndex(0);
            });
        l = link;
    });
    ASSERT_TRUE(Edit(1));
    auto* combo = static_cast<controls::TVantrelComboBox*>(link->Control());
    combo->SetDroppedDown(true);
    Pump();
    const char* out = std::getenv("QOR_TEST_OUTPUT");
    // Without the variable the pictures go to a folder under the current directory.
    const std::filesystem::path folder = out ? out : "test-output";
    std::filesystem::create_directories(folder);
    QImage grid = Frame()->Widget()->grab().toImage();
    QImage list = combo->DropList()->Widget()->grab().toImage();
    // The heights are added, so a list opening below a low row still fits in the picture.
    QImage shot(grid.width(), grid.height() + list.height(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&shot);
        p.drawImage(0, 0, grid);
        // The list is placed by screen position less the frame's origin: a list at (110, 260) with
        // the frame at (100, 200) is drawn at (10, 60).
        const vcl::POINT at = combo->ClientToScreen(vcl::POINT{0, combo->Height()});
        const vcl::POINT origin = Frame()->ClientToScreen(vcl::POINT{0, 0});
        p.drawImage(at.x - origin.x, at.y - origin.y, list);
    }
    EXPECT_TRUE(shot.save(QString::fromStdString((folder / "grid_combo_editor.png").string())));
    // The list is closed and the edit cancelled before the next hook opens another editor.
    combo->SetDroppedDown(false);
    Main()->CancelEditNode();

    viewer->Events->SetOnCreateEditor([this](IBusinessObject*, int32_t, com::ComPtr<IVTEditLink>& l) {
        link = new TPropertyEditLink(7);
        l = link;
    });
    ASSERT_TRUE(Edit(2));
    auto* date = static_cast<TvqVantrelDateEdit*>(link->Control());
    date->SetText("2019.9.10");
    date->ShowCalendar();
    Pump();
    TvqKoCalendarForm* cal = date->CalendarForm();
    // The calendar and its child windows are painted now, so the grab does not depend on a paint
    // still waiting.
    cal->PaintNow();
    for (vcl::TControl* c : cal->Controls())
        if (auto* w = dynamic_cast<vcl::TWinControl*>(c)) w->PaintNow();
    grid = Frame()->Widget()->grab().toImage();
    QImage calendar = cal->Widget()->grab().toImage();
    // The 40 extra pixels leave room for a calendar that starts to the right of the frame's edge.
    QImage shot2(std::max(grid.width(), calendar.width() + 40), grid.height() + calendar.height(),
                 QImage::Format_ARGB32);
    shot2.fill(Qt::white);
    {
        QPainter p(&shot2);
        p.drawImage(0, 0, grid);
        const vcl::POINT origin = Frame()->ClientToScreen(vcl::POINT{0, 0});
        p.drawImage(cal->Left() - origin.x, cal->Top() - origin.y, calendar);
    }
    EXPECT_TRUE(shot2.save(QString::fromStdString((folder / "grid_date_editor.png").string())));
    Main()->CancelEditNode();
}

} // namespace
