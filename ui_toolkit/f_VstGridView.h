// The grid viewer in which every payment view shows its items: a tree of rows with a
// one-row footer of summaries, the column model, the default cell text read from the rows'
// published properties, the look presets, sorting by a header click and check boxes that
// mirror the selection. The frame around the two trees is TVSTFrame (f_frmVST).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VstEditLink.h"
#include "com/ComPtr.h"
#include "com/Interface.h"
#include "f_BusinessIntf_Object.h"
#include "f_PropValue.h"
#include "f_VSTPublic.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vtree/VirtualStringTree.h"

class TVSTFrame;
class TVSTGridViewer;
class TVSTColumn;
class TVSTColumns;
namespace controls {
class TMorvPanel;
}
using controls::TMorvPanel;

using vtree::IVTEditLink;
using vtree::PVirtualNode;
using vtree::TBaseVirtualTree;
using vtree::TColumnIndex;
using vtree::TVirtualStringTree;

// A row of the grid: a counted reference, so no row can go while the grid shows it.
using TVSTRow = com::ComPtr<IBusinessObject>;

// The rows the viewer shows. Taking rows out first clears the tree, so no node of the tree
// ever points at a row that has left the list.
class TVSTRows {
public:
    void Add(IBusinessObject* row) { items_.emplace_back(row); }
    void Add(const TVSTRow& row) { items_.push_back(row); }
    void Clear();
    void Delete(int32_t index);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    IBusinessObject* operator[](int32_t index) const { return items_.at(static_cast<size_t>(index)).Get(); }
    const std::vector<TVSTRow>& Items() const { return items_; }

    // Set by the viewer: runs before rows are taken out.
    std::function<void()> OnRemoving;

private:
    std::vector<TVSTRow> items_;
};

// The footer definition of a column.
class TVSTFooterColumn {
public:
    virtual ~TVSTFooterColumn() = default;

    std::string DisplayFormat;
    TVSTColumn* Column = nullptr;
    // 0 none, 1 sum, 2 minimum, 3 maximum, 4 count, 5 average
    uint8_t SummaryKind = 0;
    vcl::TAlignment Alignment = vcl::TAlignment::taLeftJustify;

    virtual std::string FormatValue(const Variant& value);
    virtual std::string GetDefaultFormat(TVarType varType);
};

// The footer columns in column order; they belong to their columns.
class TVSTFooterColumns {
public:
    explicit TVSTFooterColumns(TVSTColumns* owner) : owner_(owner) {}
    TVSTColumns* Owner() const { return owner_; }
    void Add(TVSTFooterColumn* column) { items_.push_back(column); }
    void Clear() { items_.clear(); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    TVSTFooterColumn* operator[](int32_t index) const { return items_.at(static_cast<size_t>(index)); }

private:
    TVSTColumns* owner_;
    std::vector<TVSTFooterColumn*> items_;
};

class TVSTColumn {
public:
    TVSTColumn();
    ~TVSTColumn();
    TVSTColumn(const TVSTColumn&) = delete;
    TVSTColumn& operator=(const TVSTColumn&) = delete;

    bool Fixed = false;
    int32_t Width = 120;
    std::string FieldName;
    std::string Caption;
    vcl::TAlignment Alignment = vcl::TAlignment::taLeftJustify;
    vcl::TColor Color = vcl::clWindow;
    std::unique_ptr<TVSTFooterColumn> FooterColumn;
    bool Visible = true;
    // 0 numeric, 1 text, 2 by OnCompare, 3 and above not sortable
    uint8_t SortKind = 0;
    // 3 shows yes/no texts
    uint8_t DisplayKind = 0;
    vcl::TCursor Cursor = vcl::crDefault;
    bool Editable = false;

    // The cell font of style 1, made on first use.
    vcl::TFont* Font();

    void SetFixed(bool value) { Fixed = value; }
    void SetWidth(int32_t value) { Width = value; }
    void SetFieldName(const std::string& value) { FieldName = value; }
    void SetCaption(const std::string& value) { Caption = value; }
    void SetAlignment(vcl::TAlignment value) { Alignment = value; }

private:
    std::unique_ptr<vcl::TFont> font_;
};

class TVSTColumns {
public:
    TVSTColumns();
    ~TVSTColumns();
    TVSTColumns(const TVSTColumns&) = delete;
    TVSTColumns& operator=(const TVSTColumns&) = delete;

    TVSTColumn* Add();
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    TVSTColumn* operator[](int32_t index) const { return items_.at(static_cast<size_t>(index)).get(); }
    bool IsValid(int32_t index) const { return index >= 0 && index < Count(); }

    std::unique_ptr<TVSTFooterColumns> FooterColumns;

private:
    std::vector<std::unique_ptr<TVSTColumn>> items_;
};

using TVSTCreateEditorEvent =
    std::function<void(IBusinessObject* row, int32_t column, com::ComPtr<IVTEditLink>& link)>;
using TVSTRowEvent = std::function<void(IBusinessObject* row)>;
using TVSTRowLevelEvent = std::function<void(IBusinessObject* row, int32_t nodeLevel)>;
using TVSTCompareEvent = std::function<void(const Variant& value1, const Variant& value2,
                                            const std::string& fieldName, int32_t& result)>;
using TVSTGetSummaryEvent = std::function<void(TVSTFooterColumn* column, Variant& value, bool& handled)>;
using TVSTSortEvent = std::function<void(TVSTColumn* column, bool ascending)>;

// The event store: the events the grid offers, and the handlers of vstMain's click, editor
// creation and change notification.
class TVSTEvents {
public:
    TVSTEvents(TVSTGridViewer* viewer, TVirtualStringTree* tree);

    TVSTCreateEditorEvent OnCreateEditor;
    TVSTRowEvent OnSelectionChange;
    TVSTRowLevelEvent OnEditDblClick;
    TVSTCompareEvent OnCompare;
    TVSTGetSummaryEvent OnGetSummary;
    TVSTRowLevelEvent OnRowClick;
    TVSTSortEvent OnSort;
    vtree::TVTPaintText OnPaintText;

    // Stores the event and hooks vstMain's editor creation again.
    void SetOnCreateEditor(TVSTCreateEditorEvent event);

    void DoClick(vcl::TObject* sender);
    void DoCreateEditor(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                        com::ComPtr<IVTEditLink>& link);
    void DoChange(TBaseVirtualTree* sender, PVirtualNode node);

private:
    TVSTGridViewer* viewer_;
    TVirtualStringTree* tree_;
};

class TVSTFuncOptions {
public:
    explicit TVSTFuncOptions(TVSTGridViewer* viewer);

    bool CheckBoxes = false;
    bool ShowSummary = true;
    bool GridLines = true;
    bool Sortable = false;
    bool ShowSelectAll = false;

    void SetSortable(bool value);
    void SetCheckBoxes(bool value);
    void SetShowSelectAll(bool value);
    void SetGridLines(bool value);

private:
    TVSTGridViewer* viewer_;
};

class TVSTColors {
public:
    explicit TVSTColors(TVSTGridViewer* viewer) : viewer_(viewer) {}

    vcl::TColor HeaderColor = vcl::clBtnFace;

    void SetHeaderColor(vcl::TColor color);
    void SetFooterColor(vcl::TColor color);
    void SetGridLineColor(vcl::TColor color);

private:
    TVSTGridViewer* viewer_;
};

// Holds vstMain and nothing else.
class TVSTIteator {
public:
    explicit TVSTIteator(TVirtualStringTree* tree) : Tree(tree) {}
    TVirtualStringTree* Tree;
};

// Computes the footer texts.
class TVSTDataSummary {
public:
    explicit TVSTDataSummary(TVSTGridViewer* viewer) : viewer_(viewer) {}
    void Calculate();

    Variant DoSum(const std::string& fieldName);
    Variant DoAvg(const std::string& fieldName);
    Variant DoMin(const std::string& fieldName);
    Variant DoMax(const std::string& fieldName);

private:
    // The extreme value over the rows; Null rows take no part.
    Variant DoExtreme(const std::string& fieldName, int wanted);

    TVSTGridViewer* viewer_;
    const TVSTRows* rows_ = nullptr;
    TVSTColumns* columns_ = nullptr;
    IPropValueObject* propValue_ = nullptr;
};

// Binds the rows and columns to vstMain: node data, default text, painting and check boxes.
class TVSTMainViewer {
public:
    TVSTMainViewer(TVSTGridViewer* viewer, TVirtualStringTree* tree, int32_t style);

    int32_t Style;
    // After SetStyle(4): header cells get a line along the bottom and the right side.
    bool HeaderLines = false;

    void Show();
    // All columns hidden: no nodes, no text handlers, no header.
    void ClearTree();
    const std::vector<TVSTRow>& GetCheckedObjects();
    IBusinessObject* RowOf(PVirtualNode node) const;

    void InitNode(TBaseVirtualTree* sender, PVirtualNode parent, PVirtualNode node,
                  vtree::TVirtualNodeInitStates& states);
    void GetText(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column, vtree::TVSTTextType type,
                 rtl::WideString& text);
    void BeforeCellPaint(TBaseVirtualTree* sender, vcl::TCanvas* canvas, PVirtualNode node,
                         TColumnIndex column, vtree::TVTCellPaintMode mode, vtree::RECT cellRect,
                         vtree::RECT& contentRect);
    void PaintText(TBaseVirtualTree* sender, vcl::TCanvas* canvas, PVirtualNode node, TColumnIndex column,
                   vtree::TVSTTextType type);
    void HeaderDrawQueryElements(vtree::TVTHeader* sender, vtree::THeaderPaintInfo& info,
                                 vtree::THeaderPaintElements& elements);
    void AdvancedHeaderDraw(vtree::TVTHeader* sender, vtree::THeaderPaintInfo& info,
                            vtree::THeaderPaintElements elements);
    void Checked(TBaseVirtualTree* sender, PVirtualNode node);
    void KeyDown(vcl::TObject* sender, uint16_t& key, vcl::TShiftState shift);
    void MouseUp(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int32_t x,
                 int32_t y);
    void MouseMove(vcl::TObject* sender, vcl::TShiftState shift, int32_t x, int32_t y);

private:
    TVSTGridViewer* viewer_;
    TVirtualStringTree* tree_;
    std::unique_ptr<std::vector<TVSTRow>> checked_;
};

// Binds the summaries to vstFooter.
class TVSTFooterViewer {
public:
    TVSTFooterViewer(TVSTGridViewer* viewer, TVirtualStringTree* tree, int32_t style);
    virtual ~TVSTFooterViewer() = default;

    int32_t Style;

    virtual void GetText(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                         vtree::TVSTTextType type, rtl::WideString& text);
    void BeforeCellPaint(TBaseVirtualTree* sender, vcl::TCanvas* canvas, PVirtualNode node,
                         TColumnIndex column, vtree::TVTCellPaintMode mode, vtree::RECT cellRect,
                         vtree::RECT& contentRect);
    void PaintText(TBaseVirtualTree* sender, vcl::TCanvas* canvas, PVirtualNode node, TColumnIndex column,
                   vtree::TVSTTextType type);

private:
    TVSTGridViewer* viewer_;
    TVirtualStringTree* tree_;
};

class TVSTGridViewer {
public:
    // Raises rtl::Exception "AParent can not nil!" for a nil panel.
    explicit TVSTGridViewer(TMorvPanel* AParent);
    ~TVSTGridViewer();
    TVSTGridViewer(const TVSTGridViewer&) = delete;
    TVSTGridViewer& operator=(const TVSTGridViewer&) = delete;

    bool Editable = false;
    int32_t Style = 1;
    TVSTFrame* Frame = nullptr;
    TMorvPanel* ParentPanel = nullptr;
    std::unique_ptr<TVSTMainViewer> MainViewer;
    std::unique_ptr<TVSTFooterViewer> FooterViewer;
    TVSTRows Rows;
    std::unique_ptr<TVSTColumns> Columns;
    std::unique_ptr<TVSTIteator> Iteator;
    std::unique_ptr<TVSTEvents> Events;
    com::ComPtr<IPropValueObject> PropValue;
    std::unique_ptr<TVSTColors> Colors;
    std::unique_ptr<TVSTFuncOptions> Options;
    std::vector<Variant> SummaryValues;
    std::unique_ptr<TVSTDataSummary> Summary;

    void SetStyle(int32_t style);
    void SetEditable(bool value);
    void BuildColumns();
    void BeginUpdate();
    void ShowData();
    void EndUpdate();
    const std::vector<TVSTRow>& GetCheckedObjects() { return MainViewer->GetCheckedObjects(); }

    void SetRowHeight(int32_t h);
    void SetHeaderHeight(int32_t h);
    void SetFooterHeight(int32_t h);

    // The grid's header-click and node-comparison handlers (sorting).
    void HeaderClick(vtree::TVTHeader* sender, TColumnIndex column, vcl::TMouseButton button,
                     vcl::TShiftState shift, int32_t x, int32_t y);
    void CompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2, TColumnIndex column,
                      int32_t& result);

    TVirtualStringTree* vstMain() const;
    TVirtualStringTree* vstFooter() const;

private:
    void BuildHeaderColumns(TVirtualStringTree* tree, bool footer);
    int32_t CaptionMinWidth(const std::string& caption);
};

namespace f_VstGridView {

// The grid's own cell editor: a read-only edit over the cell that shows the cell text for
// selecting and copying, and reports a double click.
class TPropertyEditLink : public TVstEditLink {
public:
    explicit TPropertyEditLink(TVSTRowLevelEvent onEditDblClick);

    bool STDCALL BeginEdit() override;
    bool STDCALL EndEdit() override;
    bool STDCALL PrepareEdit(TBaseVirtualTree* tree, PVirtualNode node, TColumnIndex column) override;
    void STDCALL SetBounds(vtree::RECT r) override;

    void EditKeyDown(vcl::TObject* sender, uint16_t& key, vcl::TShiftState shift);
    void EditDblClick(vcl::TObject* sender);

private:
    TVSTRowLevelEvent onEditDblClick_;
};

} // namespace f_VstGridView
