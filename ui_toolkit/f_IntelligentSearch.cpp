/*
 * Paints the closed search box and places its drop-down over it. The box does no typing or
 * filtering itself: a click or the focus leads to DropDown, which registers the box as the current
 * one, fits the pop-up into the work area and hands over to PopShown. The hint settings live in
 * the pop-up, yet they also decide the frame colour here. Setters that affect the look invalidate
 * the box, so the change shows with the next paint.
 */
#include "f_IntelligentSearch.h"

#include <algorithm>

#include "QORPublic.h"
#include "SysUtilsW.h"
#include "winapi/Desktop.h"
#include "winapi/Window.h"

using rtl::WideString;

namespace {
constexpr vcl::TColor kErrorColor = vcl::RGB(252, 85, 65);
constexpr vcl::TColor kPlaceholder = vcl::RGB(192, 192, 192);
} // namespace

TIntelligentSearch::TIntelligentSearch(vcl::TComponent* owner)
    : vcl::TCustomControl(owner), bitmap_(std::make_unique<vcl::TBitmap>()),
      prePicture_(std::make_unique<vcl::TPicture>()) {
    SetBounds(0, 0, 120, 32);
    SetColor(vcl::clWindow);
    SetParentColor(false);
    SetDefaultControlFont(Font());
    SetTabStop(true);
    // Created without an owner, so the destructor has to free it.
    pop_ = new Tfrm_IntelligentSearchPop();
    prePicture_->OnChange = [this](vcl::TObject*) { Invalidate(); };
}

TIntelligentSearch::~TIntelligentSearch() {
    // The pop-ups read the current box through a shared pointer, which must not outlive this one.
    if (CurrentSearchControl() == this) SetCurrentSearchControl(nullptr);
    Tfrm_IntelligentSearchPop* pop = pop_;
    pop_ = nullptr;
    pop->Free();
}

void TIntelligentSearch::SetText(const WideString& text) {
    text_ = text;
    Invalidate();
}

void TIntelligentSearch::SetDefaultText(const WideString& text) {
    defaultText_ = text;
    Invalidate();
}

void TIntelligentSearch::SetBorderColor(vcl::TColor c) {
    borderColor_ = c;
    Invalidate();
}

void TIntelligentSearch::SetBitMap(vcl::TBitmap* b) {
    bitmap_->Assign(b);
    Invalidate();
}

void TIntelligentSearch::SetPrePicture(vcl::TPicture* p) {
    prePicture_->Assign(p);
    Invalidate();
}

void TIntelligentSearch::SetMarginLeft(int32_t v) {
    marginLeft_ = std::max(4, v);
    Invalidate();
}

void TIntelligentSearch::SetMarginRight(int32_t v) {
    marginRight_ = std::max(4, v);
    Invalidate();
}

void TIntelligentSearch::SetCustomedHintType(THintType t) {
    pop_->SetHintType(t);
    Invalidate();
}

void TIntelligentSearch::SetCustomedHintText(const WideString& text) {
    if (WideSameText(text, pop_->HintText())) return;
    // FrameColor asks only whether there is a text, so swapping one text for another needs no
    // repaint of the box.
    const bool switched = text.empty() != pop_->HintText().empty();
    pop_->SetHintText(text);
    if (switched) Invalidate();
}

void TIntelligentSearch::SetEnabled(bool enabled) {
    vcl::TCustomControl::SetEnabled(enabled);
    Invalidate();
}

vcl::TColor TIntelligentSearch::FrameColor() const {
    if (Enabled() && pop_->HintType() == THintType::htErr && !pop_->HintText().empty()) return kErrorColor;
    return borderColor_;
}

void TIntelligentSearch::Paint() {
    vcl::TCanvas* c = Canvas();
    const bool enabled = Enabled();
    c->Brush()->SetColor(enabled ? vcl::clWhite : vcl::RGB(240, 242, 245));
    c->FillRect(ClientRect());
    c->SetFont(Font());
    if (!enabled) c->Font()->SetColor(vcl::RGB(153, 153, 153));
    c->Pen()->SetColor(FrameColor());
    // The clear brush lets RoundRect draw just the outline and keeps the text from painting a
    // background behind itself.
    c->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    c->RoundRect(0, 0, ClientWidth() - 2, ClientHeight() - 2, 5, 5);
    int32_t x = marginLeft_;
    if (prePicture_->HasGraphic()) {
        c->Draw(x, (Height() - prePicture_->Height()) / 2, prePicture_->Graphic());
        x += prePicture_->Width() + 4;
    }
    if (!text_.empty() || defaultText_.empty()) {
        vcl::RECT r{x, 0, ClientWidth() - marginRight_, ClientHeight()};
        c->DrawText(text_, r, vcl::DT_SINGLELINE | vcl::DT_VCENTER | vcl::DT_NOPREFIX);
    } else {
        c->Font()->SetColor(kPlaceholder);
        c->TextOutW(x, (Height() - c->TextHeight("A")) / 2, defaultText_);
    }
    if (!bitmap_->Empty())
        c->Draw(Width() - bitmap_->Width() - marginRight_, (Height() - bitmap_->Height()) / 2, bitmap_.get());
    c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
}

void TIntelligentSearch::Click() {
    vcl::TCustomControl::Click();
    DropDown();
}

void TIntelligentSearch::WMSetFocus(vcl::TMessage& m) {
    DropDown();
    vcl::TCustomControl::WMSetFocus(m);
}

void TIntelligentSearch::MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) {
    vcl::TCustomControl::MouseMove(shift, x, y);
    if (marginCursor_ == 0) return;
    const bool overLeft =
        prePicture_->HasGraphic() && x >= marginLeft_ && x < marginLeft_ + prePicture_->Width();
    const bool overRight = !bitmap_->Empty() && x >= Width() - bitmap_->Width() - marginRight_;
    SetCursor(overLeft || overRight ? vcl::crHandPoint : vcl::crDefault);
}

void TIntelligentSearch::DropDown() {
    // One mouse click can bring both the focus and Click here; the second call finds the pop-up
    // open and stops.
    if (pop_->Visible()) return;
    // Set before SetBounds, since a resize makes the pop-up lay out its children from the current
    // box.
    SetCurrentSearchControl(this);
    pop_->SetShowAll(true);
    const vcl::RECT work = winapi::GetWorkArea();
    const vcl::POINT at = ClientToScreen(vcl::POINT{0, 0});
    int32_t left = at.x, top = at.y;
    int32_t width = std::min(pop_->Width(), work.Width());
    int32_t height = pop_->Height();
    if (left + width > work.right) left = work.right - width;
    if (left < work.left) left = work.left;
    // Flips above the box only when there is more room there. With a work area from 0 to 1040, a
    // box at 1000 with height 32 and a pop-up of height 176, the bottom 1176 passes 1040 and the 8
    // below is less than the 1000 above, so top becomes 824.
    if (top + height > work.bottom && work.bottom - (at.y + Height()) < at.y - work.top) top = at.y - height;
    // What would stick out above is cut off the height: with a work area starting at 0, top -76
    // and height 176 become 0 and 100.
    if (top < work.top) {
        height -= work.top - top;
        top = work.top;
    }
    if (top + height > work.bottom) height = work.bottom - top;
    width = Width();
    pop_->SetBounds(left, top, width, height);
    pop_->Show();
    pop_->PopShown();
}
