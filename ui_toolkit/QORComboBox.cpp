/*
 * Draws and drives an owner-drawn combo box: DrawItem paints the items, and the frame and chevron
 * are laid over the finished window after each WM_PAINT. Focus and mouse messages feed one hot
 * flag, which colours the text in the box, and also raise or drop the error balloon. Long items
 * are met either by widening the list or by a hint window near the cursor, and the second option
 * switches the first off. The hint window lives as long as the combo and is merely hidden, while
 * the balloon is made when needed and dropped again.
 */
#include "QORComboBox.h"

#include <algorithm>

#include "QORPublic.h"
#include "SysUtilsW.h"
#include "winapi/ControlMessages.h"
#include "winapi/DebugOutput.h"
#include "winapi/Desktop.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

namespace {
constexpr vcl::TColor kGreyFace = 0xF5F2F0;

// A scroll bar thumb's width serves as the button width, asked for anew at each call so that a
// changed system setting is picked up.
int32_t ThumbWidth() {
    return winapi::GetSystemMetrics(winapi::SM_CXHTHUMB);
}
} // namespace

// --- TComboHintWindow

TComboHintWindow::TComboHintWindow(vcl::TComponent* owner) : vcl::TCustomForm(owner) {
    SetBorderStyle(vcl::TFormBorderStyle::bsNone);
}

void TComboHintWindow::CreateParams(vcl::TCreateParams& p) {
    vcl::TCustomForm::CreateParams(p);
    // Replaces the base's style, which leaves a bare popup, but adds to its extended style.
    // WS_EX_NOACTIVATE keeps a click on the hint from activating it.
    p.Style = winapi::WS_POPUP;
    p.ExStyle |= winapi::WS_EX_TOOLWINDOW | winapi::WS_EX_TOPMOST | winapi::WS_EX_NOACTIVATE;
}

void TComboHintWindow::ActivateHint(const vcl::RECT& r, const std::string& text) {
    hintText_ = text;
    SetBounds(r.left, r.top, r.Width(), r.Height());
    winapi::SetWindowPos(Handle(), winapi::HWND_TOPMOST, r.left, r.top, r.Width(), r.Height(),
                         winapi::SWP_NOACTIVATE | winapi::SWP_SHOWWINDOW);
    Invalidate();
}

void TComboHintWindow::ReleaseHint() {
    // Handle() creates the window on demand, so this check avoids making one just to hide it.
    if (HandleAllocated()) winapi::ShowWindow(Handle(), winapi::SW_HIDE);
}

bool TComboHintWindow::Showing() const {
    return HandleAllocated() && winapi::IsWindowVisible(const_cast<TComboHintWindow*>(this)->Handle());
}

void TComboHintWindow::Paint() {
    vcl::TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    c->SetFont(Font());
    c->Font()->SetColor(TextColor);
    c->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    c->TextOut(2, 1, hintText_);
    c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
}

// --- TQORComboBox

TQORComboBox::TQORComboBox(vcl::TComponent* owner)
    : vcl::TCustomComboBox(owner), relateItems_(std::make_unique<vcl::TStringList>()) {
    Font()->SetName("微软雅黑");
    Font()->SetSize(11);
    SetDefaultControlFont(Font());
    SetParentFont(false);
    SetStyle(vcl::TComboBoxStyle::csOwnerDrawFixed);
    SetItemHeight(26);
    SetHeight(32);
    // The combo owns the hint window, which is therefore freed along with the combo's components.
    hintWindow_ = new TComboHintWindow(this);
    hintWindow_->TextColor = 0xFF00FF;
    hintWindow_->SetColor(hintBackGroundColor_);
}

TQORComboBox::~TQORComboBox() {
    HideHint();
}

int32_t TQORComboBox::TextAreaWidth() const {
    return Width() - ThumbWidth();
}

void TQORComboBox::SetSelectButtonColor(vcl::TColor c) {
    selectButtonColor_ = c;
    if (!IsDesigning()) Invalidate();
}
void TQORComboBox::SetSelectBorderColor(vcl::TColor c) {
    selectBorderColor_ = c;
    if (!IsDesigning()) Invalidate();
}
void TQORComboBox::SetUnSelectBorderColor(vcl::TColor c) {
    unSelectBorderColor_ = c;
    if (!IsDesigning()) Invalidate();
}
void TQORComboBox::SetUnSelectButtonColor(vcl::TColor c) {
    unSelectButtonColor_ = c;
    if (!IsDesigning()) Invalidate();
}
void TQORComboBox::SetOutBackGroudColor(vcl::TColor c) {
    outBackGroudColor_ = c;
    if (!IsDesigning()) Invalidate();
}
void TQORComboBox::SetDisableColor(vcl::TColor c) {
    disableColor_ = c;
    if (!IsDesigning()) Invalidate();
}

void TQORComboBox::SetEnabled(bool enabled) {
    // DrawFrame takes the brush colour for the button strip of a disabled combo, so the grey
    // reaches behind the chevron too.
    SetColor(enabled ? vcl::clWindow : kGreyFace);
    vcl::TCustomComboBox::SetEnabled(enabled);
}

void TQORComboBox::SetCustomedHintType(THintType t) {
    if (hint_.SetType(t)) Invalidate();
}

void TQORComboBox::SetCustomedHintText(const rtl::WideString& text) {
    if (hint_.SetText(text)) Invalidate();
}

void TQORComboBox::SetAutoCalDropArrayWidth(bool value) {
    autoCalDropArrayWidth_ = value;
    if (!value || activeHintWhenHidden_ || Items()->Count() == 0) return;
    int32_t longest = 0;
    size_t most = 0;
    for (int32_t i = 0; i < Items()->Count(); ++i) {
        // Compares lengths in UTF-16 units, not pixels, so that a single text needs measuring;
        // among equals the first wins.
        const size_t n = rtl::Utf8ToWide((*Items())[i]).size();
        if (n > most) {
            most = n;
            longest = i;
        }
    }
    Canvas()->SetFont(Font());
    // A 120-pixel text and a 17-pixel scroll bar give 120 + 17 + 10 = 147.
    const int32_t width =
        Canvas()->TextWidth((*Items())[longest]) + winapi::GetSystemMetrics(winapi::SM_CXVSCROLL) + 10;
    Perform(winapi::CB_SETDROPPEDWIDTH, static_cast<winapi::WPARAM>(width));
}

std::string TQORComboBox::HintTextOf(int32_t index) const {
    const std::string item = (index >= 0 && index < Items()->Count()) ? (*Items())[index] : std::string();
    if (!showRelateItems_) return item;
    // The related list may be shorter than the items; an item without a partner is shown plain.
    if (index < 0 || index >= relateItems_->Count()) return item;
    // With the header words "Name" and "Code", item "Iron" and related value "17" this gives
    // "Name[Iron]    Code[17]".
    return itemsHeaderWord_ + "[" + item + "]" + "    " + relateItemsHeaderWord_ + "[" +
           (*relateItems_)[index] + "]";
}

void TQORComboBox::HideHint() {
    if (hintWindow_) hintWindow_->ReleaseHint();
}

void TQORComboBox::DrawItem(int32_t index, vcl::RECT rect, vcl::TOwnerDrawState state) {
    vcl::TCanvas* c = ItemCanvas();
    // odComboBoxEdit marks the box itself, not a list row, so rows keep the font colour they came
    // with.
    if (c && (state & vcl::odComboBoxEdit) && Enabled()) c->Font()->SetColor(hot_ ? 0x333333 : 0x999999);
    vcl::TCustomComboBox::DrawItem(index, rect, state);
    if (!c || index < 0 || index >= Items()->Count()) return;
    const std::string& text = (*Items())[index];
    currentItemText_ = text;
    // Drawing a row hides the hint, and only a selected row that passes the tests below shows it
    // again, so moving on to a short item leaves no stale hint.
    HideHint();
    const std::string hint = HintTextOf(index);
    if (Style() == vcl::TComboBoxStyle::csOwnerDrawFixed ||
        Style() == vcl::TComboBoxStyle::csOwnerDrawVariable) {
        // Paints over what the base drew. With 26-pixel items and text 16 high, the text starts
        // (26 - 16) / 2 = 5 pixels down.
        c->FillRect(rect);
        c->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
        c->TextOut(rect.left + 8, rect.top + (ItemHeight() - c->TextHeight(text)) / 2, text);
        c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
    }
    if (!(state & vcl::odSelected) || !DroppedDown() || !activeHintWhenHidden_) return;
    const int32_t top = ListTopIndex();
    // With top row 5 and a DropDownCount of 8, rows 5 to 12 pass.
    if (index < top || index >= top + DropDownCount()) return;
    const int32_t tw = c->TextWidth(text);
    if (tw <= TextAreaWidth()) return;
    winapi::POINT cursor;
    winapi::GetCursorPos(&cursor);
    hintWindow_->SetColor(hintBackGroundColor_);
    hintWindow_->TextColor = 0xFF00FF;
    const int32_t hw = c->TextWidth(hint);
    const int32_t hh = c->TextHeight(hint);
    // A 180 by 18 hint at cursor (400, 300) gets the rectangle 400, 300, 600, 320, leaving a
    // margin around the text.
    hintWindow_->ActivateHint(vcl::RECT{cursor.x, cursor.y, cursor.x + hw + 20, cursor.y + hh + 2}, hint);
}

void TQORComboBox::DrawFrame() {
    if (!HandleAllocated()) return;
    vcl::TControlCanvas canvas(this);
    const vcl::RECT r = ClientRect();
    const int32_t thumb = ThumbWidth();
    canvas.Brush()->SetColor(Enabled() ? vcl::clWhite : Brush()->Color());
    canvas.FillRect(vcl::RECT{r.right - thumb - 2, r.top, r.right, r.bottom});
    const bool dropped = DroppedDown();
    const int32_t x = r.right - thumb / 2 - 4;
    const int32_t mid = (r.top + r.bottom) / 2;
    // In a client area 32 high the arrow sits at y 18 when closed and 14 when open.
    DrawDropArrow(&canvas, vcl::POINT{x, dropped ? mid - 2 : mid + 2}, dropped, 0x333333);
    if (InErrorState())
        DrawRoundFrame(&canvas, r, ControlColors[6], ControlColors[7]);
    else if (dropped)
        DrawRoundFrame(&canvas, r, ControlColors[2], ControlColors[3]);
    else
        DrawRoundFrame(&canvas, r, ControlColors[0], ControlColors[1]);
}

void TQORComboBox::SetHot(bool hot) {
    if (hot == hot_) return;
    hot_ = hot;
    if (!IsDesigning()) Invalidate();
}

void TQORComboBox::ShowErrorBalloon(TArrowDirection placement) {
    if (IsDesigning() || !hint_.IsError()) return;
    winapi::OutputDebugStringW(u"====>TQORComboBox.WMSETFOCUS");
    // Offset 2 splits into a high byte of 0 and a low byte of 2: no gap, shifted two pixels left.
    EnsureBalloon(balloon_, this, hint_.changed)->ShowBalloonFollowing(hint_.text, Handle(), 2, placement);
}

void TQORComboBox::ReleaseBalloon() {
    if (!balloon_) return;
    winapi::OutputDebugStringW(u"====>TQORComboBox.WMKILLFOCUS");
    DropBalloon(balloon_);
}

void TQORComboBox::DropDown() {
    ReleaseBalloon();
    vcl::TCustomComboBox::DropDown();
}

void TQORComboBox::CloseUp() {
    HideHint();
    vcl::TCustomComboBox::CloseUp();
    Invalidate();
}

void TQORComboBox::WndProc(vcl::TMessage& m) {
    switch (m.Msg) {
    case winapi::WM_PAINT:
        // The base must paint first, or it would wipe out the frame.
        vcl::TCustomComboBox::WndProc(m);
        DrawFrame();
        return;
    case winapi::WM_MOUSEWHEEL: {
        // The wheel scrolls the form under the combo, never the combo's choice.
        vcl::TCustomForm* form = vcl::GetParentForm(this);
        if (!form) return;
        if (form->CanFocus()) form->SetFocus();
        m.Result = form->Perform(m.Msg, m.WParam, m.LParam);
        return;
    }
    case winapi::WM_NCLBUTTONUP:
        vcl::TCustomComboBox::WndProc(m);
        SetHot(false);
        return;
    case winapi::WM_LBUTTONUP:
        HideHint();
        break;
    default:
        break;
    }
    vcl::TCustomComboBox::WndProc(m);
}

void TQORComboBox::KeyPress(char16_t& key) {
    vcl::TCustomComboBox::KeyPress(key);
    // The base runs first, so a key handler may still change the key. The Tab is posted and thus
    // handled after this keystroke; the zero keeps Enter from going on.
    if (key == 13 && tabOnEnter_) {
        winapi::PostMessageW(Handle(), winapi::WM_KEYDOWN, winapi::VK_TAB, 0);
        key = 0;
    }
}

void TQORComboBox::Change() {
    vcl::TCustomComboBox::Change();
    SetAutoCalDropArrayWidth(autoCalDropArrayWidth_ && !activeHintWhenHidden_);
}

void TQORComboBox::WMSetFocus(vcl::TMessage& m) {
    vcl::TCustomComboBox::WMSetFocus(m);
    SetAutoCalDropArrayWidth(autoCalDropArrayWidth_ && !activeHintWhenHidden_);
    SetHot(true);
    // This style reports its error on focus; the others, including the constructor's
    // csOwnerDrawFixed, do so when the mouse enters.
    if (Style() == vcl::TComboBoxStyle::csDropDownList) ShowErrorBalloon(fixHint_);
}

void TQORComboBox::WMKillFocus(vcl::TMessage& m) {
    vcl::TCustomComboBox::WMKillFocus(m);
    HideHint();
    SetHot(false);
    ReleaseBalloon();
}

void TQORComboBox::CMEnter(vcl::TMessage& m) {
    vcl::TCustomComboBox::CMEnter(m);
    SetAutoCalDropArrayWidth(autoCalDropArrayWidth_ && !activeHintWhenHidden_);
}

void TQORComboBox::CMExit(vcl::TMessage& m) {
    vcl::TCustomComboBox::CMExit(m);
    SetHot(false);
}

void TQORComboBox::CMMouseEnter(vcl::TMessage& m) {
    vcl::TCustomComboBox::CMMouseEnter(m);
    SetHot(true);
    if (OnMouseMoveIn) OnMouseMoveIn(this);
    // The arrow at the bottom side puts the balloon above the combo.
    if (Style() != vcl::TComboBoxStyle::csDropDownList) ShowErrorBalloon(TArrowDirection::adBottom);
}

void TQORComboBox::CMMouseLeave(vcl::TMessage& m) {
    vcl::TCustomComboBox::CMMouseLeave(m);
    // The hot look also stands for focus, so it outlasts the mouse while the combo has it.
    if (!Focused()) SetHot(false);
    if (OnMouseMoveOut) OnMouseMoveOut(this);
    ReleaseBalloon();
}

void TQORComboBox::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    if (button == vcl::TMouseButton::mbLeft) {
        SetHot(true);
        HideHint();
    }
    vcl::TCustomComboBox::MouseDown(button, shift, x, y);
}

void TQORComboBox::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    vcl::TCustomComboBox::MouseUp(button, shift, x, y);
    if (button == vcl::TMouseButton::mbLeft) SetHot(true);
}
