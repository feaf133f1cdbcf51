/*
 * Draws a panel in layers: background, picture, caption, then the frame on top. The setters skip
 * unchanged values and otherwise request a repaint; those that affect the frame's width also
 * realign the children. FrameWidths is the one source of the frame's size, and AdjustClientRect
 * uses it both for aligning children and for placing the caption.
 */
#include "controls/MorvPanel.h"

#include <QImage>
#include <QPainter>

namespace controls {

TMorvPanel::TMorvPanel(TComponent* owner) : TCustomControl(owner), picture_(std::make_unique<TPicture>()) {
    SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque);
    SetColor(clBtnFace);
    SetBounds(0, 0, 185, 41);
    // Changes made directly to the picture object repaint the panel too. The panel owns the
    // picture, so the captured pointer lasts as long as the callback can need it.
    picture_->OnChange = [this](TObject*) { Invalidate(); };
}

TMorvPanel::~TMorvPanel() = default;

void TMorvPanel::SetBorderOuter(TFrameStyle style) {
    if (style == borderOuter_) return;
    borderOuter_ = style;
    // The frame takes space from the children, so a switch to or from fsNone moves them. A repaint
    // alone would leave them at the old offsets.
    Realign();
    Invalidate();
}

void TMorvPanel::SetBorderSides(TSides sides) {
    if (sides == borderSides_) return;
    borderSides_ = sides;
    Realign();
    Invalidate();
}

void TMorvPanel::SetFlatColor(TColor color) {
    if (color == flatColor_) return;
    flatColor_ = color;
    Invalidate();
}

void TMorvPanel::SetBorderHighlight(TColor color) {
    if (color == borderHighlight_) return;
    borderHighlight_ = color;
    Invalidate();
}

void TMorvPanel::SetBorderShadow(TColor color) {
    if (color == borderShadow_) return;
    borderShadow_ = color;
    Invalidate();
}

void TMorvPanel::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    Invalidate();
}

void TMorvPanel::SetPicturePosition(TPicturePosition position) {
    if (position == picturePosition_) return;
    picturePosition_ = position;
    Invalidate();
}

void TMorvPanel::SetAlignment(TAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    Invalidate();
}

RECT TMorvPanel::FrameWidths() const {
    // With fsNone the side flags have no effect: all widths are zero.
    if (borderOuter_ == TFrameStyle::fsNone) return RECT{};
    return RECT{(borderSides_ & sdLeft) ? 1 : 0, (borderSides_ & sdTop) ? 1 : 0,
                (borderSides_ & sdRight) ? 1 : 0, (borderSides_ & sdBottom) ? 1 : 0};
}

void TMorvPanel::AdjustClientRect(RECT& rect) {
    TCustomControl::AdjustClientRect(rect);
    // With all four sides framed, a rectangle of 0, 0, 185, 41 shrinks to 1, 1, 184, 40.
    RECT f = FrameWidths();
    rect.left += f.left;
    rect.top += f.top;
    rect.right -= f.right;
    rect.bottom -= f.bottom;
}

void TMorvPanel::WMEraseBkgnd(TMessage& m) {
    // Paint fills everything itself.
    m.Result = 1;
}

void TMorvPanel::Paint() {
    TCanvas* c = Canvas();
    RECT r = ClientRect();
    if (transparent_ && Parent() && Parent()->Surface()) {
        // The parent has painted first: what it shows behind the panel becomes the background.
        TCanvas parentView;
        parentView.SetImage(Parent()->Surface());
        // BoundsRect is the panel's place in its parent's coordinates, so this copies the piece
        // directly behind the panel. Without a parent surface a transparent panel falls back to
        // its own colour.
        c->CopyRect(r, &parentView, BoundsRect());
    } else {
        c->Brush()->SetColor(Color());
        c->FillRect(r);
    }
    if (picture_->HasGraphic()) {
        TGraphic* g = picture_->Graphic();
        switch (picturePosition_) {
        case TPicturePosition::poStretch:
            c->StretchDraw(r, g);
            break;
        case TPicturePosition::poCenter:
            // A picture larger than the panel gets a negative offset and loses both edges equally:
            // 205 pixels wide in a panel of 185 starts at -10.
            c->Draw((r.Width() - g->Width()) / 2, (r.Height() - g->Height()) / 2, g);
            break;
        case TPicturePosition::poTile:
            // A 60-pixel picture in a 185-pixel panel starts at 0, 60, 120 and 180. The step is at
            // least 1 because a picture of zero size would otherwise loop forever.
            for (int y = 0; y < r.bottom; y += std::max(1, g->Height()))
                for (int x = 0; x < r.right; x += std::max(1, g->Width()))
                    c->Draw(x, y, g);
            break;
        default:
            c->Draw(0, 0, g);
            break;
        }
    }
    if (!Caption().empty()) {
        c->SetFont(Font());
        // A clear brush lets the background and picture show between the letters.
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        RECT t = r;
        AdjustClientRect(t);
        uint32_t align = alignment_ == TAlignment::taCenter         ? DT_CENTER
                         : alignment_ == TAlignment::taRightJustify ? DT_RIGHT
                                                                    : DT_LEFT;
        c->DrawText(Caption(), t, align | DT_VCENTER | DT_SINGLELINE);
    }
    if (borderOuter_ == TFrameStyle::fsNone) return;
    int w = r.Width(), h = r.Height();
    auto line = [&](TColor color, RECT part) {
        c->Brush()->SetColor(color);
        c->FillRect(part);
    };
    // fsFlat keeps this one colour on all sides; raised and lowered frames swap highlight and
    // shadow.
    TColor topLeft = flatColor_, bottomRight = flatColor_;
    if (borderOuter_ == TFrameStyle::fsRaised) {
        topLeft = borderHighlight_;
        bottomRight = borderShadow_;
    } else if (borderOuter_ == TFrameStyle::fsLowered) {
        topLeft = borderShadow_;
        bottomRight = borderHighlight_;
    }
    if (borderSides_ & sdTop) line(topLeft, RECT{0, 0, w, 1});
    if (borderSides_ & sdLeft) line(topLeft, RECT{0, 0, 1, h});
    // Bottom and right come last, so they own the corner pixels they share with left and top.
    if (borderSides_ & sdBottom) line(bottomRight, RECT{0, h - 1, w, h});
    if (borderSides_ & sdRight) line(bottomRight, RECT{w - 1, 0, w, h});
}

} // namespace controls
