#include "QORPublic.h"

// ControlColors: 0/1 normal frame inner/outer; 2/3 hot frame inner/outer (2 is also the
// outer ring of the blue button, 1 and 3 of the white buttons normal and hot); 4 the
// outline of a read-only edit with some sides; 5 unused; 6/7 error frame inner/outer.

namespace {

using vcl::TColor;

constexpr TColor kWhite = 0xFFFFFF;

// The disabled button's corners, row by row, left to right.
constexpr TColor kTopLeft[3][3] = {
    {0xFFFFFF, 0xFBF9F9, 0xEBE8E7}, {0xFBF9F9, 0xE9E6E4, 0xF0ECEB}, {0xEBE8E7, 0xF0ECEB, 0xF5F2F0}};
constexpr TColor kTopRight[3][3] = {
    {0xEBE7E6, 0xF8F8F6, 0xFFFFFF}, {0xF1EDEC, 0xEBE6E4, 0xF8F8F6}, {0xF5F2F0, 0xF2EFED, 0xE9E6E4}};
constexpr TColor kBottomLeft[3][3] = {
    {0xEAE6E5, 0xF2EEED, 0xF5F2F0}, {0xF5F3F3, 0xEAE7E5, 0xF4F0EE}, {0xFFFFFF, 0xF3F1F1, 0xE8E5E4}};
constexpr TColor kBottomRight[3][3] = {
    {0xF5F2F0, 0xF3F1EE, 0xE9E5E4}, {0xF5F1EF, 0xECE8E6, 0xF3F0F0}, {0xE9E5E4, 0xF2EEEE, 0xFFFFFF}};

void HLine(vcl::TCanvas* c, int32_t x0, int32_t x1, int32_t y, TColor color) {
    for (int32_t x = x0; x <= x1; ++x)
        c->SetPixel(x, y, color);
}

void VLine(vcl::TCanvas* c, int32_t x, int32_t y0, int32_t y1, TColor color) {
    for (int32_t y = y0; y <= y1; ++y)
        c->SetPixel(x, y, color);
}

// One corner: the 3 x 3 block at (bx, by) white but its innermost pixel (ix, iy), which
// takes the inner colour, with its four neighbours in the outer colour.
void Corner(vcl::TCanvas* c, int32_t bx, int32_t by, int32_t ix, int32_t iy, TColor inner, TColor outer) {
    for (int32_t y = by; y < by + 3; ++y)
        for (int32_t x = bx; x < bx + 3; ++x)
            c->SetPixel(x, y, kWhite);
    c->SetPixel(ix, iy, inner);
    c->SetPixel(ix - 1, iy, outer);
    c->SetPixel(ix + 1, iy, outer);
    c->SetPixel(ix, iy - 1, outer);
    c->SetPixel(ix, iy + 1, outer);
}

void Pattern(vcl::TCanvas* c, int32_t x0, int32_t y0, const TColor (&p)[3][3]) {
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t col = 0; col < 3; ++col)
            c->SetPixel(x0 + col, y0 + row, p[row][col]);
}

} // namespace

void SetDefaultControlFont(vcl::TFont* font) {
    font->SetName("微软雅黑");
    font->SetSize(11);
    font->SetHeight(-14);
    font->SetColor(0x333333);
    font->SetCharset(vcl::GB2312_CHARSET);
}

void DrawRoundFrame(vcl::TCanvas* canvas, const vcl::RECT& r, TColor innerColor, TColor outerColor) {
    const int32_t L = r.left, T = r.top, R = r.right, B = r.bottom;
    canvas->Lock();
    HLine(canvas, L, R - 1, T, outerColor);
    HLine(canvas, L, R - 1, B - 1, outerColor);
    VLine(canvas, L, T, B - 1, outerColor);
    VLine(canvas, R - 1, T, B - 1, outerColor);
    HLine(canvas, L + 1, R - 2, T + 1, innerColor);
    HLine(canvas, L + 1, R - 2, B - 2, innerColor);
    VLine(canvas, L + 1, T + 1, B - 2, innerColor);
    VLine(canvas, R - 2, T + 1, B - 2, innerColor);
    Corner(canvas, L, T, L + 2, T + 2, innerColor, outerColor);
    Corner(canvas, R - 3, T, R - 3, T + 2, innerColor, outerColor);
    Corner(canvas, L, B - 3, L + 2, B - 3, innerColor, outerColor);
    Corner(canvas, R - 3, B - 3, R - 3, B - 3, innerColor, outerColor);
    canvas->Unlock();
}

void DrawButtonFrame(vcl::TCanvas* canvas, int32_t width, int32_t height, bool enabled, TColor innerColor,
                     TColor outerColor) {
    if (enabled) {
        DrawRoundFrame(canvas, vcl::RECT{0, 0, width - 1, height - 1}, innerColor, outerColor);
        return;
    }
    const int32_t x = width - 4, y = height - 4;
    canvas->Lock();
    Pattern(canvas, 0, 0, kTopLeft);
    Pattern(canvas, x, 0, kTopRight);
    Pattern(canvas, 0, y, kBottomLeft);
    Pattern(canvas, x, y, kBottomRight);
    canvas->Unlock();
}

void DrawDropArrow(vcl::TCanvas* canvas, vcl::POINT p, bool up, TColor color) {
    canvas->Lock();
    for (int32_t i = 0; i <= 4; ++i) {
        int32_t y = up ? p.y + i : p.y - i;
        canvas->SetPixel(p.x - i, y, color);
        canvas->SetPixel(p.x + i, y, color);
    }
    canvas->Unlock();
}
