/*
 * Supplies button colours and paints a button face from them. A caller picks colours by preset or
 * by button kind and state, puts them with the caption, glyph and layout into the parameters, and
 * DrawButtonFace paints them in one pass. It draws background and frame, measures the caption,
 * places caption and glyph together, and adds the popup arrow last.
 */
#include "QORButtons.h"

#include "QORPublic.h"

namespace {

using vcl::TColor;

// The rows follow the order of TModalColorStyle after lcsCustom, as the lookup uses the enum value
// less one; a new style needs its row at the same place.
constexpr TColorStylePreset kStyles[] = {
    {0x00C0C0, 0x00FFFF, 0x008080, vcl::clNone, 0x00DFDF, false, TQORSpeedButtonStyle::bsModern},    // gold
    {0xC0C0C0, 0xFFFFFF, 0x808080, vcl::clNone, vcl::clNone, false, TQORSpeedButtonStyle::bsModern}, // chrome
    {0xFF8000, 0xFFFF00, 0xFF0000, vcl::clNone, vcl::clNone, false, TQORSpeedButtonStyle::bsModern}, // blue
    {0x0000FF, 0xC0C0FF, 0x0000C0, vcl::clNone, vcl::clNone, false, TQORSpeedButtonStyle::bsModern}, // red
    {vcl::clBtnFace, 0xB59284, 0xB59284, 0xB59284, 0xDED3D6, true, TQORSpeedButtonStyle::bsNormal},  // flat 1
    {vcl::clBtnFace, 0x000000, 0x000000, 0x24DABC, 0x8CF6E4, true, TQORSpeedButtonStyle::bsNormal},  // flat 2
    {0xECCE94, 0xFCE6D4, 0x000000, vcl::clNone, vcl::clNone, false, TQORSpeedButtonStyle::bsModern}, // aqua
};

// The glyph cell a state shows.
int32_t GlyphCell(const TButtonFaceParams& p, bool down) {
    // Disabled goes before pressed, and pressed before hot. A state whose cell the bitmap lacks
    // falls through, so a pressed button with two cells shows cell 0.
    if (!p.Enabled && p.NumGlyphs > 1) return 1;
    if (down && p.NumGlyphs > 2) return 2;
    if (p.Hot && p.NumGlyphs > 3) return 3;
    return 0;
}

} // namespace

// Null for lcsCustom, which has no preset. Otherwise points into the constant table, so the caller
// must not free it.
const TColorStylePreset* ColorStylePreset(TModalColorStyle style) {
    if (style == TModalColorStyle::lcsCustom) return nullptr;
    return &kStyles[static_cast<int>(style) - 1];
}

TButtonFaceColors ButtonFaceColors(TModalButtonKind kind, bool hot, bool enabled) {
    // Tested first: a disabled button looks the same for every kind, hot or not.
    if (!enabled) return {0xF5F2F0, 0xE8E4E3, vcl::clNone, 0x999999};
    switch (kind) {
    case TModalButtonKind::mbkCancel:
        return hot ? TButtonFaceColors{0xFFF4EA, 0xF48542, ControlColors[3], 0xF48542}
                   : TButtonFaceColors{0xFFFFFF, 0xF48542, ControlColors[1], 0xF48542};
    case TModalButtonKind::mbkClose:
        return hot ? TButtonFaceColors{0xF9F6F4, 0xD8D3D1, ControlColors[3], 0x333333}
                   : TButtonFaceColors{0xFFFFFF, 0xD9D9D9, ControlColors[1], 0x333333};
    case TModalButtonKind::mbkNext:
        return hot ? TButtonFaceColors{0xE6F0FF, 0x086BFF, ControlColors[3], 0x086BFF}
                   : TButtonFaceColors{0xFFFFFF, 0x086BFF, ControlColors[1], 0x086BFF};
    default:
        // Kinds without a case of their own share these colours, and hot makes no difference to
        // them.
        return {0xDB7435, 0xDB7435, ControlColors[2], 0xFFFFFF};
    }
}

void DrawButtonFace(vcl::TCanvas* c, const TButtonFaceParams& p) {
    const int32_t W = p.Width, H = p.Height;
    // A disabled button is never drawn pressed, even if Down is set.
    const bool down = p.Down && p.Enabled;
    const int32_t off =
        (down && (p.Style == TQORSpeedButtonStyle::bsNormal || p.Style == TQORSpeedButtonStyle::bsModern))
            ? 1
            : 0;
    // Held until Unlock at the end; an early return added in between would leave the canvas
    // locked.
    c->Lock();
    if (!p.Transparent) {
        c->Brush()->SetColor(p.Colors.Fill);
        c->Pen()->SetColor(p.Colors.Border);
        c->Pen()->SetStyle(vcl::TPenStyle::psSolid);
        c->Rectangle(0, 0, W, H);
        // The brush is cleared after the fill so that the caption does not paint a box behind
        // itself.
        c->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    }
    DrawButtonFrame(c, W, H, p.Enabled, p.Colors.Border, p.Colors.Outer);

    if (p.Font) c->SetFont(p.Font);
    // Set before the caption is measured, so that the position fits the wider bold text.
    if (down && p.Style == TQORSpeedButtonStyle::bsEncarta)
        c->Font()->SetStyle(c->Font()->Style() | vcl::fsBold);

    const bool hasGlyph = p.Glyph && !p.Glyph->Empty();
    std::string text = p.Caption;
    // A space keeps caption and glyph apart and counts in the measured width. With an empty
    // caption only that space is left, and it is cleared below so that the glyph is centred alone.
    if (hasGlyph) text = p.Layout == TQORSpeedButtonLayout::blGlyphLeft ? " " + p.Caption : p.Caption + " ";
    if (text == " ") text.clear();
    vcl::SIZE ext = c->TextExtent(text);
    const int32_t tw = ext.cx, th = ext.cy;
    // The glyph bitmap is a row of equally wide cells. A count of 0 gives width 0, which avoids
    // the division and skips the drawing below.
    const int32_t gw = (hasGlyph && p.NumGlyphs > 0) ? p.Glyph->Width() / p.NumGlyphs : 0;
    const int32_t gh = hasGlyph ? p.Glyph->Height() : 0;

    int32_t tx = 0, ty = 0, gx = 0, gy = 0;
    const bool side =
        p.Layout == TQORSpeedButtonLayout::blGlyphLeft || p.Layout == TQORSpeedButtonLayout::blGlyphRight;
    if (side) {
        ty = (H - th) / 2;
        gy = (H - gh) / 2;
        const bool left = p.Layout == TQORSpeedButtonLayout::blGlyphLeft;
        switch (p.Alignment) {
        case vcl::TAlignment::taLeftJustify:
            tx = left ? gw + 4 : 4;
            gx = left ? 4 : tw + 4;
            break;
        case vcl::TAlignment::taRightJustify:
            tx = left ? W - 4 - tw : W - 4 - tw - gw;
            gx = left ? W - 4 - tw - gw : W - 4 - gw;
            break;
        case vcl::TAlignment::taCenter: {
            // Caption and glyph are centred as one block: with W 100, tw 40 and gw 16 it starts at
            // 22, so a left glyph is at 22 and the text at 38.
            const int32_t cx = (W - tw - gw) / 2;
            tx = left ? cx + gw : cx;
            gx = left ? cx : cx + tw;
            break;
        }
        }
    } else {
        // Here the two are stacked and centred in height: H 50, th 12 and gh 16 give 11, so a top
        // glyph is at 11 and the text at 27.
        const int32_t d = (H - th - gh) / 2;
        const bool top = p.Layout == TQORSpeedButtonLayout::blGlyphTop;
        ty = top ? d + gh : d;
        gy = top ? d : d + th;
        switch (p.Alignment) {
        case vcl::TAlignment::taLeftJustify:
            tx = 4;
            gx = 4;
            break;
        case vcl::TAlignment::taRightJustify:
            tx = W - 4 - tw;
            gx = W - 4 - gw;
            break;
        case vcl::TAlignment::taCenter:
            tx = (W - tw) / 2;
            gx = (W - gw) / 2;
            break;
        }
    }
    // The pressed look of the normal and modern styles moves caption and glyph by one pixel; frame
    // and arrow stay.
    tx += off;
    ty += off;
    gx += off;
    gy += off;

    c->Font()->SetColor(p.Colors.Text);
    vcl::RECT tr{tx, ty, tx + tw, ty + th};
    c->DrawText(text, tr, vcl::DT_CENTER | vcl::DT_VCENTER);

    if (hasGlyph && gw > 0) {
        const int32_t cell = GlyphCell(p, down);
        // Clips to one cell and shifts the whole bitmap left: cell 2 of width 16 draws it 32
        // pixels before gx. The clip must be reset, or it would cut off the arrow drawn next.
        c->IntersectClipRect(vcl::RECT{gx, gy, gx + gw, gy + gh});
        c->Draw(gx - cell * gw, gy, p.Glyph);
        c->ResetClip();
    }
    if (p.HasPopupMenu && p.Arrow && p.Arrow->HasGraphic())
        c->Draw(W - p.Arrow->Width() - 5, (H - p.Arrow->Height()) / 2, p.Arrow->Graphic());
    c->Unlock();
}
