/*
 * Divides a panel into equal cells between a left and a right margin. CellRect turns a cell into
 * pixels, CellAt turns a point into a cell, and Paint fills the background before offering each
 * cell, row by row, to the draw event.
 */
#include "controls/VantrelGridPanel.h"

#include <algorithm>

namespace controls {

TVantrelGridPanel::TVantrelGridPanel(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 185, 41);
    SetColor(clWhite);
}

void TVantrelGridPanel::SetGrid(int32_t columns, int32_t rows) {
    // Both counts are divisors in CellRect, so they never drop below 1.
    columns_ = std::max(1, columns);
    rows_ = std::max(1, rows);
    Invalidate();
}

void TVantrelGridPanel::SetMargins(int32_t left, int32_t right) {
    marginLeft_ = left;
    marginRight_ = right;
    Invalidate();
}

RECT TVantrelGridPanel::CellRect(int32_t col, int32_t row) const {
    const int32_t inner = Width() - marginLeft_ - marginRight_;
    // Multiplying before dividing spreads the remainder and leaves no gaps: 185 pixels in 3
    // columns give edges at 0, 61, 123 and 185.
    const int32_t left = marginLeft_ + inner * col / columns_;
    const int32_t right = marginLeft_ + inner * (col + 1) / columns_;
    const int32_t top = Height() * row / rows_;
    const int32_t bottom = Height() * (row + 1) / rows_;
    return RECT{left, top, right, bottom};
}

bool TVantrelGridPanel::CellAt(POINT p, int32_t& col, int32_t& row) const {
    const int32_t inner = Width() - marginLeft_ - marginRight_;
    // Points in the margins belong to no cell, and col and row then stay unchanged. The test also
    // keeps zero sizes out of the divisions below.
    if (p.x < marginLeft_ || p.x >= marginLeft_ + inner || p.y < 0 || p.y >= Height() || inner <= 0)
        return false;
    col = std::min(columns_ - 1, (p.x - marginLeft_) * columns_ / inner);
    row = std::min(rows_ - 1, p.y * rows_ / Height());
    return true;
}

void TVantrelGridPanel::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    for (int32_t row = 0; row < rows_; ++row)
        for (int32_t col = 0; col < columns_; ++col) {
            bool handled = false;
            if (OnBeforeDrawGridCell) OnBeforeDrawGridCell(this, c, col, row, CellRect(col, row), handled);
        }
}

} // namespace controls
