// The combo box: drop-down width, related codes and hint texts, the hint window for cut-off
// items, the wheel, Enter as Tab and the error balloon that follows the combo.
#include "ControlsFixture.h"
#include "QORComboBox.h"
#include "QOREdit.h"
#include "QORPublic.h"
#include "winapi/ControlMessages.h"
#include "winapi/DebugOutput.h"
#include "winapi/Desktop.h"

namespace {

class ComboBoxTest : public ControlsTest {
protected:
    // The left edge is fixed at 20, so a test that needs a second combo passes another y to put it
    // on a different row.
    TQORComboBox* MakeCombo(std::initializer_list<const char*> items, int y = 20) {
        auto* c = Add<TQORComboBox>(20, y);
        for (const char* i : items)
            c->Items()->Add(i);
        return c;
    }
};

TEST_F(ComboBoxTest, CreationValues) {
    TQORComboBox* c = MakeCombo({});
    EXPECT_EQ(c->Style(), vcl::TComboBoxStyle::csOwnerDrawFixed);
    EXPECT_EQ(c->ItemHeight(), 26);
    EXPECT_EQ(c->DropDownCount(), 8);
    EXPECT_TRUE(c->TabOnEnter());
    EXPECT_EQ(c->CustomedHintType(), THintType::htErr);
    // In the VCL a negative font height gives the character height without the internal leading,
    // so this is a 14 pixel font, not a 14 pixel line.
    EXPECT_EQ(c->Font()->Height(), -14);
    EXPECT_EQ(c->HintWindow()->TextColor, 0xFF00FF);
    // A VCL colour keeps blue in the high byte and red in the low one: 0xC78D8D is red 8D, green
    // 8D, blue C7.
    EXPECT_EQ(c->SelectButtonColor(), 0xC78D8D);
    EXPECT_EQ(c->UnSelectButtonColor(), 0xDEBCBC);
}

TEST_F(ComboBoxTest, DropDownWidthFitsTheLongestItem) {
    TQORComboBox* c = MakeCombo({"abc", "abcdefghij", "xyz"});
    c->SetAutoCalDropArrayWidth(true);
    // TextWidth measures with the font now set on the canvas, so the combo's own font has to go in
    // before the expected width is worked out.
    c->Canvas()->SetFont(c->Font());
    // The width is that of the longest item, plus room for a vertical scroll bar, plus 10 pixels.
    const int32_t expected =
        c->Canvas()->TextWidth("abcdefghij") + winapi::GetSystemMetrics(winapi::SM_CXVSCROLL) + 10;
    EXPECT_EQ(c->DroppedWidth(), expected);
    c->SetDroppedDown(true);
    ASSERT_NE(c->DropList(), nullptr);
    // The calculated width is a lower bound only: when the combo itself is wider, the list takes
    // the combo's width.
    EXPECT_EQ(c->DropList()->Width(), std::max(expected, c->Width()));
    c->SetDroppedDown(false);

    // With the hint window for cut-off items the list is never widened.
    TQORComboBox* d = MakeCombo({"abc", "abcdefghij"}, 80);
    d->SetActiveHintWhenHidden(true);
    d->SetAutoCalDropArrayWidth(true);
    EXPECT_EQ(d->DroppedWidth(), 0);
}

TEST_F(ComboBoxTest, RelatedValuesAndHintTexts) {
    TQORComboBox* c = MakeCombo({"综合所得", "分类所得"});
    vcl::TStringList codes;
    // Items and codes pair by index. One code for two items gives item 0 a partner and leaves item
    // 1 without, which the last check relies on.
    codes.Add("SB0701");
    c->SetRelateItems(&codes);
    codes.Add("changed");
    EXPECT_EQ(c->RelateItems()->Count(), 1) << "assigning copies the list";
    // Having a code is not enough: until ShowRelateItems is on, the hint is the bare item.
    EXPECT_EQ(c->HintTextOf(0), "综合所得");
    c->SetShowRelateItems(true);
    c->SetItemsHeaderWord("名称");
    c->SetRelateItemsHeaderWord("代码");
    EXPECT_EQ(c->HintTextOf(0), "名称[综合所得]    代码[SB0701]");
    EXPECT_EQ(c->HintTextOf(1), "分类所得") << "no related value: the item alone";
}

TEST_F(ComboBoxTest, HintWindowForCutOffItemsOnlyWhileDroppedDown) {
    const char* wide = "这是一个非常非常非常长的申报类型名称，比下拉框宽得多";
    TQORComboBox* c = MakeCombo({"短", wide});
    c->SetWidth(120);
    // The hint window opens with its top left corner at the cursor, so a known cursor position
    // makes the checks for 300 below possible.
    winapi::SetCursorPos(300, 300);
    c->SetItemIndex(1);
    // Painting is what brings the hint window up, so each stage of this test paints first and then
    // looks at Showing.
    c->PaintNow();
    EXPECT_FALSE(c->HintWindow()->Showing()) << "closed list";

    c->SetDroppedDown(true);
    // The row to be tested has to be the selected one in the list; row 1 holds the text that is
    // too wide for 120 pixels.
    c->DropList()->List()->SetItemIndex(1);
    c->DropList()->List()->PaintNow();
    EXPECT_FALSE(c->HintWindow()->Showing()) << "without ActiveHintWhenHidden";

    c->SetActiveHintWhenHidden(true);
    // The list was painted a moment ago under the old setting. Invalidating it makes the next
    // PaintNow draw the rows again, this time with the hint allowed.
    c->DropList()->List()->Invalidate();
    c->DropList()->List()->PaintNow();
    ASSERT_TRUE(c->HintWindow()->Showing());
    EXPECT_EQ(c->HintWindow()->HintText(), wide);
    EXPECT_EQ(WindowRect(c->HintWindow()->Handle()).left, 300);
    EXPECT_EQ(WindowRect(c->HintWindow()->Handle()).top, 300);
    c->SetDroppedDown(false);
    EXPECT_FALSE(c->HintWindow()->Showing()) << "closing the list hides it";
}

TEST_F(ComboBoxTest, ChoosingFromTheListAndKeys) {
    TQORComboBox* c = MakeCombo({"一", "二", "三"});
    TQOREdit* next = Add<TQOREdit>(20, 80);
    int selected = 0;
    c->OnSelect = [&](vcl::TObject*) { ++selected; };
    c->SetFocus();
    c->SetDroppedDown(true);
    vcl::TListBox* list = c->DropList()->List();
    // The rectangle is in the list's own coordinates, as are the mouse messages, so x 5 and r.top
    // + 3 fall inside the third row.
    const vcl::RECT r = list->ItemRect(2);
    winapi::SendMessageW(list->Handle(), winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON,
                         winapi::MakeLParam(5, r.top + 3));
    winapi::SendMessageW(list->Handle(), winapi::WM_LBUTTONUP, 0, winapi::MakeLParam(5, r.top + 3));
    EXPECT_EQ(c->ItemIndex(), 2);
    EXPECT_EQ(c->Text(), "三");
    EXPECT_EQ(selected, 1);
    EXPECT_FALSE(c->DroppedDown());

    // The wheel never changes the choice.
    winapi::SendMessageW(c->Handle(), winapi::WM_MOUSEWHEEL, static_cast<winapi::WPARAM>(120) << 16, 0);
    winapi::SendMessageW(c->Handle(), winapi::WM_MOUSEWHEEL, static_cast<winapi::WPARAM>(-120 & 0xFFFF) << 16,
                         0);
    EXPECT_EQ(c->ItemIndex(), 2);

    c->SetFocus();
    Type(c, u"\r");
    Pump();
    EXPECT_TRUE(next->Focused()) << "Enter moves on like Tab";
}

TEST_F(ComboBoxTest, ErrorBalloonOnHoverFollowsTheCombo) {
    TQORComboBox* c = MakeCombo({"一"});
    Pump();
    // Perform hands the message straight to the control, so the hover needs no real mouse
    // movement.
    c->Perform(vcl::CM_MOUSEENTER);
    EXPECT_EQ(c->Balloon(), nullptr) << "no error text, no balloon";
    c->Perform(vcl::CM_MOUSELEAVE);

    c->SetCustomedHintText(u"请选择申报类型");
    EXPECT_TRUE(c->InErrorState());
    // Setting the hint text alone puts the combo in error. The pixel is on the left side of the
    // frame, one in from the edge, and PixelOf repaints before reading it.
    EXPECT_EQ(PixelOf(c, 1, 15), ControlColors[6]);
    std::vector<std::u16string> debug;
    // The sink holds a reference to the local vector, so the former one goes back right after the
    // hover and before the ASSERT, which would leave the test at once on failure.
    auto former = winapi::SetDebugOutputSink([&](const std::u16string& s) { debug.push_back(s); });
    c->Perform(vcl::CM_MOUSEENTER);
    winapi::SetDebugOutputSink(former);
    ASSERT_NE(c->Balloon(), nullptr);
    // Comparing the whole vector checks two things: the text, and that the hover wrote exactly one
    // line.
    EXPECT_EQ(debug, std::vector<std::u16string>{u"====>TQORComboBox.WMSETFOCUS"});
    TControlMsgHint* b = c->Balloon();
    EXPECT_EQ(b->Placement, 2) << "above the combo";
    Pump();
    // This rectangle is taken before the form moves and stays the reference for the position after
    // it.
    const winapi::RECT combo = WindowRect(c->Handle());
    EXPECT_EQ(WindowRect(b->Handle()).left, combo.left - 2);
    EXPECT_EQ(WindowRect(b->Handle()).bottom, combo.top);
    // The form moves 40 to the right. The balloon stood 2 left of the combo, so it must end at the
    // old combo.left + 40 - 2, which is the 38 below. It follows while messages are pumped, hence
    // PumpUntil.
    form->SetBounds(form->Left() + 40, form->Top() + 10, form->Width(), form->Height());
    ASSERT_TRUE(PumpUntil([&] { return WindowRect(b->Handle()).left == combo.left + 38; }));

    c->Perform(vcl::CM_MOUSELEAVE);
    EXPECT_EQ(c->Balloon(), nullptr);
    Pump();
}

TEST_F(ComboBoxTest, DisabledComboIsGrey) {
    TQORComboBox* c = MakeCombo({"一"});
    c->SetEnabled(false);
    EXPECT_EQ(c->Color(), 0xF5F2F0);
    c->SetEnabled(true);
    EXPECT_EQ(c->Color(), vcl::clWindow);
}

} // namespace

namespace {

// The edits, the combo box, the search box and the date edit side by side, normal, hot,
// in error and disabled, for a person to look at.
TEST_F(ComboBoxTest, ScreenshotOfTheControls) {
    auto* amount = Add<TQOREdit>(20, 20);
    amount->SetInputStyle(TInputStyle::IsCurrency);
    amount->SetDecimalLength(2);
    amount->SetValue(1234.5);
    auto* wrong = Add<TQOREdit>(160, 20);
    wrong->SetText("张三");
    wrong->SetCustomedHintText(u"纳税人名称不一致");
    auto* off = Add<TQOREdit>(300, 20);
    off->SetText("已停用");
    off->SetEnabled(false);
    TQORComboBox* c = MakeCombo({"综合所得预扣预缴表", "分类所得代扣代缴表"}, 70);
    c->SetWidth(200);
    c->SetItemIndex(0);
    TQORComboBox* e = MakeCombo({"非居民代扣代缴表"}, 70);
    // MakeCombo places it at left 20 like the first one. That combo covers 20 to 220, so 240
    // leaves a gap of 20 on the same row.
    e->SetLeft(240);
    e->SetWidth(200);
    e->SetItemIndex(0);
    e->SetCustomedHintText(u"请选择");
    Pump();
    // The cast leaves out controls without a window of their own, which have no PaintNow to call
    // here. The others are painted so that the picture shows their final state.
    for (vcl::TControl* ctl : form->Controls())
        if (auto* w = dynamic_cast<vcl::TWinControl*>(ctl)) w->PaintNow();
    // No pixel is compared in this test; what is checked is in SaveShot, that there is an image
    // and that it could be written.
    SaveShot(form->Widget()->grab().toImage(), "controls");
}

} // namespace
