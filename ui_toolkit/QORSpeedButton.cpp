/*
 * Turns mouse, keyboard and focus messages into two flags, hot_ and down_, and paints the button
 * from them and its properties. Setters store a value and call Redraw; those for single colours
 * and borders call DropSkin first, since a value set by hand no longer matches a skin. ApplySkin
 * and SetColorStyle write many fields at once and repaint at the end. Paint collects the state in
 * one parameter record, lets DrawButtonFace draw it on a bitmap and copies that to the screen.
 * Mouse, Enter, Space and accelerator presses end in Click.
 */
#include "QORSpeedButton.h"

#include <utility>

#include "QORPublic.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "winapi/Desktop.h"
#include "winapi/Window.h"

using namespace vcl;

namespace {

// One row of the skin table, copied into the button by ApplySkin. LightShadow fills both
// lightColor_ and shadowColor_. Colours are in blue, green, red order.
struct TSkin {
    TColor Color;
    TColor HotTrack;
    TColor WhenDown;
    bool HasBorder;
    TColor LightShadow;
    TColor BorderFocus;
    TColor FontColor;
};

// The row number is the skin index. Rows 0 to 8 have no border and rows 9 to 17 have one;
// CMEnabledChanged relies on that split and uses rows 6 and 16 as the disabled looks. Moving or
// adding rows means changing it and the bound in ApplySkin as well.
constexpr TSkin kSkins[18] = {
    {0xCA8B41, 0xE19A4A, 0xAD7639, false, 0x000000, 0xEEC477, 0xFFFFFF},
    {0xE0B36F, 0xE2B571, 0xBA955D, false, 0x000000, 0xEEC477, 0xFFFFFF},
    {0x80B887, 0x87C591, 0x699871, false, 0x000000, 0xEEC477, 0xFFFFFF},
    {0x475BD2, 0x5166EA, 0x3C4EB3, false, 0x000000, 0xEEC477, 0xFFFFFF},
    {0x51B7FF, 0x2DA8FE, 0x0999FF, false, 0x000000, 0xEEC477, 0xFFFFFF},
    {0x87E1FF, 0x50D3FE, 0x19C6FE, false, 0x000000, 0xEEC477, 0x2B6890},
    {0xCCCCCC, 0xC1C1C1, 0xAAAAAA, false, 0x000000, 0xEEC477, 0xFFFFFF},
    {0xD9D3C8, 0xCEC9C0, 0xC3BEB5, false, 0x000000, 0xEEC477, 0xFFFFFF},
    {0xC2B9AB, 0xB7B0A1, 0xABA396, false, 0x000000, 0xEEC477, 0x838383},
    {0xFFFFFF, 0xF9F3EC, 0xF5E8D8, true, 0xCB8D41, 0xCB8D41, 0xCB8D41},
    {0xFFFFFF, 0xFDF7F0, 0xF9F0E2, true, 0xDEB46F, 0xDEB46F, 0xDEB46F},
    {0xFFFFFF, 0xF2F8F3, 0xE6F1E7, true, 0x81B988, 0x81B988, 0x81B988},
    {0xFFFFFF, 0xECEEF9, 0xDADEF6, true, 0x435DCF, 0x435DCF, 0x435DCF},
    {0xFFFFFF, 0xEDF9FF, 0xDCF1FF, true, 0x53B7FF, 0x53B7FF, 0x53B7FF},
    {0xFFFFFF, 0xF3FCFF, 0xE7FAFF, true, 0x8AE0FE, 0x8AE0FE, 0x447AA9},
    {0xFFFFFF, 0xF5F5F5, 0xECECEC, true, 0xF5F5F5, 0xF5F5F5, 0x363636},
    {0xF8F8F8, 0xEDEDED, 0xD8D8D8, true, 0xDBDBDB, 0xDBDBDB, 0x000000},
    {0xF8F8F8, 0xFAF8F7, 0xF4F1ED, true, 0xC7BCA8, 0xC7BCA8, 0x888888},
};

// Shared by key-down and key-up, so that a key which presses the button also releases it.
bool IsPressKey(WPARAM key) {
    return key == winapi::VK_RETURN || key == winapi::VK_SPACE;
}

} // namespace

TQORSpeedButton::TQORSpeedButton(TComponent* owner)
    : TCustomControl(owner), glyph_(std::make_unique<TBitmap>()), glyphNew_(std::make_unique<TPicture>()),
      glyphArrow_(std::make_unique<TPicture>()) {
    SetBounds(0, 0, 60, 32);
    // Without csOpaque the parent is painted behind the button too, which the transparent mode
    // needs.
    SetControlStyle((ControlStyle() & ~csOpaque) | csSetCaption);
    SetTabStop(true);
    SetColor(0xF48542);
    SetDefaultControlFont(Font());
    glyph_->SetTransparent(true);
    // A picture can also be changed in place, without going through a setter; these events repaint
    // the button then.
    glyph_->OnChange = [this](TObject*) { Redraw(); };
    glyphNew_->OnChange = [this](TObject*) { Redraw(); };
    glyphArrow_->OnChange = [this](TObject*) { Redraw(); };
}

TQORSpeedButton::~TQORSpeedButton() {
    // The pictures go before the control; their change events must not reach it then.
    glyph_->OnChange = nullptr;
    glyphNew_->OnChange = nullptr;
    glyphArrow_->OnChange = nullptr;
}

void TQORSpeedButton::SetAlignment(TAlignment value) {
    alignment_ = value;
    Redraw();
}

void TQORSpeedButton::SetColorWhenDown(TColor value) {
    // Returning before DropSkin means that assigning the current colour keeps the skin.
    if (value == colorWhenDown_) return;
    colorWhenDown_ = value;
    DropSkin();
    Redraw();
}

void TQORSpeedButton::SetDisableFontColor(TColor value) {
    if (value == disableFontColor_) return;
    disableFontColor_ = value;
    Redraw();
}

void TQORSpeedButton::SetColorStyle(TModalColorStyle style) {
    const TColorStylePreset* preset = ColorStylePreset(style);
    // An unknown style has no preset and leaves the button as it is.
    if (!preset) return;
    SetColor(preset->Color);
    lightColor_ = preset->LightColor;
    shadowColor_ = preset->ShadowColor;
    colorWhenDown_ = preset->ColorWhenDown;
    hotTrackColor_ = preset->HotTrackColor;
    flat_ = preset->Flat;
    // Goes through the setter to get its check of the screen depth and the centring for bsModern.
    // The colours above are assigned directly, which saves a repaint for each.
    SetStyle(preset->Style);
    DropSkin();
    Redraw();
}

void TQORSpeedButton::SetDown(bool value) {
    if (value == down_) return;
    if (groupIndex_ != 0 && Parent()) {
        // Runs over a copy of the list, so the loop does not depend on the parent's own list
        // staying unchanged while the others repaint.
        for (TControl* c : std::vector<TControl*>(Parent()->Controls())) {
            auto* other = dynamic_cast<TQORSpeedButton*>(c);
            if (other && other != this && other->groupIndex_ == groupIndex_) other->SetDown(false);
        }
    }
    // Assigned after the loop on purpose. With A up and B down, A.SetDown(true) calls
    // B.SetDown(false), which in turn calls A.SetDown(false); that returns at once because A is
    // still up. Set earlier, A would be released again by its own group.
    down_ = value;
    Redraw();
}

void TQORSpeedButton::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    DropSkin();
    Redraw();
}

void TQORSpeedButton::SetGlyph(TBitmap* bitmap) {
    glyph_->Assign(bitmap);
    // Set again after Assign, so the result does not depend on the source bitmap.
    glyph_->SetTransparent(true);
    // Takes the bitmap for a row of square images: 64 x 16 gives 4. No bitmap or no height gives
    // 0, which also avoids dividing by zero. SetNumGlyphs can override the count afterwards.
    numGlyphs_ = (bitmap && glyph_->Height() > 0) ? glyph_->Width() / glyph_->Height() : 0;
    Redraw();
}

void TQORSpeedButton::SetGroupIndex(int32_t value) {
    if (value == groupIndex_) return;
    groupIndex_ = value;
    Redraw();
}

void TQORSpeedButton::SetBorderFocusColor(TColor value) {
    if (value == borderFocusColor_) return;
    borderFocusColor_ = value;
    DropSkin();
    // This colour concerns the focused look, so without the focus no repaint is needed.
    if (Focused()) Redraw();
}

void TQORSpeedButton::SetHasBorder(bool value) {
    if (value == hasBorder_) return;
    hasBorder_ = value;
    DropSkin();
    Redraw();
}

void TQORSpeedButton::SetBoldFocusBorder(bool value) {
    if (value == boldFocusBorder_) return;
    boldFocusBorder_ = value;
    Redraw();
}

void TQORSpeedButton::SetHotTrackColor(TColor value) {
    if (value == hotTrackColor_) return;
    hotTrackColor_ = value;
    DropSkin();
    Redraw();
}

void TQORSpeedButton::SetLayout(TQORSpeedButtonLayout value) {
    layout_ = value;
    Redraw();
}

void TQORSpeedButton::SetLightColor(TColor value) {
    if (value == lightColor_) return;
    lightColor_ = value;
    DropSkin();
    Redraw();
}

void TQORSpeedButton::SetNumGlyphs(int32_t value) {
    numGlyphs_ = value;
    Redraw();
}

void TQORSpeedButton::SetShadowColor(TColor value) {
    if (value == shadowColor_) return;
    shadowColor_ = value;
    DropSkin();
    Redraw();
}

void TQORSpeedButton::SetStyle(TQORSpeedButtonStyle value) {
    // A screen of 256 colours or fewer gets the plain look.
    style_ = (winapi::ScreenBitsPerPixel() > 8 || IsDesigning()) ? value : TQORSpeedButtonStyle::bsNormal;
    // Tests the style actually taken, so a screen that falls back to bsNormal keeps its alignment.
    if (style_ == TQORSpeedButtonStyle::bsModern) alignment_ = TAlignment::taCenter;
    Redraw();
}

void TQORSpeedButton::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    DropSkin();
    Redraw();
}

void TQORSpeedButton::SetSkinIndex(TButtonSkinIndex value) {
    if (value == skinIndex_) return;
    skinIndex_ = value;
    ApplySkin();
}

void TQORSpeedButton::SetButtonKind(TModalButtonKind value) {
    buttonKind_ = value;
    Redraw();
}

void TQORSpeedButton::SetButtonSize(TQORSpeedButtonSize value) {
    if (value == buttonSize_) return;
    // Stored before the width changes. The resulting WM_SIZE finds one of the three fixed widths
    // and leaves this value alone; bsCustom keeps the current width.
    buttonSize_ = value;
    switch (value) {
    case TQORSpeedButtonSize::bsSmall:
        SetWidth(60);
        break;
    case TQORSpeedButtonSize::bsMedium:
        SetWidth(88);
        break;
    case TQORSpeedButtonSize::bsLarge:
        SetWidth(144);
        break;
    case TQORSpeedButtonSize::bsCustom:
        break;
    }
}

void TQORSpeedButton::ApplySkin() {
    // An index outside the table, such as -1 for no skin, changes nothing.
    if (skinIndex_ < 0 || skinIndex_ > 17) return;
    const TSkin& s = kSkins[skinIndex_];
    // Setting the colour or the font can ask for a repaint, and Paint does nothing while this is
    // set, so a half-applied skin is not shown. The other fields are written directly because
    // their setters would call DropSkin in the middle.
    updating_ = true;
    style_ = TQORSpeedButtonStyle::bsNormal;
    SetColor(s.Color);
    colorWhenDown_ = s.WhenDown;
    hotTrackColor_ = s.HotTrack;
    borderFocusColor_ = s.BorderFocus;
    Font()->SetColor(s.FontColor);
    hasBorder_ = s.HasBorder;
    lightColor_ = s.LightShadow;
    shadowColor_ = s.LightShadow;
    boldFocusBorder_ = false;
    updating_ = false;
    if (Parent() && HandleAllocated()) Redraw();
}

// An opaque button is painted at once. A transparent one is invalidated instead, because what lies
// behind it has to be drawn first. Without a parent form there is nothing to paint on.
void TQORSpeedButton::Redraw() {
    if (transparent_) {
        Invalidate();
        return;
    }
    if (!GetParentForm(this)) return;
    Canvas()->Lock();
    Paint();
    Canvas()->Unlock();
}

void TQORSpeedButton::Paint() {
    if (updating_ || IsLoading() || !GetParentForm(this)) return;
    const int32_t w = Width(), h = Height();
    if (w <= 0 || h <= 0) return;
    // The picture is built off screen and copied in one step, which avoids flicker.
    TBitmap bmp;
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    bmp.SetSize(w, h);
    TCanvas* c = bmp.Canvas();
    c->Font()->SetColor(Font()->Color());
    // The parent's colour fills whatever the button face leaves uncovered, such as the rounded
    // corners.
    c->Brush()->SetColor(Parent() ? Parent()->Color() : Color());
    c->FillRect(RECT{0, 0, w, h});

    TButtonFaceParams p;
    p.Width = w;
    p.Height = h;
    p.Kind = buttonKind_;
    p.Alignment = alignment_;
    p.Caption = Caption();
    p.Layout = layout_;
    p.Font = Font();
    p.Colors = ButtonFaceColors(buttonKind_, hot_, Enabled());
    p.Style = style_;
    p.HasPopupMenu = PopupMenu() != nullptr;
    p.Enabled = Enabled();
    p.Transparent = transparent_;
    p.Hot = hot_;
    p.Down = down_;
    p.Arrow = glyphArrow_.get();
    // A picture in glyphNew_ takes precedence; glyph_ serves when that is empty.
    p.Glyph = glyphNew_->HasGraphic() ? glyphNew_->Graphic() : glyph_.get();
    p.NumGlyphs = numGlyphs_;
    DrawButtonFace(c, p);
    Canvas()->Draw(0, 0, &bmp);
}

// Takes the focus, then opens the popup menu just below the button's left edge, in screen
// coordinates. The inherited Click follows after the menu call, so a button with a menu still runs
// its click handling.
void TQORSpeedButton::Click() {
    if (HandleAllocated()) winapi::SetFocus(Handle());
    if (TPopupMenu* menu = PopupMenu()) {
        POINT at = ClientToScreen(POINT{0, Height()});
        menu->Popup(at.x, at.y);
    }
    TCustomControl::Click();
}

void TQORSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseDown(button, shift, x, y);
    // In a group the button that is down stays down when pressed again, unless allowAllUp_ lets it
    // be released. Outside a group it goes down here and up in MouseUp.
    if (groupIndex_ != 0 && down_) {
        if (allowAllUp_) SetDown(false);
        return;
    }
    SetDown(true);
}

void TQORSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (groupIndex_ == 0) SetDown(false);
}

void TQORSpeedButton::WMSetFocus(TMessage& m) {
    // Focus borrows the mouse handler to get the hot look, so OnMouseEnter fires for keyboard
    // focus as well, and OnMouseExit when the focus goes.
    Perform(CM_MOUSEENTER);
    TCustomControl::WMSetFocus(m);
}

void TQORSpeedButton::WMKillFocus(TMessage& m) {
    TCustomControl::WMKillFocus(m);
    Perform(CM_MOUSELEAVE);
}

void TQORSpeedButton::WMKeyDown(TMessage& m) {
    TCustomControl::WMKeyDown(m);
    // A non-zero result means the base class has already dealt with the key.
    if (m.Result != 0 || !IsPressKey(m.WParam)) return;
    // A held key repeats its key-down; it presses the button once only.
    if (m.LParam & winapi::KF_REPEAT_BIT) return;
    down_ = true;
    Click();
    Redraw();
}

void TQORSpeedButton::WMKeyUp(TMessage& m) {
    if (!IsPressKey(m.WParam)) {
        TCustomControl::WMKeyUp(m);
        return;
    }
    down_ = false;
    Redraw();
}

void TQORSpeedButton::WMEnable(TMessage& m) {
    // Goes straight to the default handling; the change of look is made in CMEnabledChanged.
    DefaultHandler(m);
}

void TQORSpeedButton::WMSize(TMessage& m) {
    TCustomControl::WMSize(m);
    int32_t w = winapi::LoWord(static_cast<uintptr_t>(m.LParam));
    // The three widths are those set by SetButtonSize. Any other, such as 100, makes the size
    // custom, so a later request for a fixed size is not taken for a repetition and ignored.
    if (w != 60 && w != 88 && w != 144) buttonSize_ = TQORSpeedButtonSize::bsCustom;
}

void TQORSpeedButton::WMEraseBkgnd(TMessage& m) {
    // Paint covers the whole button.
    m.Result = 1;
}

void TQORSpeedButton::CMDialogChar(TMessage& m) {
    if (IsAccel(static_cast<uint16_t>(m.WParam), Caption()) && Enabled() && Visible() && Parent() &&
        Parent()->Showing()) {
        // The button is shown pressed while the click runs and then gets its former state back, so
        // a grouped button that was down stays down. The result of 1 reports the character as
        // used, which ends the search for its owner.
        bool was = down_;
        down_ = true;
        Redraw();
        Click();
        down_ = was;
        Redraw();
        m.Result = 1;
        return;
    }
    TCustomControl::CMDialogChar(m);
}

void TQORSpeedButton::CMMouseEnter(TMessage&) {
    // A disabled button neither changes its hot state nor raises the event.
    if (!Enabled()) return;
    hot_ = true;
    Redraw();
    if (OnMouseEnter) OnMouseEnter(this);
}

void TQORSpeedButton::CMMouseLeave(TMessage&) {
    if (!Enabled()) return;
    hot_ = false;
    Redraw();
    if (OnMouseExit) OnMouseExit(this);
}

void TQORSpeedButton::CMEnabledChanged(TMessage& m) {
    TCustomControl::CMEnabledChanged(m);
    if (!Enabled()) {
        if (skinIndex_ >= 0) {
            savedSkinIndex_ = skinIndex_;
            // Swaps in the grey row of the same family: skin 3 becomes 6 and skin 12 becomes 16.
            // The index is written directly because ApplySkin reads it, and the former one waits
            // in savedSkinIndex_ until the button is enabled.
            skinIndex_ = skinIndex_ <= 8 ? 6 : 16;
            ApplySkin();
        }
    } else if (savedSkinIndex_ >= 0) {
        // Restored once: a skin dropped later must not come back at the next enabling.
        skinIndex_ = std::exchange(savedSkinIndex_, TButtonSkinIndex{-1});
        ApplySkin();
    }
    // Needed for buttons without a skin, which ApplySkin has not repainted.
    Redraw();
}

void TQORSpeedButton::CMTextChanged(TMessage& m) {
    TCustomControl::CMTextChanged(m);
    // The caption is part of the painted face, so a new text shows only after a repaint.
    Redraw();
}
