// The formatted edit: input styles (typing, pasting, focus in and out), Enter as Tab, the
// error frame and balloon; the Unicode edit's wide text.
#include "ControlsFixture.h"
#include "ControlsW.h"
#include "QORPublic.h"
#include "QORUnicodeEdit.h"

using rtl::WideString;

namespace {

// Sends characters to an edit, moves the focus to a second edit and back, and compares text, value
// and frame pixels. A styled edit has two texts: a plain one while it has the focus and a
// decorated one, rounded to its decimals, once it loses it. That is why most tests create a second
// edit whose one task is to take the focus. The table drives the first test; the Unicode edit is
// tested at the end through its window and its wide text.
struct StyleCase {
    const char* name;
    TInputStyle style;
    int32_t decimals;
    const char* clipboard; // pasted (Ctrl+V) after typing when not null
    std::u16string typed;
    // Read while the edit still has the focus, so it shows which characters the style let through.
    const char* focusedText;
    // Read after the focus has gone, when the text has been rounded and given its sign.
    const char* leftText;
    // Also read after leaving, so it is the rounded number: 1.2.3 typed with one decimal becomes
    // 1.23, then 1.2%, and the value is 1.2.
    double value;
};

// Typing is filtered character by character, but a paste is taken or refused as a whole: typed
// -4a2 leaves 42, while a pasted 12a leaves nothing. A paste is judged together with the text
// already there, so 5.5 is refused after 1. because of the second dot.
const StyleCase kStyleCases[] = {
    {"percent", TInputStyle::ISPercent, 2, nullptr, u"12.5", "12.5", "12.50%", 12.5},
    {"percent second dot", TInputStyle::ISPercent, 1, nullptr, u"1.2.3", "1.23", "1.2%", 1.2},
    {"currency", TInputStyle::IsCurrency, 2, nullptr, u"88", "88", "￥88.00", 88},
    {"number drops minus and letters", TInputStyle::ISNumber, 0, nullptr, u"-4a2", "42", "42", 42},
    {"number keeps value decimals", TInputStyle::ISNumber, 0, nullptr, u"12.34", "12.34", "12", 12},
    {"float minus first", TInputStyle::IsFloat, 2, nullptr, u"-5", "-5", "-5.00", -5},
    {"float minus only first", TInputStyle::IsFloat, 2, nullptr, u"5-", "5", "5.00", 5},
    {"float second minus", TInputStyle::IsFloat, 1, nullptr, u"--3", "-3", "-3.0", -3},
    {"empty becomes zero", TInputStyle::IsCurrency, 2, nullptr, u"", "", "￥0.00", 0},
    {"float paste refused: letter", TInputStyle::IsFloat, 2, "12a", u"", "", "0.00", 0},
    {"float paste of a number", TInputStyle::IsFloat, 2, "-3.25", u"", "-3.25", "-3.25", -3.25},
    {"float paste of a late minus", TInputStyle::IsFloat, 2, "3-2", u"", "", "0.00", 0},
    {"number paste of a minus", TInputStyle::ISNumber, 0, "-7", u"", "", "0", 0},
    {"percent paste of two dots", TInputStyle::ISPercent, 2, "1.2.3", u"", "", "0.00%", 0},
    {"currency paste after a dot", TInputStyle::IsCurrency, 2, "5.5", u"1.", "1.", "￥1.00", 1},
    {"currency paste digits", TInputStyle::IsCurrency, 2, "250", u"", "250", "￥250.00", 250},
};

class EditTest : public ControlsTest {
protected:
    TQOREdit* MakeEdit(int y = 20) { return Add<TQOREdit>(20, y); }
};

TEST_F(EditTest, InputStylesTypingPastingAndFocus) {
    TQOREdit* other = MakeEdit(80);
    for (const StyleCase& c : kStyleCases) {
        SCOPED_TRACE(c.name);
        TQOREdit* e = MakeEdit();
        e->SetDecimalLength(c.decimals);
        e->SetInputStyle(c.style);
        e->SetFocus();
        // The new edit is emptied first, because the cases compare the whole text and one of them
        // types nothing at all.
        e->SelectAll();
        e->ClearSelection();
        Type(e, c.typed);
        if (c.clipboard) {
            vcl::Clipboard()->SetAsText(c.clipboard);
            // Character 0x16 is what Ctrl+V sends as WM_CHAR.
            Type(e, u"\x16");
            EXPECT_EQ(vcl::Clipboard()->AsText(), c.clipboard) << "a refused paste leaves the clipboard";
        }
        EXPECT_EQ(e->Text(), c.focusedText);
        // Losing the focus is what rounds and decorates the text, so the next two checks depend on
        // this line.
        other->SetFocus();
        EXPECT_EQ(e->Text(), c.leftText);
        EXPECT_DOUBLE_EQ(e->Value(), c.value);
        e->Free();
    }
}

TEST_F(EditTest, ValueIsShownDecoratedAndPlainWhileFocused) {
    struct Case {
        TInputStyle style;
        const char* shown;
        const char* focused;
    } cases[] = {{TInputStyle::IsCurrency, "￥1234.50", "1234.50"},
                 {TInputStyle::ISPercent, "1234.50%", "1234.50"},
                 {TInputStyle::ISNumber, "1234.50", "1234.50"},
                 {TInputStyle::IsFloat, "1234.50", "1234.50"}};
    TQOREdit* other = MakeEdit(80);
    for (const Case& c : cases) {
        TQOREdit* e = MakeEdit();
        e->SetInputStyle(c.style);
        e->SetDecimalLength(2);
        e->SetValue(1234.5);
        EXPECT_EQ(e->Text(), c.shown);
        e->SetFocus();
        // The focus takes away the currency or percent sign but keeps the two decimals.
        EXPECT_EQ(e->Text(), c.focused);
        other->SetFocus();
        EXPECT_EQ(e->Text(), c.shown);
        e->Free();
    }
}

TEST_F(EditTest, TextStyleFiltersNothingAndIgnoresValue) {
    TQOREdit* e = MakeEdit();
    e->SetFocus();
    Type(e, u"a-1.2.3");
    EXPECT_EQ(e->Text(), "a-1.2.3");
    // The edit has no input style set, so a value given by the program is dropped and the typed
    // text stays.
    e->SetValue(5);
    EXPECT_EQ(e->Value(), 0);
    EXPECT_EQ(e->Text(), "a-1.2.3");
}

TEST_F(EditTest, OnChangeIsQuietWhileLeaving) {
    TQOREdit* other = MakeEdit(80);
    TQOREdit* e = MakeEdit();
    e->SetInputStyle(TInputStyle::IsCurrency);
    e->SetDecimalLength(2);
    int changes = 0;
    e->OnChange = [&](vcl::TObject*) { ++changes; };
    e->SetFocus();
    // The count is taken after the focus has come in, so a change made by that step is not counted
    // against the typing.
    const int before = changes;
    Type(e, u"7");
    EXPECT_EQ(changes, before + 1);
    other->SetFocus();
    // Leaving rewrites 7 as ￥7.00, yet the handler must not see this as a change by the user.
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(e->Text(), "￥7.00");
}

TEST_F(EditTest, EnterMovesTheFocusLikeTabAndInsertsNothing) {
    TQOREdit* first = MakeEdit(20);
    TQOREdit* second = MakeEdit(80);
    first->SetFocus();
    Type(first, u"ab\r");
    Pump();
    EXPECT_EQ(first->Text(), "ab");
    EXPECT_TRUE(second->Focused());

    // Moving on Enter is the default, as the first half shows; switched off, Enter leaves the
    // focus where it is.
    first->SetTabOnEnter(false);
    first->SetFocus();
    Type(first, u"\r");
    Pump();
    EXPECT_TRUE(first->Focused());
}

TEST_F(EditTest, ErrorStateFrameAndBalloonWhileFocused) {
    TQOREdit* other = MakeEdit(80);
    TQOREdit* e = MakeEdit();
    Pump();
    // Column 1 is the inner line of the frame and column 0 the outer one. An error colours both,
    // with entry 6 inside and entry 7 outside.
    EXPECT_EQ(PixelOf(e, 1, 15), ControlColors[0]);
    e->SetCustomedHintText(u"金额不能为空");
    EXPECT_TRUE(e->InErrorState());
    EXPECT_EQ(PixelOf(e, 1, 15), ControlColors[6]);
    EXPECT_EQ(PixelOf(e, 0, 15), ControlColors[7]);
    e->SetFocus();
    // The balloon exists just while an edit in error has the focus: it is created on entering and
    // must be null again after leaving.
    ASSERT_NE(e->Balloon(), nullptr);
    EXPECT_EQ(e->Balloon()->HintText(), u"金额不能为空");
    EXPECT_EQ(e->Balloon()->ControlRect, WindowRect(e->Handle()));
    other->SetFocus();
    EXPECT_EQ(e->Balloon(), nullptr) << "released when the focus goes";
    Pump();

    // An empty hint text is what ends the error state.
    e->SetCustomedHintText(u"");
    EXPECT_FALSE(e->InErrorState());
    EXPECT_EQ(PixelOf(e, 1, 15), ControlColors[0]);
    e->SetFocus();
    EXPECT_EQ(e->Balloon(), nullptr);
    EXPECT_EQ(PixelOf(e, 1, 15), ControlColors[2]) << "a focused edit is hot";
}

TEST_F(EditTest, HintTextChangesIgnoringCaseAreNoChange) {
    TQOREdit* e = MakeEdit();
    e->SetCustomedHintText(u"Wrong");
    EXPECT_TRUE(e->HintChanged());
    TQOREdit* f = MakeEdit(80);
    // Empty over empty is no change either, so the flag stays off.
    f->SetCustomedHintText(u"");
    EXPECT_FALSE(f->HintChanged());
    e->SetCustomedHintText(u"WRONG");
    // The first spelling is kept: a hint that differs only in case is not stored at all.
    EXPECT_EQ(e->CustomedHintText(), u"Wrong");
}

TEST_F(EditTest, ReadOnlyAndDisabledTurnTheFaceGrey) {
    TQOREdit* e = MakeEdit();
    e->SetReadOnly(true);
    EXPECT_EQ(e->Color(), 0xF5F2F0);
    // Each switch is turned back before the next is tried, so the grey always comes from one cause
    // alone.
    e->SetReadOnly(false);
    EXPECT_EQ(e->Color(), 0xFFFFFF);
    e->SetEnabled(false);
    EXPECT_EQ(e->Color(), 0xF5F2F0);
    e->SetEnabled(true);
    EXPECT_EQ(e->Color(), vcl::clWindow);
}

TEST_F(EditTest, PlaceholderTextIsGrey) {
    TQOREdit* e = MakeEdit();
    e->SetInputHintText(u"请输入");
    // A text equal to the hint text is drawn as the placeholder; there is no separate flag to set.
    e->SetText("请输入");
    Pump();
    // The darkest text pixel: the placeholder grey, typed text dark grey.
    auto darkest = [&] {
        e->Invalidate();
        e->PaintNow();
        // Starts at the brightest value and keeps the lowest green found inside the text area, so
        // a blank area gives the background's value.
        int least = 255;
        for (int x = 8; x < 80; ++x)
            for (int y = 4; y < 28; ++y)
                least = std::min(least, qGreen(e->Surface()->pixel(x, y)));
        return least;
    };
    // The two bounds work together: nothing may be darker than 0xC0, and something must be darker
    // than 0xF0, or no text was drawn at all.
    EXPECT_GE(darkest(), 0xC0);
    EXPECT_LT(darkest(), 0xF0);
    e->SetText("张三");
    EXPECT_LT(darkest(), 0x70);
}

TEST_F(EditTest, AUnicodeWindowIsTakenOverByItsControlOnItsFirstMessage) {
    auto* e = Add<TQORUnicodeEdit>(20, 20);
    auto* plain = Add<vcl::TEdit>(20, 80);
    // The handle is created here, before any text or focus, so the identifier seen below was set
    // during creation.
    e->HandleNeeded();
    plain->HandleNeeded();
    EXPECT_EQ(winapi::GetWindowLongPtrW(e->Handle(), winapi::GWL_ID), e->Handle())
        << "a child without an identifier gets its handle";
    EXPECT_EQ(winapi::GetWindowLongPtrW(plain->Handle(), winapi::GWL_ID), 0) << "only the Unicode windows";
    // The control's own procedure runs the window now.
    winapi::SendMessageW(e->Handle(), winapi::WM_CHAR, u'甲', 1);
    EXPECT_EQ(e->Text(), u"甲");
    // Outside a creation the procedure is the default one.
    EXPECT_EQ(InitialWindowProc(e->Handle(), winapi::WM_GETDLGCODE, 0, 0),
              winapi::DefWindowProcW(e->Handle(), winapi::WM_GETDLGCODE, 0, 0));
}

TEST_F(EditTest, UnicodeEditKeepsWideTextAndSelection) {
    auto* e = Add<TQORUnicodeEdit>(20, 20);
    const int before = UnicodeClassRegistrations();
    e->HandleNeeded();
    auto* f = Add<TQORUnicodeEdit>(20, 80);
    f->HandleNeeded();
    // The bound is not exact: an earlier test in the same process may have registered the class
    // already, and then the count does not rise at all.
    EXPECT_LE(UnicodeClassRegistrations(), before + 1) << "one class for every Unicode edit";
    EXPECT_EQ(winapi::GetWindowClassName(e->Handle()), u"EDIT.W");
    e->SetText(WideString(u"纳税人𠀋名称"));
    EXPECT_EQ(e->Text(), u"纳税人𠀋名称");
    // The three characters before it take positions 0 to 2 and the pair takes 3 and 4, so a length
    // of 2 selects one whole character.
    e->SetSelStart(3);
    e->SetSelLength(2);
    EXPECT_EQ(e->SelText(), u"𠀋") << "a character outside the basic plane is two wide characters";
    e->SetPasswordCharW(u'密');
    // The given character is not adopted: the edit reports an asterisk instead.
    EXPECT_EQ(e->PasswordChar(), u'*');
}

} // namespace
