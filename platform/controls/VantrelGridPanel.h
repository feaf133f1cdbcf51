// The grid panel of the component package: equal columns and rows inside inner margins,
// a per-cell draw event that may draw over (or instead of) the default, and hit tests of a
// point to a column and a row.
#pragma once

#include <functional>

#include "vcl/Controls.h"

namespace controls {

using namespace vcl;

using TGridCellDrawEvent =
    std::function<void(TObject* Sender, TCanvas* Canvas, int32_t Col, int32_t Row, RECT Rect, bool& Handled)>;

class TVantrelGridPanel : public TCustomControl {
public:
    explicit TVantrelGridPanel(TComponent* owner);

    int32_t ColumnCount() const { return columns_; }
    int32_t RowCount() const { return rows_; }
    // Equal columns and rows (each 100 / count per cent).
    void SetGrid(int32_t columns, int32_t rows);
    int32_t MarginLeft() const { return marginLeft_; }
    int32_t MarginRight() const { return marginRight_; }
    void SetMargins(int32_t left, int32_t right);
    RECT CellRect(int32_t col, int32_t row) const;
    // False when the point is in no cell.
    bool CellAt(POINT p, int32_t& col, int32_t& row) const;

    TGridCellDrawEvent OnBeforeDrawGridCell;

protected:
    void Paint() override;

private:
    int32_t columns_ = 1;
    int32_t rows_ = 1;
    int32_t marginLeft_ = 0;
    int32_t marginRight_ = 0;
};

} // namespace controls
