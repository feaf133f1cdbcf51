#include "vcl/StdCtrls.h"

namespace vcl {

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
    SetControlStyle(ControlStyle() | csReplicatable);
    SetBounds(0, 0, 65, 17);
    SetColor(clBtnFace);
}

void TLabel::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    AdjustBounds();
}

void TLabel::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    SetControlStyle(value ? ControlStyle() & ~csOpaque : ControlStyle() | csOpaque);
    Invalidate();
}

void TLabel::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

void TLabel::SetLayout(TTextLayout value) {
    if (value == layout_) return;
    layout_ = value;
    Invalidate();
}

void TLabel::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    AdjustBounds();
    Invalidate();
}

uint32_t TLabel::TextFormat() const {
    uint32_t format = DT_NOPREFIX | DT_EXPANDTABS;
    format |= wordWrap_ ? DT_WORDBREAK : DT_SINGLELINE;
    if (alignment_ == TAlignment::taCenter) format |= DT_CENTER;
    if (alignment_ == TAlignment::taRightJustify) format |= DT_RIGHT;
    return format;
}

void TLabel::AdjustBounds() {
    if (!autoSize_) return;
    TCanvas* canvas = Canvas();
    canvas->SetFont(Font());
    RECT r{0, 0, wordWrap_ ? Width() : 0, 0};
    canvas->DrawText(Caption(), r, TextFormat() | DT_CALCRECT);
    int32_t left = Left();
    if (alignment_ == TAlignment::taRightJustify) left += Width() - r.Width();
    SetBounds(left, Top(), r.Width(), r.Height());
}

void TLabel::Paint() {
    TCanvas* canvas = Canvas();
    RECT client = ClientRect();
    if (!transparent_) {
        canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(client);
    }
    canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    canvas->SetFont(Font());
    if (!Enabled()) canvas->Font()->SetColor(clGrayText);
    RECT r = client;
    if (layout_ != TTextLayout::tlTop) {
        RECT calc = client;
        canvas->DrawText(Caption(), calc, TextFormat() | DT_CALCRECT);
        int32_t dy = client.Height() - calc.Height();
        r.top += layout_ == TTextLayout::tlCenter ? dy / 2 : dy;
    }
    canvas->DrawText(Caption(), r, TextFormat());
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
}

void TLabel::CMTextChanged(TMessage& m) {
    TGraphicControl::CMTextChanged(m);
    AdjustBounds();
}

void TLabel::FontChanged() {
    TGraphicControl::FontChanged();
    AdjustBounds();
}

} // namespace vcl
