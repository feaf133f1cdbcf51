// The tree control: the node model shown in a window of the class library. It paints the
// header (plates, owner-drawn parts, sort glyph), the visible rows only (so a paint costs the
// same for any row count), check boxes, grid lines, selection and focus, and turns mouse,
// keys and wheel into the model's input. Painting events run in this order per row:
// OnBeforeItemErase, then per cell OnBeforeCellPaint, the selection, the check box,
// OnPaintText and the text; the header asks OnHeaderDrawQueryElements which parts
// OnAdvancedHeaderDraw paints.
#pragma once

#include <functional>
#include <memory>

#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vtree/VirtualTree.h"

namespace vtree {

using vcl::TColor;

// The control's header: the model's header with the font of its captions.
class TVTStringHeader : public TVTHeader {
public:
    explicit TVTStringHeader(TBaseVirtualTree* tree);
    ~TVTStringHeader() override;
    vcl::TFont* Font() const { return font_.get(); }

private:
    std::unique_ptr<vcl::TFont> font_;
};

struct TVTColors {
    TColor BorderColor = vcl::clBtnFace;
    TColor DisabledColor = vcl::clBtnShadow;
    TColor DropMarkColor = vcl::clHighlight;
    TColor DropTargetColor = vcl::clHighlight;
    TColor DropTargetBorderColor = vcl::clHighlight;
    TColor FocusedSelectionColor = vcl::clHighlight;
    TColor FocusedSelectionBorderColor = vcl::clHighlight;
    TColor GridLineColor = vcl::clBtnFace;
    TColor TreeLineColor = vcl::clBtnShadow;
    TColor UnfocusedSelectionColor = vcl::clBtnFace;
    TColor UnfocusedSelectionBorderColor = vcl::clBtnFace;
    TColor SelectionRectangleBlendColor = vcl::clHighlight;
    TColor SelectionRectangleBorderColor = vcl::clHighlight;
    TColor SelectionTextColor = vcl::clHighlightText;
};

enum TVTCellPaintMode : uint8_t { cpmPaint, cpmGetContentMargin };
enum TItemEraseAction : uint8_t { eaColor, eaDefault, eaNone };
enum TVTLineStyle : uint8_t { lsDotted, lsSolid };
enum TBorderStyle : uint8_t { bsNone, bsSingle };

enum THeaderPaintElement : uint8_t { hpeBackground, hpeDropMark, hpeHeaderGlyph, hpeSortGlyph, hpeText };
using THeaderPaintElements = TSet<THeaderPaintElement>;

struct THeaderPaintInfo {
    vcl::TCanvas* TargetCanvas = nullptr;
    // nil for the part of the header right of the last column
    TVirtualTreeColumn* Column = nullptr;
    RECT PaintRectangle;
    RECT TextRectangle;
    bool IsHoverIndex = false;
    bool IsDownIndex = false;
    bool IsEnabled = true;
    bool ShowSortGlyph = false;
};

using TVTBeforeCellPaintEvent =
    std::function<void(TBaseVirtualTree* sender, vcl::TCanvas* canvas, PVirtualNode node, TColumnIndex column,
                       TVTCellPaintMode mode, RECT cellRect, RECT& contentRect)>;
using TVTPaintText = std::function<void(TBaseVirtualTree* sender, vcl::TCanvas* canvas, PVirtualNode node,
                                        TColumnIndex column, TVSTTextType textType)>;
using TVTBeforeItemEraseEvent =
    std::function<void(TBaseVirtualTree* sender, vcl::TCanvas* canvas, PVirtualNode node, RECT itemRect,
                       TColor& itemColor, TItemEraseAction& eraseAction)>;
using TVTAdvancedHeaderPaintEvent =
    std::function<void(TVTHeader* sender, THeaderPaintInfo& paintInfo, THeaderPaintElements elements)>;
using TVTHeaderPaintQueryElementsEvent =
    std::function<void(TVTHeader* sender, THeaderPaintInfo& paintInfo, THeaderPaintElements& elements)>;

class TVirtualStringTree : public vcl::TCustomControl, public TBaseVirtualTree {
public:
    explicit TVirtualStringTree(vcl::TComponent* owner);
    ~TVirtualStringTree() override;

    TVTStringHeader& Header() override;
    const TVTStringHeader& Header() const;

    TVTColors Colors;
    TVTLineStyle LineStyle = lsDotted;
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);

    TVTBeforeCellPaintEvent OnBeforeCellPaint;
    TVTPaintText OnPaintText;
    TVTBeforeItemEraseEvent OnBeforeItemErase;
    TVTAdvancedHeaderPaintEvent OnAdvancedHeaderDraw;
    TVTHeaderPaintQueryElementsEvent OnHeaderDrawQueryElements;

    using TBaseVirtualTree::SetText;
    using vcl::TControl::SetText;

    // Client rectangles of the header and of the rows (inside border and bevels).
    RECT HeaderRect() const;
    RECT ViewRect() const;
    RECT ViewToClient(RECT r) const override;
    // Widest text of a column over all nodes, with the margins: what a double click on the
    // column's border makes its width.
    int32_t GetMaxColumnWidth(TColumnIndex column);

protected:
    void Paint() override;
    void Resize() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) override;
    void WMLButtonUp(vcl::TMessage& m) override;
    void WMRButtonUp(vcl::TMessage& m) override;
    void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
    bool DoMouseWheel(vcl::TShiftState shift, int32_t delta, POINT pos) override;
    void WndProc(vcl::TMessage& message) override;

    void InvalidateView() override;
    bool WheelHandled(TShiftState shift, int32_t wheelDelta, POINT mousePos) override;

private:
    RECT InnerRect() const;
    void SyncViewport();
    // True when the header took the button (a column click or a border drag).
    bool BeforeMouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y);
    void PaintFrame(vcl::TCanvas* c, const RECT& client);
    void PaintHeader(vcl::TCanvas* c, const RECT& area);
    void PaintHeaderColumn(vcl::TCanvas* c, TVirtualTreeColumn* column, const RECT& r);
    void PaintRows(vcl::TCanvas* c, const RECT& view);
    void PaintCell(vcl::TCanvas* c, PVirtualNode node, TColumnIndex column, const RECT& cell,
                   const RECT& clip);
    void PaintCheckBox(vcl::TCanvas* c, const RECT& box, TCheckState state);
    void SetLinePen(vcl::TCanvas* c, TColor color);

    TBorderStyle borderStyle_ = bsSingle;
    // Header mouse state.
    TColumnIndex resizing_ = NoColumn;
    int32_t resizeStartX_ = 0;
    int32_t resizeStartWidth_ = 0;
    TColumnIndex headerDown_ = InvalidColumn;
    bool syncing_ = false;
};

} // namespace vtree
