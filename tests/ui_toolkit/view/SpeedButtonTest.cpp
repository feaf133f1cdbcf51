// The speed button and its painters: the exact frame, corner and chevron pixels, the face
// presets by kind and state, the property rules, mouse, keyboard, groups and accelerators.
// Screenshots of each look go to $QOR_TEST_OUTPUT for a person to look at.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "QORButtons.h"
#include "QORPublic.h"
#include "QORSpeedButton.h"
#include "TestOutput.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "winapi/Desktop.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

using namespace vcl;

namespace {

// Converts a TColor for comparison with a QImage pixel. A TColor keeps blue in its high byte and
// red in its low byte, so 0xF48542 is red 0x42, green 0x85, blue 0xF4.
QColor Q(TColor c) {
    return ToQColor(c);
}

// A white 24-bit bitmap to run a painter on.
struct Board {
    // Nothing here fills the bitmap: SetSize has to leave it white. The disabled frame and chevron
    // tests rely on that when they expect clWhite at pixels the painter did not touch.
    Board(int w, int h) {
        bmp.SetPixelFormat(TPixelFormat::pf24bit);
        bmp.SetSize(w, h);
    }
    TColor At(int x, int y) { return bmp.Canvas()->Pixel(x, y); }
    TBitmap bmp;
};

// The table is two groups of four colours, and the streamed index names the entry that differs.
// Entries 1 and 3 come back in the hover test below as the outer ring of the cancel button, at
// rest and hot.
TEST(PainterTest, ControlColorsAndTheDefaultControlFont) {
    const TColor expected[8] = {0xE8E4E3, 0xF9F8F8, 0xF48542, 0xFBD3BB,
                                0xE8E4E3, 0xF9F8F8, 0x4155FC, 0x9CA6FE};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ControlColors[i], expected[i]) << i;
    TFont f;
    SetDefaultControlFont(&f);
    EXPECT_EQ(f.Name(), "微软雅黑");
    // A negative height is the VCL way to give the character height in pixels rather than the cell
    // height.
    EXPECT_EQ(f.Height(), -14);
    EXPECT_EQ(f.Color(), 0x333333);
    EXPECT_EQ(f.Charset(), 134);
}

TEST(PainterTest, RoundFrameRingsAndSoftenedCorners) {
    const TColor in = 0x0000AA, out = 0x00AA00, bg = 0x808080;
    Board b(12, 10);
    // The grey ground tells pixels the painter left alone from the white ones it writes itself
    // outside the rounded corners. On a white board the two would look the same.
    b.bmp.Canvas()->Brush()->SetColor(bg);
    b.bmp.Canvas()->FillRect(RECT{0, 0, 12, 10});
    // The right and bottom edges of a RECT are exclusive, so the frame covers x 0 to 10 and y 0 to
    // 8. Row 9 of the table and column 11, checked at the end of each row, must keep the grey.
    DrawRoundFrame(b.bmp.Canvas(), RECT{0, 0, 11, 9}, in, out);
    // Legend: W white, o outer, i inner, . untouched.
    const char* rows[10] = {
        "WWWoooooWWW", // 0
        "WWoiiiiioWW", // 1
        "Woio...oioW", // 2: the innermost corner pixels at x 2 and 8, their neighbours outer
        "oio.....oio", // 3
        "oi.......io", // 4
        "oio.....oio", // 5
        "Woio...oioW", // 6
        "WWoiiiiioWW", // 7
        "WWWoooooWWW", // 8
        "...........", // 9
    };
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 11; ++x) {
            char c = rows[y][x];
            // The chain ends in bg, so a dot in the table means the pixel must still have the
            // background colour. The interior is checked this way too: the painter draws rings and
            // no fill.
            TColor want = c == 'W' ? clWhite : c == 'o' ? out : c == 'i' ? in : bg;
            EXPECT_EQ(b.At(x, y), want) << "x " << x << " y " << y;
        }
        EXPECT_EQ(b.At(11, y), bg);
    }
}

TEST(PainterTest, DisabledButtonFrameIsTheFixedCornerPattern) {
    Board b(60, 32);
    // Both colour arguments are 0, which is black, yet the pixels below are a fixed set of light
    // greys. With enabled false the corners therefore do not depend on the colours passed in.
    DrawButtonFrame(b.bmp.Canvas(), 60, 32, false, 0, 0);
    // The samples on the right stop at x 58 and those at the bottom at y 30, although the size
    // passed is 60 by 32. The last column and row lie outside the frame, as they do in the face
    // test further down.
    struct Px {
        int x, y;
        TColor c;
    } cases[] = {
        {0, 0, 0xFFFFFF},  {1, 0, 0xFBF9F9},  {2, 0, 0xEBE8E7},   {1, 1, 0xE9E6E4},   {2, 2, 0xF5F2F0},
        {56, 0, 0xEBE7E6}, {58, 0, 0xFFFFFF}, {58, 2, 0xE9E6E4},  {57, 1, 0xEBE6E4},  {0, 28, 0xEAE6E5},
        {0, 30, 0xFFFFFF}, {2, 30, 0xE8E5E4}, {56, 28, 0xF5F2F0}, {58, 30, 0xFFFFFF}, {57, 29, 0xECE8E6},
    };
    for (auto& p : cases)
        EXPECT_EQ(b.At(p.x, p.y), p.c) << p.x << "," << p.y;
    EXPECT_EQ(b.At(30, 0), clWhite); // no rings
}

// The point passed in is the tip. Each arm runs four pixels away from it diagonally, so the
// chevron has 1 + 2 * 4 = 9 pixels. Pointing up from y 3 the arms end at y 7, pointing down from y
// 8 they end at y 4, both at x 6 and 14.
TEST(PainterTest, DropArrowIsAnOpenChevronWithItsPointGiven) {
    for (bool up : {true, false}) {
        Board b(20, 12);
        DrawDropArrow(b.bmp.Canvas(), POINT{10, up ? 3 : 8}, up, clBlack);
        // The count runs over the whole board, so a stray black pixel anywhere fails the test, not
        // just a missing one.
        int count = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                if (b.At(x, y) == clBlack) ++count;
        EXPECT_EQ(count, 9);
        int tip = up ? 3 : 8, arm = up ? 7 : 4;
        EXPECT_EQ(b.At(10, tip), clBlack);
        EXPECT_EQ(b.At(6, arm), clBlack);
        EXPECT_EQ(b.At(14, arm), clBlack);
        EXPECT_EQ(b.At(10, arm), clWhite); // open, not filled
    }
}

// Each row gives fill, border, outer ring and text. The normal kind while hot and the OK kind at
// rest expect the same blue set. The last row is both hot and disabled and expects greys, so the
// disabled state wins over hover and kind, and its clNone means there is no outer ring.
TEST(PainterTest, FaceColoursByKindAndState) {
    struct Case {
        TModalButtonKind kind;
        bool hot, enabled;
        TButtonFaceColors want;
    } cases[] = {
        {TModalButtonKind::mbkCancel, false, true, {0xFFFFFF, 0xF48542, 0xF9F8F8, 0xF48542}},
        {TModalButtonKind::mbkCancel, true, true, {0xFFF4EA, 0xF48542, 0xFBD3BB, 0xF48542}},
        {TModalButtonKind::mbkClose, false, true, {0xFFFFFF, 0xD9D9D9, 0xF9F8F8, 0x333333}},
        {TModalButtonKind::mbkClose, true, true, {0xF9F6F4, 0xD8D3D1, 0xFBD3BB, 0x333333}},
        {TModalButtonKind::mbkNext, false, true, {0xFFFFFF, 0x086BFF, 0xF9F8F8, 0x086BFF}},
        {TModalButtonKind::mbkNext, true, true, {0xE6F0FF, 0x086BFF, 0xFBD3BB, 0x086BFF}},
        {TModalButtonKind::mbkNormal, true, true, {0xDB7435, 0xDB7435, 0xF48542, 0xFFFFFF}},
        {TModalButtonKind::mbkOK, false, true, {0xDB7435, 0xDB7435, 0xF48542, 0xFFFFFF}},
        {TModalButtonKind::mbkNext, true, false, {0xF5F2F0, 0xE8E4E3, clNone, 0x999999}},
    };
    for (auto& c : cases) {
        TButtonFaceColors got = ButtonFaceColors(c.kind, c.hot, c.enabled);
        EXPECT_EQ(got.Fill, c.want.Fill);
        EXPECT_EQ(got.Border, c.want.Border);
        EXPECT_EQ(got.Outer, c.want.Outer);
        EXPECT_EQ(got.Text, c.want.Text);
    }
}

// Shared setup for the button tests. The form owns the buttons that Add creates, so freeing it in
// TearDown frees them too, and a test must not free a button while the form still lists it as a
// component.
class SpeedButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = NewForm<TForm>(Application);
        // Without a border the client area starts at the corner of the form. The popup test
        // depends on this when it works out a screen position from the form's and the button's
        // coordinates.
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 400, 200);
        form->SetColor(clWhite);
    }
    void TearDown() override {
        form->Free();
        // Dispatches what the destruction left in the queue, so that the next test does not start
        // with messages from this one.
        Application->ProcessMessages();
    }
    // Sets position and caption but not the size, so a button keeps its creation size of 60 by 32
    // unless the test changes it. The pixel coordinates in the tests count on that size.
    TQORSpeedButton* Add(int x, int y, const std::string& caption = "") {
        auto* b = new TQORSpeedButton(form);
        b->SetParent(form);
        b->SetLeft(x);
        b->SetTop(y);
        b->SetCaption(caption);
        return b;
    }
    // Pending messages are handled first so that the picture shows the state after the latest
    // change. The image is in the control's own coordinates: pixel 0, 0 is the button's corner
    // wherever it sits on the form.
    QImage Shot(TWinControl* c) {
        Application->ProcessMessages();
        return c->Widget()->grab().toImage();
    }
    void Save(const QImage& img, const std::string& name) { testoutput::SavePicture(img, name); }
    // A full click at 3, 3 inside the button. SendMessageW returns after the window has handled
    // the message, so OnClick has already run when this returns and the caller can check the
    // result at once.
    void Press(TQORSpeedButton* b) {
        winapi::SendMessageW(b->Handle(), winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON,
                             winapi::MakeLParam(3, 3));
        winapi::SendMessageW(b->Handle(), winapi::WM_LBUTTONUP, 0, winapi::MakeLParam(3, 3));
    }
    TForm* form = nullptr;
};

TEST_F(SpeedButtonTest, CreationValues) {
    TQORSpeedButton* b = Add(0, 0);
    EXPECT_EQ(b->Width(), 60);
    EXPECT_EQ(b->Height(), 32);
    EXPECT_TRUE(b->TabStop());
    EXPECT_EQ(b->Color(), 0xF48542);
    EXPECT_EQ(b->ColorWhenDown(), 0xDB7435);
    EXPECT_EQ(b->DisableFontColor(), 0x878787);
    EXPECT_EQ(b->BorderFocusColor(), 0xEEC477);
    EXPECT_EQ(b->HotTrackColor(), 0xF48542);
    EXPECT_EQ(b->ShadowColor(), 0xBC8263);
    EXPECT_EQ(b->LightColor(), 0xFFFFFF);
    EXPECT_EQ(b->Style(), TQORSpeedButtonStyle::bsModern);
    EXPECT_EQ(b->ButtonKind(), TModalButtonKind::mbkNormal);
    // -1 stands for no skin, both in the current index and in the one remembered through a
    // disabled phase.
    EXPECT_EQ(b->SkinIndex(), -1);
    EXPECT_EQ(b->SavedSkinIndex(), -1);
    EXPECT_EQ(b->Alignment(), TAlignment::taCenter);
    EXPECT_EQ(b->Font()->Height(), -14);
    EXPECT_TRUE(b->HasBorder());
    // A control without csOpaque does not claim to fill its whole rectangle, which suits a face
    // with rounded corners.
    EXPECT_EQ(b->ControlStyle() & csOpaque, 0u);
    EXPECT_NE(b->ControlStyle() & csSetCaption, 0u);
}

TEST_F(SpeedButtonTest, TheBlueFaceFrameAndCornerPixels) {
    TQORSpeedButton* b = Add(10, 10);
    form->Show();
    QImage img = Shot(b);
    // In this preset the border has the same colour as the fill, so just the outer ring stands
    // out: x 0 is ring and x 1 is already face. The ring closes at x 58 and y 30, and column 59
    // and row 31 beyond it still carry the face colour.
    const TColor face = 0xDB7435, ring = 0xF48542;
    struct Px {
        int x, y;
        TColor c;
    } cases[] = {
        {0, 0, clWhite}, {3, 0, ring},     {1, 1, clWhite}, {2, 2, face},   {1, 2, ring},   {2, 1, ring},
        {3, 2, ring},    {3, 1, face},     {0, 15, ring},   {1, 15, face},  {30, 15, face}, {58, 15, ring},
        {57, 15, face},  {59, 15, face},   {30, 30, ring},  {30, 29, face}, {30, 31, face}, {56, 2, face},
        {57, 2, ring},   {58, 0, clWhite}, {2, 28, face},   {2, 29, ring},  {56, 28, face}, {58, 30, clWhite},
    };
    for (auto& p : cases)
        EXPECT_EQ(QColor(img.pixel(p.x, p.y)), Q(p.c)) << p.x << "," << p.y;
}

TEST_F(SpeedButtonTest, OnlyTheWhitePresetsChangeOnHover) {
    TQORSpeedButton* normal = Add(10, 10, "确定");
    TQORSpeedButton* cancel = Add(80, 10, "取消");
    cancel->SetButtonKind(TModalButtonKind::mbkCancel);
    form->Show();
    // Both pictures must be taken before the enter messages, as they are the reference for the
    // comparisons below.
    QImage normalBefore = Shot(normal), cancelBefore = Shot(cancel);
    int enters = 0, exits = 0;
    normal->OnMouseEnter = [&](TObject*) { ++enters; };
    normal->OnMouseExit = [&](TObject*) { ++exits; };
    // Perform hands the message straight to the control, so the test does not depend on where the
    // real mouse pointer is.
    normal->Perform(CM_MOUSEENTER);
    cancel->Perform(CM_MOUSEENTER);
    EXPECT_TRUE(normal->Hot());
    EXPECT_EQ(enters, 1);
    // The normal kind does become hot and fires its event, but its colours are the same in both
    // states, so the whole picture has to stay equal, caption included.
    EXPECT_EQ(Shot(normal), normalBefore);
    QImage cancelHot = Shot(cancel);
    EXPECT_NE(cancelHot, cancelBefore);
    // The point 30, 5 lies in the fill above the caption, and 30, 0 lies on the outer ring.
    // Together they show that hover changes both colours of the cancel preset.
    EXPECT_EQ(QColor(cancelHot.pixel(30, 5)), Q(0xFFF4EA));
    EXPECT_EQ(QColor(cancelHot.pixel(30, 0)), Q(ControlColors[3]));
    EXPECT_EQ(QColor(cancelBefore.pixel(30, 0)), Q(ControlColors[1]));
    normal->Perform(CM_MOUSELEAVE);
    EXPECT_FALSE(normal->Hot());
    EXPECT_EQ(exits, 1);
}

TEST_F(SpeedButtonTest, AColourStyleChangesTheStoredColoursButNotTheFace) {
    TQORSpeedButton* b = Add(10, 10, "查询");
    form->Show();
    QImage before = Shot(b);
    b->SetStyle(TQORSpeedButtonStyle::bsEncarta);
    // The colour style acts as a command and not as a lasting value: it writes the stored colours,
    // puts the style back from bsEncarta to bsModern, and then reads as lcsCustom.
    b->SetColorStyle(TModalColorStyle::lcsBlue);
    EXPECT_EQ(b->Color(), 0xFF8000);
    EXPECT_EQ(b->LightColor(), 0xFFFF00);
    EXPECT_EQ(b->ShadowColor(), 0xFF0000);
    EXPECT_EQ(b->ColorWhenDown(), clNone);
    EXPECT_EQ(b->Style(), TQORSpeedButtonStyle::bsModern);
    EXPECT_EQ(b->ColorStyle(), TModalColorStyle::lcsCustom);
    // The modern face takes its colours from the button kind and not from Color, LightColor or
    // ShadowColor, so the picture must match the earlier one exactly.
    EXPECT_EQ(Shot(b), before);
    // This one also changes how the button is drawn: it turns Flat on and leaves the modern style
    // for bsNormal.
    b->SetColorStyle(TModalColorStyle::lcsUltraFlat1);
    EXPECT_EQ(b->Color(), clBtnFace);
    EXPECT_TRUE(b->Flat());
    EXPECT_EQ(b->Style(), TQORSpeedButtonStyle::bsNormal);
}

TEST_F(SpeedButtonTest, SkinsSetTheirRowAndAColourOfTheButtonsOwnDropsThem) {
    TQORSpeedButton* b = Add(10, 10);
    // One assignment sets a whole row of properties: colours, style and border. Skin 14 below
    // gives the border back that skin 3 removed, so a change of skin must not leave values of the
    // previous one behind.
    b->SetSkinIndex(3);
    EXPECT_EQ(b->Color(), 0x475BD2);
    EXPECT_EQ(b->HotTrackColor(), 0x5166EA);
    EXPECT_EQ(b->ColorWhenDown(), 0x3C4EB3);
    EXPECT_EQ(b->Style(), TQORSpeedButtonStyle::bsNormal);
    EXPECT_FALSE(b->HasBorder());
    b->SetSkinIndex(14);
    EXPECT_EQ(b->Font()->Color(), 0x447AA9);
    EXPECT_EQ(b->LightColor(), 0x8AE0FE);
    EXPECT_EQ(b->ShadowColor(), 0x8AE0FE);
    EXPECT_TRUE(b->HasBorder());
    // Disabled, a skin of the second half shows skin 16 and comes back when enabled.
    b->SetEnabled(false);
    EXPECT_EQ(b->SkinIndex(), 16);
    EXPECT_EQ(b->SavedSkinIndex(), 14);
    EXPECT_EQ(b->Color(), 0xF8F8F8);
    b->SetEnabled(true);
    EXPECT_EQ(b->SkinIndex(), 14);
    // A skin of the first half has its own disabled look: 2 turns into 6, where 14 turned into 16.
    b->SetSkinIndex(2);
    b->SetEnabled(false);
    EXPECT_EQ(b->SkinIndex(), 6);
    b->SetEnabled(true);
    // Setting a colour by hand ends the skin, since the button no longer matches its row.
    b->SetShadowColor(0x123456);
    EXPECT_EQ(b->SkinIndex(), -1);
    // A dropped skin stays dropped through a later disabled phase, and so does one dropped
    // while disabled; the button keeps its own colour.
    for (bool dropWhileDisabled : {false, true}) {
        // Both passes start from an enabled button with a skin, because the pass before ends with
        // SetEnabled(true).
        b->SetSkinIndex(3);
        b->SetEnabled(false);
        // SetEnabled receives the loop value itself. In the true pass the button is enabled again
        // when the colour is set below, in the false pass it is still disabled.
        b->SetEnabled(dropWhileDisabled);
        b->SetHotTrackColor(0x00FF00);
        // One more disabled phase: if the saved index had kept 3, enabling the button would bring
        // the skin back and overwrite the green hot colour.
        b->SetEnabled(false);
        b->SetEnabled(true);
        EXPECT_EQ(b->SkinIndex(), -1) << dropWhileDisabled;
        EXPECT_EQ(b->SavedSkinIndex(), -1) << dropWhileDisabled;
        EXPECT_EQ(b->HotTrackColor(), 0x00FF00) << dropWhileDisabled;
    }
}

TEST_F(SpeedButtonTest, ButtonSizePresetsAndAResizeBackToCustom) {
    TQORSpeedButton* b = Add(10, 10);
    form->Show();
    b->SetButtonSize(TQORSpeedButtonSize::bsMedium);
    EXPECT_EQ(b->Width(), 88);
    EXPECT_EQ(b->ButtonSize(), TQORSpeedButtonSize::bsMedium);
    // Setting the width it already has is no resize, so the preset stays. Going to 90 no longer
    // fits the 88 of bsMedium and turns the size into bsCustom.
    b->SetWidth(88);
    EXPECT_EQ(b->ButtonSize(), TQORSpeedButtonSize::bsMedium);
    b->SetWidth(90);
    EXPECT_EQ(b->ButtonSize(), TQORSpeedButtonSize::bsCustom);
    b->SetButtonSize(TQORSpeedButtonSize::bsLarge);
    EXPECT_EQ(b->Width(), 144);
    // Choosing bsCustom gives no width of its own: the 144 of bsLarge stays.
    b->SetButtonSize(TQORSpeedButtonSize::bsCustom);
    EXPECT_EQ(b->Width(), 144);
}

TEST_F(SpeedButtonTest, AClickIsOnePressAndReleaseAndLeavesTheButtonUp) {
    TQORSpeedButton* b = Add(10, 10);
    form->Show();
    int clicks = 0;
    bool downAtClick = false;
    b->OnClick = [&](TObject*) {
        ++clicks;
        // Down is read inside the handler, because it is true there and false again once the
        // release has been handled. OnClick therefore runs before the button goes up.
        downAtClick = b->Down();
    };
    winapi::SendMessageW(b->Handle(), winapi::WM_LBUTTONDOWN, winapi::MK_LBUTTON, winapi::MakeLParam(3, 3));
    EXPECT_TRUE(b->Down());
    QImage pressed = Shot(b);
    winapi::SendMessageW(b->Handle(), winapi::WM_LBUTTONUP, 0, winapi::MakeLParam(3, 3));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(downAtClick);
    EXPECT_FALSE(b->Down());
    EXPECT_TRUE(b->Focused());
}

TEST_F(SpeedButtonTest, SpaceAndEnterClickOnceOnKeyDownAndAHeldKeyDoesNotRepeat) {
    TQORSpeedButton* b = Add(10, 10);
    form->Show();
    b->SetFocus();
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    for (WPARAM key : {winapi::VK_SPACE, winapi::VK_RETURN}) {
        clicks = 0;
        // The click comes with the key down and not with the release. The 1 in lParam is the
        // repeat count, and the bit for a key that was already down is clear, which marks a fresh
        // press.
        winapi::SendMessageW(b->Handle(), winapi::WM_KEYDOWN, key, 1);
        EXPECT_EQ(clicks, 1);
        EXPECT_TRUE(b->Down());
        // The system repeats a held key with the "already down" bit set.
        winapi::SendMessageW(b->Handle(), winapi::WM_KEYDOWN, key, 1 | winapi::KF_REPEAT_BIT);
        winapi::SendMessageW(b->Handle(), winapi::WM_KEYDOWN, key, 1 | winapi::KF_REPEAT_BIT);
        EXPECT_EQ(clicks, 1);
        // The release raises the button but must not click a second time.
        winapi::SendMessageW(b->Handle(), winapi::WM_KEYUP, key, 1 | winapi::KF_REPEAT_BIT);
        EXPECT_EQ(clicks, 1);
        EXPECT_FALSE(b->Down());
    }
}

TEST_F(SpeedButtonTest, TheFocusGivesTheHotLook) {
    TQORSpeedButton* a = Add(10, 10);
    TQORSpeedButton* b = Add(80, 10);
    form->Show();
    int enters = 0;
    a->OnMouseEnter = [&](TObject*) { ++enters; };
    // Taking the focus goes through the same path as the mouse: Hot is set and OnMouseEnter fires
    // once. When the focus moves on, the first button loses the look even though no mouse message
    // was sent.
    a->SetFocus();
    EXPECT_TRUE(a->Hot());
    EXPECT_EQ(enters, 1);
    b->SetFocus();
    EXPECT_FALSE(a->Hot());
    EXPECT_TRUE(b->Hot());
}

TEST_F(SpeedButtonTest, AGroupKeepsOneButtonDown) {
    TQORSpeedButton* a = Add(10, 10);
    TQORSpeedButton* b = Add(80, 10);
    TQORSpeedButton* other = Add(150, 10);
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    other->SetGroupIndex(2);
    // A button of another group is down from the start, to show that presses in group 1 do not
    // raise it.
    other->SetDown(true);
    form->Show();
    Press(a);
    EXPECT_TRUE(a->Down());
    Press(b);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    EXPECT_TRUE(other->Down());
    // A second press on the button that is down leaves it down while AllowAllUp is false. Once
    // that is set, the same press raises it and the group has no button down.
    Press(b);
    EXPECT_TRUE(b->Down());
    b->SetAllowAllUp(true);
    Press(b);
    EXPECT_FALSE(b->Down());
}

TEST_F(SpeedButtonTest, ADisabledButtonNeverShowsDownShowsGlyphCellOneAndTheGreyCorners) {
    TQORSpeedButton* b = Add(10, 10);
    TBitmap glyph;
    glyph.SetPixelFormat(TPixelFormat::pf24bit);
    glyph.SetSize(32, 16);
    glyph.Canvas()->Brush()->SetColor(clRed);
    glyph.Canvas()->FillRect(RECT{0, 0, 16, 16});
    glyph.Canvas()->Brush()->SetColor(clLime);
    glyph.Canvas()->FillRect(RECT{16, 0, 32, 16});
    // Without this pixel the bottom-left corner would be red, red would become the transparent
    // colour, and the check that no red shows could not fail.
    glyph.Canvas()->SetPixel(0, 15, clFuchsia); // the key colour (bottom-left) of the strip
    b->SetGlyph(&glyph);
    // The strip is 32 by 16, so it is read as 32 / 16 = 2 square cells: red for the enabled look,
    // lime for the disabled one.
    EXPECT_EQ(b->NumGlyphs(), 2);
    // Down is set before the button is disabled, so the picture shows whether a disabled button
    // still draws itself pushed.
    b->SetDown(true);
    b->SetEnabled(false);
    form->Show();
    QImage img = Shot(b);
    // With no caption the cell is centred: c = (60 - tw - 16) div 2 with the width of " ".
    int gx = -1;
    for (int x = 0; x < 60 && gx < 0; ++x)
        if (QColor(img.pixel(x, 16)) == Q(clLime)) gx = x;
    ASSERT_GE(gx, 0);
    EXPECT_EQ(QColor(img.pixel(gx + 8, 8)), Q(clLime));
    for (int x = 0; x < 60; ++x)
        EXPECT_NE(QColor(img.pixel(x, 16)), Q(clRed));
    // Not pushed: the cell starts on the row the centring gives, (32 - 16) div 2.
    EXPECT_EQ(QColor(img.pixel(gx + 8, 8)), Q(clLime));
    // A pushed glyph sits one pixel lower, as the next test shows, and would start at row 9. Lime
    // at row 8 and none at row 7 fix the top edge of the cell.
    EXPECT_NE(QColor(img.pixel(gx + 8, 7)), Q(clLime));
    EXPECT_EQ(QColor(img.pixel(0, 0)), Q(0xFFFFFF));
    EXPECT_EQ(QColor(img.pixel(1, 1)), Q(0xE9E6E4));
    // The disabled preset has no outer ring, so its border colour appears on the outermost row.
    EXPECT_EQ(QColor(img.pixel(30, 0)), Q(0xE8E4E3));
    EXPECT_EQ(QColor(img.pixel(50, 16)), Q(0xF5F2F0));
    Save(img, "speedbutton-disabled-glyph");
}

TEST_F(SpeedButtonTest, APressedButtonMovesItsGlyphByOnePixel) {
    TQORSpeedButton* b = Add(10, 10);
    TBitmap glyph;
    glyph.SetPixelFormat(TPixelFormat::pf24bit);
    glyph.SetSize(16, 16);
    glyph.Canvas()->Brush()->SetColor(clLime);
    glyph.Canvas()->FillRect(RECT{0, 0, 16, 16});
    // The bitmap is one solid colour, so a key taken from its bottom-left pixel would make the
    // whole glyph vanish. Transparency is switched off here, and the key set below is a colour the
    // glyph does not contain.
    glyph.SetTransparent(false);
    b->SetGlyph(&glyph);
    b->Glyph()->SetTransparentColor(clFuchsia);
    form->Show();
    // Scans row by row from the top, so the result is the top-left pixel of the glyph. It gives
    // -1, -1 when there is no lime, which the check for y 8 would catch.
    auto firstLime = [&](const QImage& img) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 60; ++x)
                if (QColor(img.pixel(x, y)) == Q(clLime)) return POINT{x, y};
        return POINT{-1, -1};
    };
    POINT up = firstLime(Shot(b));
    b->SetDown(true);
    POINT down = firstLime(Shot(b));
    // The glyph is centred: (32 - 16) / 2 = 8. Pressed, it starts at row 9.
    EXPECT_EQ(up.y, 8);
    EXPECT_EQ(down.x, up.x + 1);
    EXPECT_EQ(down.y, up.y + 1);
}

TEST_F(SpeedButtonTest, TheAcceleratorOfTheCaptionClicksAndRestoresDown) {
    TQORSpeedButton* save = Add(10, 10, "保存(&S)");
    TQORSpeedButton* focused = Add(100, 10, "其它");
    form->Show();
    focused->SetFocus();
    int clicks = 0;
    bool downDuring = false;
    save->OnClick = [&](TObject*) {
        ++clicks;
        downDuring = save->Down();
    };
    // The character goes to the other button, which has the focus, and has to find its way to the
    // button whose caption marks S. It is a plain lower case s without Alt, so the match ignores
    // case.
    winapi::SendMessageW(focused->Handle(), winapi::WM_CHAR, 's', 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(downDuring);
    EXPECT_FALSE(save->Down());
    // A disabled button must not be reached by its accelerator, so the count stays at 1.
    save->SetEnabled(false);
    winapi::SendMessageW(focused->Handle(), winapi::WM_CHAR, 's', 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SpeedButtonTest, APopupMenuPopsUpAtTheBottomLeftCornerAndTheArrowIsDrawn) {
    TQORSpeedButton* b = Add(10, 20, "更多");
    b->SetWidth(88);
    auto* menu = new TPopupMenu(form);
    b->SetPopupMenu(menu);
    TPngImage arrow;
    arrow.CreateBlank(6, 8, 9, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            arrow.Image().setPixel(x, y, qRgba(0, 0, 255, 255));
    b->GlyphArrow()->SetGraphic(&arrow);
    form->SetBounds(100, 50, 400, 200);
    form->Show();
    Press(b);
    EXPECT_EQ(menu->PopupCount(), 1);
    // The form stands at 100, 50 and the button at 10, 20 with a height of 32, so its bottom-left
    // corner on the screen is 100 + 10 = 110 and 50 + 20 + 32 = 102.
    EXPECT_EQ(menu->PopupPoint(), (POINT{110, 102}));
    QImage img = Shot(b);
    // The top-left pixel of the 9 by 5 arrow: it ends 5 pixels before the right edge, 88 - 9 - 5 =
    // 74, and is centred in height, (32 - 5) / 2 = 13 in whole numbers.
    EXPECT_EQ(QColor(img.pixel(88 - 9 - 5, (32 - 5) / 2)), QColor(0, 0, 255));
    // The button refers to the menu without owning it, so it has to drop the pointer when the menu
    // is freed first.
    menu->Free();
    EXPECT_EQ(b->PopupMenu(), nullptr);
}

TEST_F(SpeedButtonTest, TheStyleFollowsTheScreenDepth) {
    // The metrics are shared by the whole process. They are put back below, before the modern
    // style is tried, and later tests need the real values as well.
    winapi::DesktopMetrics saved = winapi::GetDesktopMetrics();
    winapi::DesktopMetrics low = saved;
    low.bitsPerPixel = 8;
    winapi::SetDesktopMetrics(low);
    TQORSpeedButton* b = Add(10, 10);
    // At 8 bits per pixel the requested style is replaced by bsNormal.
    b->SetStyle(TQORSpeedButtonStyle::bsEncarta);
    EXPECT_EQ(b->Style(), TQORSpeedButtonStyle::bsNormal);
    winapi::SetDesktopMetrics(saved);
    // The alignment is moved away from its creation value first, otherwise the check could not
    // show that bsModern sets it to centred.
    b->SetAlignment(TAlignment::taLeftJustify);
    b->SetStyle(TQORSpeedButtonStyle::bsModern);
    EXPECT_EQ(b->Alignment(), TAlignment::taCenter);
}

TEST_F(SpeedButtonTest, ScreenshotsOfEveryLook) {
    struct Look {
        TModalButtonKind kind;
        const char* caption;
        const char* name;
    } looks[] = {
        {TModalButtonKind::mbkNormal, "立即缴款", "normal"},
        {TModalButtonKind::mbkCancel, "取消", "cancel"},
        {TModalButtonKind::mbkClose, "关闭", "close"},
        {TModalButtonKind::mbkNext, "下一步", "next"},
    };
    form->SetBounds(0, 0, 420, 140);
    int x = 10;
    // The rows hold the enabled, hot and disabled buttons in the same order as looks, so one index
    // picks the kind in each of them.
    std::vector<TQORSpeedButton*> row1, row2, row3;
    for (auto& l : looks) {
        TQORSpeedButton* a = Add(x, 10, l.caption);
        TQORSpeedButton* h = Add(x, 52, l.caption);
        TQORSpeedButton* d = Add(x, 94, l.caption);
        for (auto* b : {a, h, d}) {
            b->SetButtonKind(l.kind);
            b->SetWidth(88);
        }
        d->SetEnabled(false);
        row1.push_back(a);
        row2.push_back(h);
        row3.push_back(d);
        // Buttons 88 wide at steps of 100 leave gaps of 12. The fourth ends at 310 + 88 = 398,
        // inside the form's 420.
        x += 100;
    }
    form->Show();
    for (auto* h : row2)
        h->Perform(CM_MOUSEENTER);
    QImage all = Shot(form);
    Save(all, "speedbuttons-normal-hot-disabled");
    for (size_t i = 0; i < row1.size(); ++i) {
        Save(Shot(row1[i]), std::string("speedbutton-") + looks[i].name);
        Save(Shot(row2[i]), std::string("speedbutton-") + looks[i].name + "-hot");
        Save(Shot(row3[i]), std::string("speedbutton-") + looks[i].name + "-disabled");
    }
    // The caption is drawn in the kind's text colour somewhere in the middle of the face.
    QImage cancel = Shot(row1[1]);
    bool textColour = false;
    // The cancel border has the same colour as its text. The search stays within x 20 to 67 and y
    // 8 to 23, clear of the frame, so a match can come from the caption alone.
    for (int y = 8; y < 24 && !textColour; ++y)
        for (int xx = 20; xx < 68 && !textColour; ++xx)
            if (QColor(cancel.pixel(xx, y)) == Q(0xF48542)) textColour = true;
    EXPECT_TRUE(textColour);
}

} // namespace
