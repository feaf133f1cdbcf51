/*
 * Keeps a ticked state and draws it as a picture or, when that state has no picture, as a drawn
 * box. Mouse clicks and the space bar both go through Click, which toggles by calling SetChecked.
 * SetChecked stores the state, requests a repaint and only then runs the inherited Click, so
 * handlers see the new value.
 */
#include "controls/VantrelCheckBox.h"

namespace controls {

TVantrelCheckBox::TVantrelCheckBox(TComponent* owner)
    : TCustomControl(owner), unchecked_(std::make_unique<TPicture>()),
      checked__(std::make_unique<TPicture>()) {
    SetControlStyle(ControlStyle() | csOpaque);
    SetTabStop(true);
    SetBounds(0, 0, 97, 17);
    unchecked_->OnChange = [this](TObject*) { Invalidate(); };
    checked__->OnChange = [this](TObject*) { Invalidate(); };
}

TVantrelCheckBox::~TVantrelCheckBox() = default;

void TVantrelCheckBox::SetChecked(bool value) {
    // Setting the current value again does nothing, so it raises no click.
    if (value == checked_) return;
    checked_ = value;
    Invalidate();
    // The qualified call matters: the class's own Click would toggle again and recurse.
    TCustomControl::Click();
}

void TVantrelCheckBox::SetBoxColor(TColor color) {
    if (color == boxColor_) return;
    boxColor_ = color;
    Invalidate();
}

void TVantrelCheckBox::Click() {
    SetChecked(!checked_);
}

void TVantrelCheckBox::KeyPress(char16_t& key) {
    TCustomControl::KeyPress(key);
    // The inherited handler runs first and may change the key. A space is consumed after the
    // toggle by setting it to 0.
    if (key != u' ') return;
    Click();
    key = 0;
}

void TVantrelCheckBox::WMEraseBkgnd(TMessage& m) {
    m.Result = 1;
}

void TVantrelCheckBox::WMSetFocus(TMessage& m) {
    TCustomControl::WMSetFocus(m);
    Invalidate();
}

void TVantrelCheckBox::WMKillFocus(TMessage& m) {
    TCustomControl::WMKillFocus(m);
    Invalidate();
}

void TVantrelCheckBox::Paint() {
    TCanvas* c = Canvas();
    RECT r = ClientRect();
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    TPicture* pic = checked_ ? checked__.get() : unchecked_.get();
    int32_t boxSize = 13;
    // At the default height of 17 the box starts at 2, and the tick runs through (3, 8), (5, 11)
    // and (10, 5).
    int32_t top = (r.Height() - boxSize) / 2;
    int32_t textLeft = boxSize + 4;
    if (pic->HasGraphic()) {
        TGraphic* g = pic->Graphic();
        c->Draw(0, (r.Height() - g->Height()) / 2, g);
        textLeft = g->Width() + 4;
    } else {
        c->Pen()->SetColor(RGB(112, 112, 112));
        c->Brush()->SetColor(boxColor_);
        c->Rectangle(0, top, boxSize, top + boxSize);
        if (checked_) {
            c->Pen()->SetColor(RGB(51, 51, 51));
            c->Pen()->SetWidth(2);
            c->MoveTo(3, top + 6);
            c->LineTo(5, top + 9);
            c->LineTo(10, top + 3);
            // Restores the one-pixel pen for later drawing on this canvas.
            c->Pen()->SetWidth(1);
        }
    }
    if (!Caption().empty()) {
        c->SetFont(Font());
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        RECT t{textLeft, 0, r.right, r.bottom};
        c->DrawText(Caption(), t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    if (Focused()) c->DrawFocusRect(r);
}

} // namespace controls
