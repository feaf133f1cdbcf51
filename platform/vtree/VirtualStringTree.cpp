// The tree control's painting and input.
#include "vtree/VirtualStringTree.h"

#include <algorithm>

#include "winapi/Messages.h"

namespace vtree {

using vcl::TBrushStyle;
using vcl::TCanvas;
using vcl::TPenStyle;

namespace {

// Callers test the result with IsRectEmpty to skip what lies outside the view.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r;
    winapi::IntersectRect(r, a, b);
    return r;
}

// The 3-D edge of a plate: light on the left and top, shadow on the right and bottom.
void RaisedEdge(TCanvas* c, const RECT& r) {
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetColor(vcl::clBtnHighlight);
    c->MoveTo(r.left, r.bottom - 1);
    c->LineTo(r.left, r.top);
    c->LineTo(r.right - 1, r.top);
    c->Pen()->SetColor(vcl::clBtnShadow);
    c->MoveTo(r.right - 1, r.top);
    c->LineTo(r.right - 1, r.bottom - 1);
    // LineTo leaves out its end point, so the line must run to r.left - 1 for the pixel at r.left
    // to be drawn.
    c->LineTo(r.left - 1, r.bottom - 1);
}

uint32_t AlignmentFlags(TAlignment a) {
    switch (a) {
    case TAlignment::taRightJustify:
        return vcl::DT_RIGHT;
    case TAlignment::taCenter:
        return vcl::DT_CENTER;
    default:
        return vcl::DT_LEFT;
    }
}

// DT_VCENTER takes effect only together with DT_SINGLELINE. DT_NOPREFIX keeps an ampersand in a
// caption as a plain character, and text too long for its rectangle ends in an ellipsis.
constexpr uint32_t kTextFlags =
    vcl::DT_VCENTER | vcl::DT_SINGLELINE | vcl::DT_NOPREFIX | vcl::DT_END_ELLIPSIS;

} // namespace

TVTStringHeader::TVTStringHeader(TBaseVirtualTree* tree)
    : TVTHeader(tree), font_(std::make_unique<vcl::TFont>()) {}
TVTStringHeader::~TVTStringHeader() = default;

// The header receives the tree's pointer before the TBaseVirtualTree part is constructed. This
// works because the header's constructors only store it; calling the tree from them would reach an
// object that does not exist yet.
TVirtualStringTree::TVirtualStringTree(vcl::TComponent* owner)
    : vcl::TCustomControl(owner),
      TBaseVirtualTree(std::make_unique<TVTStringHeader>(static_cast<TBaseVirtualTree*>(this))) {
    SetTabStop(true);
    SetColor(vcl::clWindow);
    Header().Font()->OnChange = [this](vcl::TObject*) { InvalidateView(); };
}

TVirtualStringTree::~TVirtualStringTree() = default;

// The cast holds because the constructor hands the base a TVTStringHeader.
TVTStringHeader& TVirtualStringTree::Header() {
    return static_cast<TVTStringHeader&>(TBaseVirtualTree::Header());
}
const TVTStringHeader& TVirtualStringTree::Header() const {
    return static_cast<const TVTStringHeader&>(TBaseVirtualTree::Header());
}

void TVirtualStringTree::SetBorderStyle(TBorderStyle style) {
    borderStyle_ = style;
    InvalidateView();
}

// --- geometry

RECT TVirtualStringTree::InnerRect() const {
    // Takes off border, bevel edges and border width in turn, the order in which PaintFrame draws
    // the first two. A client area of 200 by 100 with a single border, all four bevel edges and a
    // border width of 2 leaves 4 to 196 across and 4 to 96 down.
    RECT r = ClientRect();
    if (borderStyle_ == bsSingle) r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (BevelKind() != vcl::TBevelKind::bkNone) {
        const vcl::TBevelEdges e = BevelEdges();
        if (e & vcl::beLeft) ++r.left;
        if (e & vcl::beTop) ++r.top;
        if (e & vcl::beRight) --r.right;
        if (e & vcl::beBottom) --r.bottom;
    }
    const int32_t bw = BorderWidth();
    r = RECT{r.left + bw, r.top + bw, r.right - bw, r.bottom - bw};
    // In a control smaller than its frame the edges would cross; this turns the result into an
    // empty rectangle instead of one with a negative size.
    r.right = std::max(r.left, r.right);
    r.bottom = std::max(r.top, r.bottom);
    return r;
}

RECT TVirtualStringTree::HeaderRect() const {
    RECT r = InnerRect();
    // ViewRect uses the same limit, so header and rows meet without gap or overlap. With 15 pixels
    // of inner height and a header of 19, the header gets all 15 and the rows get none.
    r.bottom = std::min(r.bottom, r.top + Header().VisibleHeight());
    return r;
}

RECT TVirtualStringTree::ViewRect() const {
    RECT r = InnerRect();
    r.top = std::min(r.bottom, r.top + Header().VisibleHeight());
    return r;
}

// The tree's cell and check rectangles count from the corner of the row area, the canvas from that
// of the client area. The mouse handlers make the opposite shift.
RECT TVirtualStringTree::ViewToClient(RECT r) const {
    const RECT view = ViewRect();
    winapi::OffsetRect(r, view.left, view.top);
    return r;
}

void TVirtualStringTree::SyncViewport() {
    // Should setting the viewport size lead back here, for example through InvalidateView, the
    // inner call returns at once instead of recursing.
    if (syncing_) return;
    syncing_ = true;
    const RECT view = ViewRect();
    SetViewportSize(view.Width(), view.Height());
    syncing_ = false;
}

void TVirtualStringTree::InvalidateView() {
    // The viewport is brought up to date even during an update block; only the repaint is held
    // back while the update count is above 0.
    SyncViewport();
    if (UpdateCount() == 0) Invalidate();
}

void TVirtualStringTree::Resize() {
    // Comes before the inherited call, so whatever that call triggers already finds the new
    // viewport size.
    SyncViewport();
    vcl::TCustomControl::Resize();
}

// Asks for the text of each node that GetFirst and GetNext deliver, so the time taken grows with
// the tree. An empty tree still yields the margins, plus the check box space in column 0.
int32_t TVirtualStringTree::GetMaxColumnWidth(TColumnIndex column) {
    TCanvas* c = Canvas();
    // Painting leaves the font of the last cell or header caption on the shared canvas, which
    // would falsify the measurement.
    c->Font()->Assign(Font());
    int32_t widest = 0;
    for (PVirtualNode n = GetFirst(); n; n = GetNext(n))
        widest = std::max(widest, c->TextExtentW(GetText(n, column)).cx);
    int32_t width = widest + 2 * TextMargin + Margin;
    // The space is added for the whole column once check support is on, whether or not a given
    // node shows a box.
    if (column == 0 && TreeOptions.MiscOptions.Contains(toCheckSupport))
        width += kCheckImageLeft + kCheckImageSize;
    return width;
}

// --- painting

void TVirtualStringTree::SetLinePen(TCanvas* c, TColor color) {
    c->Pen()->SetColor(color);
    // A dotted pen needs width 1; a wider one is drawn solid.
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(LineStyle == lsSolid ? TPenStyle::psSolid : TPenStyle::psDot);
}

void TVirtualStringTree::Paint() {
    SyncViewport();
    TCanvas* c = Canvas();
    const RECT client = ClientRect();
    // A clip region left from earlier drawing would cut off the frame and the background.
    c->ResetClip();
    // Must precede header and rows, since it fills the whole client area. That fill is also what
    // shows below the last row, because PaintRows erases only the rows it draws.
    PaintFrame(c, client);
    if (Header().Visible()) PaintHeader(c, HeaderRect());
    PaintRows(c, ViewRect());
    c->ResetClip();
}

void TVirtualStringTree::PaintFrame(TCanvas* c, const RECT& client) {
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(client);
    RECT r = client;
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(Colors.BorderColor);
    if (borderStyle_ == bsSingle) {
        c->Brush()->SetColor(Colors.BorderColor);
        c->FrameRect(r);
        // Moves inside the border just drawn, so that the bevel lines do not overwrite it.
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    if (BevelKind() == vcl::TBevelKind::bkNone) return;
    const vcl::TBevelEdges e = BevelEdges();
    if (e & vcl::beLeft) {
        c->MoveTo(r.left, r.top);
        c->LineTo(r.left, r.bottom);
    }
    if (e & vcl::beTop) {
        c->MoveTo(r.left, r.top);
        c->LineTo(r.right, r.top);
    }
    if (e & vcl::beRight) {
        c->MoveTo(r.right - 1, r.top);
        c->LineTo(r.right - 1, r.bottom);
    }
    if (e & vcl::beBottom) {
        c->MoveTo(r.left, r.bottom - 1);
        c->LineTo(r.right, r.bottom - 1);
    }
}

void TVirtualStringTree::PaintHeader(TCanvas* c, const RECT& area) {
    const TVirtualTreeColumns& columns = Header().Columns();
    const int32_t fixedRight = area.left + columns.FixedWidth();
    // Scrolled columns first, the fixed ones over them.
    for (bool fixedPass : {false, true}) {
        for (TColumnIndex i = 0; i < columns.Count(); ++i) {
            if (columns.IsFixed(i) != fixedPass) continue;
            int32_t left = 0, right = 0;
            if (!columns.GetColumnBounds(i, OffsetX(), left, right)) continue;
            RECT r{area.left + left, area.top, area.left + right, area.bottom};
            RECT clip = area;
            // Keeps a scrolling column from painting under the fixed ones. With a fixed width of
            // 50, a column scrolled to 20 to 100 is drawn from 50 on, while its own rectangle
            // stays whole so that its caption does not shift.
            if (!fixedPass) clip.left = std::max(clip.left, fixedRight);
            clip = Intersect(clip, r);
            if (winapi::IsRectEmpty(clip)) continue;
            // Intersecting can only narrow the clip region. Without the reset, the second column
            // would be cut down to its overlap with the first and vanish.
            c->ResetClip();
            c->IntersectClipRect(clip);
            PaintHeaderColumn(c, columns[i], r);
        }
    }
    // The strip to the right of the last column gets an empty plate. In an area from 0 to 300 with
    // 220 pixels of columns and offset -20, it runs from 200 to 300.
    const int32_t contentRight = area.left + OffsetX() + columns.TotalWidth();
    RECT rest{std::max(area.left, contentRight), area.top, area.right, area.bottom};
    if (rest.right > rest.left) {
        c->ResetClip();
        c->IntersectClipRect(rest);
        PaintHeaderColumn(c, nullptr, rest);
    }
    c->ResetClip();
}

void TVirtualStringTree::PaintHeaderColumn(TCanvas* c, TVirtualTreeColumn* column, const RECT& r) {
    THeaderPaintInfo info;
    info.TargetCanvas = c;
    info.Column = column;
    info.PaintRectangle = r;
    info.TextRectangle = RECT{r.left + TextMargin, r.top, r.right - TextMargin, r.bottom};
    // The null test comes first because the strip beside the columns is painted without a column.
    // It is never shown as pressed and counts as enabled.
    info.IsDownIndex = column && column->Index() == headerDown_;
    info.IsEnabled = !column || column->Options().Contains(coEnabled);
    info.ShowSortGlyph =
        column && Header().Options().Contains(hoShowSortGlyphs) && Header().SortColumn() == column->Index();

    THeaderPaintElements owner;
    if (Header().Options().Contains(hoOwnerDraw) && OnHeaderDrawQueryElements)
        OnHeaderDrawQueryElements(&Header(), info, owner);
    // Elements are left to the application only when it both names some and has a drawing handler.
    // Otherwise the set is emptied, so that everything is drawn here and nothing stays blank.
    if (!owner.Empty() && OnAdvancedHeaderDraw)
        OnAdvancedHeaderDraw(&Header(), info, owner);
    else
        owner = {};

    if (!owner.Contains(hpeBackground)) {
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(vcl::clBtnFace);
        c->FillRect(r);
        RaisedEdge(c, r);
    }
    if (!column) return;
    if (!owner.Contains(hpeText)) {
        c->Font()->Assign(Header().Font());
        // A clear brush lets the plate show through behind the letters; the solid style is put
        // back for later fills.
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        RECT tr = info.TextRectangle;
        // With the glyph left or right it is drawn near the right edge, so the caption gives up 12
        // pixels there. Above or below, it sits in the middle and the caption keeps its width.
        if (info.ShowSortGlyph && column->Layout() != blGlyphBottom && column->Layout() != blGlyphTop)
            tr.right -= 12;
        c->DrawText(column->Text(), tr, AlignmentFlags(column->Alignment()) | kTextFlags);
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
    }
    if (info.ShowSortGlyph && !owner.Contains(hpeSortGlyph)) {
        // A small triangle: up for ascending, down for descending.
        const bool up = Header().SortDirection() == sdAscending;
        // In a header from 0 to 19 with the right edge at 100, the centre is (90, 9): the
        // ascending triangle has its base from 86 to 94 at y 11 and its tip at y 7.
        int32_t cx = r.right - 10, cy = (r.top + r.bottom) / 2;
        if (column->Layout() == blGlyphBottom) {
            cx = (r.left + r.right) / 2;
            cy = r.bottom - 6;
        } else if (column->Layout() == blGlyphTop) {
            cx = (r.left + r.right) / 2;
            cy = r.top + 5;
        }
        c->Pen()->SetStyle(TPenStyle::psSolid);
        c->Pen()->SetColor(vcl::clBtnShadow);
        c->Brush()->SetColor(vcl::clBtnShadow);
        if (up)
            c->Polygon({POINT{cx - 4, cy + 2}, POINT{cx + 4, cy + 2}, POINT{cx, cy - 2}});
        else
            c->Polygon({POINT{cx - 4, cy - 2}, POINT{cx + 4, cy - 2}, POINT{cx, cy + 2}});
    }
}

void TVirtualStringTree::PaintRows(TCanvas* c, const RECT& view) {
    if (winapi::IsRectEmpty(view)) return;
    const TVirtualTreeColumns& columns = Header().Columns();
    const int32_t fixedRight = view.left + columns.FixedWidth();
    uint32_t first = 0, last = 0;
    GetVisibleRange(first, last);
    // The range excludes last, so equal bounds draw nothing.
    for (uint32_t i = first; i < last; ++i) {
        PVirtualNode node = NodeAt(i);
        // Must come before the rectangle, check type and text of the node are read below.
        InitNode(node);
        RECT row = ViewToClient(GetDisplayRect(node, NoColumn));
        // The row is widened to the full view, so that its background also covers the space beside
        // the columns.
        row.left = view.left;
        row.right = view.right;
        TColor itemColor = Color();
        TItemEraseAction erase = eaDefault;
        c->ResetClip();
        c->IntersectClipRect(view);
        // The handler starts from the tree's colour and the default action, and both are read
        // again afterwards. Only eaNone suppresses the fill; any other action fills the row with
        // itemColor.
        if (OnBeforeItemErase) OnBeforeItemErase(this, c, node, row, itemColor, erase);
        if (erase != eaNone) {
            c->Brush()->SetStyle(TBrushStyle::bsSolid);
            c->Brush()->SetColor(itemColor);
            c->FillRect(row);
        }
        // A tree without columns paints each row as one cell with the column NoColumn.
        if (columns.Count() == 0) {
            PaintCell(c, node, NoColumn, row, Intersect(row, view));
            continue;
        }
        for (bool fixedPass : {false, true}) {
            for (TColumnIndex k = 0; k < columns.Count(); ++k) {
                if (columns.IsFixed(k) != fixedPass || !columns[k]->Visible()) continue;
                const RECT cell = ViewToClient(GetDisplayRect(node, k));
                RECT clip = view;
                if (!fixedPass) clip.left = std::max(clip.left, fixedRight);
                clip = Intersect(clip, cell);
                // Leaving here spares the cell handlers and the text lookup for cells that are out
                // of sight.
                if (winapi::IsRectEmpty(clip)) continue;
                PaintCell(c, node, k, cell, clip);
            }
        }
    }
    c->ResetClip();
}

void TVirtualStringTree::PaintCell(TCanvas* c, PVirtualNode node, TColumnIndex column, const RECT& cell,
                                   const RECT& clip) {
    c->ResetClip();
    c->IntersectClipRect(clip);
    const TVirtualTreeColumns& columns = Header().Columns();
    TVirtualTreeColumn* col = columns.IsValidColumn(column) ? columns[column] : nullptr;
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    // A column that follows its parent's colour is not filled, so the row background from
    // PaintRows stays visible.
    if (col && !col->Options().Contains(coParentColor)) {
        c->Brush()->SetColor(col->Color());
        c->FillRect(cell);
    }
    RECT content = cell;
    // Runs after the column colour but before the selection, whose fill covers whatever the
    // handler has painted in a selected cell.
    if (OnBeforeCellPaint) OnBeforeCellPaint(this, c, node, column, cpmPaint, cell, content);

    const TVTPaintOptions paint = TreeOptions.PaintOptions;
    const bool focused = Focused();
    // Without full row selection only the first column is highlighted. The test column <= 0 also
    // admits NoColumn, which is -1, for a tree without columns.
    const bool rowColumn = TreeOptions.SelectionOptions.Contains(toFullRowSelect) || column <= 0;
    // toAlwaysHideSelection wins in every case, while toHideSelection hides the highlight only
    // when the control lacks the focus.
    const bool selected = Selected(node) && rowColumn && !paint.Contains(toAlwaysHideSelection) &&
                          (focused || !paint.Contains(toHideSelection));
    if (selected) {
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(focused ? Colors.FocusedSelectionColor : Colors.UnfocusedSelectionColor);
        c->FillRect(cell);
        c->Brush()->SetColor(focused ? Colors.FocusedSelectionBorderColor
                                     : Colors.UnfocusedSelectionBorderColor);
        c->FrameRect(cell);
    }

    const bool mainColumn = column == 0 || (column == NoColumn && columns.Count() == 0);
    if (mainColumn && TreeOptions.MiscOptions.Contains(toCheckSupport) && node->CheckType != ctNone) {
        const RECT box = ViewToClient(GetCheckRect(node));
        PaintCheckBox(c, box, node->CheckState);
        // Text starts to the right of the box, or further in if content already began there. Nodes
        // without a check type keep their text at the left.
        content.left = std::max(content.left, box.right);
    }

    // The order matters: the font is reset from the previous cell, then takes the selection
    // colour, and OnPaintText comes last so that its changes win.
    c->Font()->Assign(Font());
    if (selected && focused) c->Font()->SetColor(Colors.SelectionTextColor);
    if (OnPaintText) OnPaintText(this, c, node, column, ttNormal);
    const rtl::WideString text = GetText(node, column);
    if (!text.empty()) {
        RECT tr{content.left + TextMargin, content.top, content.right - TextMargin, content.bottom};
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->DrawText(text, tr,
                    AlignmentFlags(col ? col->Alignment() : TAlignment::taLeftJustify) | kTextFlags);
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
    }

    // Grid lines follow all the fills, which would otherwise erase them, and lie on the last pixel
    // row and column inside the cell.
    if (paint.Contains(toShowHorzGridLines)) {
        SetLinePen(c, Colors.GridLineColor);
        c->MoveTo(cell.left, cell.bottom - 1);
        c->LineTo(cell.right, cell.bottom - 1);
    }
    if (paint.Contains(toShowVertGridLines) && col) {
        SetLinePen(c, Colors.GridLineColor);
        c->MoveTo(cell.right - 1, cell.top);
        c->LineTo(cell.right - 1, cell.bottom);
    }
    // The focus rectangle marks a single cell and is inset by one pixel to stay clear of the grid
    // lines and the selection frame.
    if (node == FocusedNode() && column == FocusedColumn() && focused && !paint.Contains(toHideFocusRect))
        c->DrawFocusRect(RECT{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1});
}

void TVirtualStringTree::PaintCheckBox(TCanvas* c, const RECT& box, TCheckState state) {
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(vcl::RGB(128, 128, 128));
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(vcl::clWhite);
    c->Rectangle(box);
    // Pressed states look the same as their normal counterparts. For a box at (0, 0) the tick runs
    // from (3, 7) through (6, 10) to (11, 4), and the pen then returns to width 1.
    if (IsChecked(state)) {
        c->Pen()->SetColor(vcl::RGB(51, 51, 51));
        c->Pen()->SetWidth(2);
        c->MoveTo(box.left + 3, box.top + 7);
        c->LineTo(box.left + 6, box.top + 10);
        c->LineTo(box.left + 11, box.top + 4);
        c->Pen()->SetWidth(1);
    } else if (state == csMixedNormal || state == csMixedPressed) {
        c->Brush()->SetColor(vcl::RGB(51, 51, 51));
        c->FillRect(RECT{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4});
    }
}

// --- input

void TVirtualStringTree::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    if (CanFocus() && !Focused()) SetFocus();
    const RECT header = HeaderRect();
    if (Header().Visible() && y >= header.top && y < header.bottom) {
        // The header's hit tests count x from the left edge of the header, not of the control.
        const int32_t hx = x - header.left;
        const TColumnIndex border = Header().ResizeColumnAt(hx);
        if (border != NoColumn && button == vcl::TMouseButton::mbLeft) {
            TVirtualTreeColumn* col = Header().Columns()[border];
            // A double-click on a border fits the column to its content and starts no drag, so the
            // release that follows has no resize to end.
            if ((shift & vcl::ssDouble) && Header().Options().Contains(hoDblClickResize)) {
                col->SetWidth(GetMaxColumnWidth(border));
            } else {
                resizing_ = border;
                resizeStartX_ = x;
                resizeStartWidth_ = col->Width();
            }
        } else {
            // Beside all columns this stores NoColumn, which differs from InvalidColumn, the mark
            // for no header press. BeforeMouseUp can thus still tell that the press belonged to
            // the header.
            headerDown_ = Header().Columns().ColumnFromPosition(hx, OffsetX());
        }
    } else {
        const RECT view = ViewRect();
        HandleMouseDown(button, shift, x - view.left, y - view.top);
    }
    vcl::TCustomControl::MouseDown(button, shift, x, y);
}

void TVirtualStringTree::MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) {
    // The width is worked out from the start of the drag, not from the last move, so hitting a
    // limit causes no drift. Starting at x 200 with width 50, moving to 100 stops at a minimum of
    // 10, and returning to 200 gives 50 again. The index is checked because the columns may have
    // been cleared during the drag.
    if (resizing_ != NoColumn && Header().Columns().IsValidColumn(resizing_))
        Header().Columns()[resizing_]->SetWidth(resizeStartWidth_ + (x - resizeStartX_));
    vcl::TCustomControl::MouseMove(shift, x, y);
}

bool TVirtualStringTree::BeforeMouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x,
                                       int32_t y) {
    // Reads and clears the drag in one step. True tells the caller that the header has used up the
    // release.
    if (std::exchange(resizing_, NoColumn) != NoColumn) return true;
    const TColumnIndex down = std::exchange(headerDown_, InvalidColumn);
    const RECT header = HeaderRect();
    if (down != InvalidColumn) {
        // A header click counts only when the button is released over the column where it went
        // down. Letting go elsewhere cancels it, yet the release is still kept from the rows.
        if (y >= header.top && y < header.bottom &&
            Header().Columns().ColumnFromPosition(x - header.left, OffsetX()) == down)
            HandleHeaderClick(button, shift, x - header.left, y - header.top);
        InvalidateView();
        return true;
    }
    const RECT view = ViewRect();
    HandleMouseUp(button, shift, x - view.left, y - view.top);
    return false;
}

void TVirtualStringTree::WMLButtonUp(vcl::TMessage& m) {
    // What the header takes (a column click, the end of a border drag) is no click on the
    // tree: OnClick would act on the focused row, which a sort has just moved.
    if (BeforeMouseUp(vcl::TMouseButton::mbLeft, vcl::KeysToShiftState(m.WParam), m.XPos(), m.YPos()))
        SetControlState(ControlState() & ~vcl::csClicked);
    // Must follow the flag change, because the inherited handler raises the click when csClicked
    // is still set.
    vcl::TCustomControl::WMLButtonUp(m);
}

void TVirtualStringTree::WMRButtonUp(vcl::TMessage& m) {
    BeforeMouseUp(vcl::TMouseButton::mbRight, vcl::KeysToShiftState(m.WParam), m.XPos(), m.YPos());
    vcl::TCustomControl::WMRButtonUp(m);
}

void TVirtualStringTree::KeyDown(uint16_t& key, vcl::TShiftState shift) {
    // The inherited call runs the key handler first, which can set key to 0 to keep the tree from
    // acting on it.
    vcl::TCustomControl::KeyDown(key, shift);
    if (key != 0) HandleKeyDown(key, shift);
}

bool TVirtualStringTree::DoMouseWheel(vcl::TShiftState shift, int32_t delta, POINT pos) {
    HandleMouseWheel(shift, delta, pos);
    return true;
}

bool TVirtualStringTree::WheelHandled(TShiftState shift, int32_t wheelDelta, POINT mousePos) {
    // The qualified call goes straight to the inherited version; a plain one would enter the
    // override above and so HandleMouseWheel again.
    return vcl::TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos);
}

void TVirtualStringTree::WndProc(vcl::TMessage& message) {
    if (message.Msg == winapi::WM_GETDLGCODE) {
        // Without this answer a dialog would use the arrow keys to move between controls. Tab is
        // not asked for, so it still leaves the tree.
        message.Result = winapi::DLGC_WANTARROWS | winapi::DLGC_WANTCHARS;
        return;
    }
    vcl::TCustomControl::WndProc(message);
}

} // namespace vtree
