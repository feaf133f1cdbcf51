// The grid viewer: column model, footer summaries, default cell text, look presets, sorting
// and check boxes over the two trees of TVSTFrame.
#include "f_VstGridView.h"

#include "controls/VantrelEditEx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "f_BusinessIntf_Log.h"
#include "f_GlobalAccessIntf.h"
#include "f_UIIntf.h"
#include "f_frmVST.h"
#include "rtl/DateFormat.h"
#include "rtl/FloatFormat.h"
#include "rtl/FormatSettings.h"
#include "rtl/StrUtils.h"
#include "winapi/MessageQueue.h"

using vcl::RGB;
using vtree::THeaderPaintElements;
using vtree::THeaderPaintInfo;
using vtree::TVTHeader;

namespace {

const char* const kFontName = "微软雅黑";

// A height other than 0 wins and the size is then ignored, which is why callers pass size 0 with
// -14. In the VCL a negative height measures the characters without the leading above them. Colour
// and style stay as they were.
void SetFont(vcl::TFont* f, int32_t charset, const char* name, int32_t size, int32_t height = 0) {
    f->SetCharset(charset);
    f->SetName(name);
    if (height != 0)
        f->SetHeight(height);
    else
        f->SetSize(size);
}

// The locale's currency format for FormatFloat: ",0." and the decimals, with the symbol
// placed as the locale says (its "," and "." quoted so they stay text).
std::string BuildCurrencyFormat() {
    // With the symbol "$" and two decimals, placement 0 gives "$,0.00" and placement 3 gives
    // ",0.00 $". An unknown placement drops the symbol.
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    // A negative count of decimals is raised to 0, because the cast to size_t would turn it into
    // an enormous length.
    std::string cf = ",0." + std::string(static_cast<size_t>(std::max(0, fs.CurrencyDecimals)), '0');
    std::string symbol;
    // A symbol such as "Rs." becomes "Rs'.'"; unquoted, its point would be read as the decimal
    // point of the format.
    for (char ch : fs.CurrencyString) {
        if (ch == ',' || ch == '.')
            symbol += std::string("'") + ch + "'";
        else
            symbol += ch;
    }
    if (symbol.empty()) return cf;
    switch (fs.CurrencyFormat) {
    case 0:
        return symbol + cf;
    case 1:
        return cf + symbol;
    case 2:
        return symbol + " " + cf;
    case 3:
        return cf + " " + symbol;
    default:
        return cf;
    }
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end. "%s;-%s" with ",0.00" gives ",0.00;-,0.00".
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Text order of narrow text: the code-page 936 bytes, ASCII letters without regard to case
// (a byte inside a double-byte character is never folded).
int CompareNarrowText(const std::string& a, const std::string& b) {
    const std::string l = rtl::Utf8ToCp936(a), r = rtl::Utf8ToCp936(b);
    size_t i = 0, j = 0;
    bool trailL = false, trailR = false;
    while (i < l.size() && j < r.size()) {
        // Lower-case letters move up by 32, so "b" against "A" compares 0x42 with 0x41 and gives
        // 1. The second byte of a double-byte character can have the value of a letter, and
        // folding it would turn it into another character.
        auto fold = [](unsigned char ch, bool trail) {
            return (!trail && ch >= 'a' && ch <= 'z') ? static_cast<unsigned char>(ch - 32) : ch;
        };
        const unsigned char x = fold(static_cast<unsigned char>(l[i]), trailL);
        const unsigned char y = fold(static_cast<unsigned char>(r[j]), trailR);
        if (x != y) return x < y ? -1 : 1;
        // A byte from 0x81 up opens a double-byte character unless it is itself the second byte of
        // one. Each side keeps its own flag, worked out from the unfolded byte.
        trailL = !trailL && static_cast<unsigned char>(l[i]) >= 0x81;
        trailR = !trailR && static_cast<unsigned char>(r[j]) >= 0x81;
        ++i;
        ++j;
    }
    // One text has run out with no difference found, so the shorter goes first: "ab" before "ABC",
    // while "ab" and "AB" are equal.
    if (l.size() - i == r.size() - j) return 0;
    return l.size() - i < r.size() - j ? -1 : 1;
}

// The 3-D edge of a plate, on the sides asked for: light left and top, shadow right and bottom.
void RaisedInnerEdge(vcl::TCanvas* c, const vtree::RECT& r, bool leftTop, bool rightBottom) {
    c->Pen()->SetStyle(vcl::TPenStyle::psSolid);
    if (leftTop) {
        c->Pen()->SetColor(vcl::clBtnHighlight);
        c->MoveTo(r.left, r.bottom - 1);
        c->LineTo(r.left, r.top);
        c->LineTo(r.right, r.top);
    }
    if (rightBottom) {
        c->Pen()->SetColor(vcl::clBtnShadow);
        // LineTo leaves out its end point. The first stroke therefore stops above the corner, the
        // second starts on it, and the end at left - 1 makes the line cover the leftmost pixel.
        c->MoveTo(r.right - 1, r.top);
        c->LineTo(r.right - 1, r.bottom - 1);
        c->LineTo(r.left - 1, r.bottom - 1);
    }
}

// If there is no UI service, or it throws a standard exception, the text goes to the log, so the
// message is not lost and the caller carries on.
void ShowPlainMessage(const std::string& text) {
    try {
        com::ComPtr<IUIService> ui;
        GetUIService(ui);
        if (ui) {
            ui->ShowMessage(rtl::W(text), 0);
            return;
        }
    } catch (const std::exception&) {
    }
    LogError(text);
}

} // namespace

// --- TVSTRows

void TVSTRows::Clear() {
    // The nodes hold bare pointers to the rows, so OnRemoving gets its chance to empty the tree
    // while the rows still exist. An empty list returns early and does not raise it.
    if (items_.empty()) return;
    if (OnRemoving) OnRemoving();
    items_.clear();
}

void TVSTRows::Delete(int32_t index) {
    // The index is checked before OnRemoving, so a bad one changes neither the tree nor the list.
    // After a valid delete the whole main tree is empty, not just one node short, and ShowData has
    // to fill it again.
    if (index < 0 || index >= Count())
        throw rtl::ERangeError("List index out of bounds (" + std::to_string(index) + ")");
    if (OnRemoving) OnRemoving();
    items_.erase(items_.begin() + index);
}

// --- TVSTFooterColumn

std::string TVSTFooterColumn::GetDefaultFormat(TVarType varType) {
    // The table is indexed by SummaryKind, so its order must match the switch in
    // TVSTDataSummary::Calculate: none, sum, minimum, maximum, count, average. The part behind the
    // semicolon formats negative numbers. A minimum of currency with the format ",0.00" gives
    // "MIN=,0.00;MIN=-,0.00".
    struct Formats {
        const char* currency;
        const char* date;
        const char* other;
    };
    static const Formats kinds[] = {
        {"", "", ""},
        {"%s;-%s", "", "0.00;-0.00"},
        {"MIN=%s;MIN=-%s", "MIN=", "MIN=0.00;MIN=-0.00"},
        {"MAX=%s;MAX=-%s", "MAX=", "MAX=0.00;MAX=-0.00"},
        {"0", "0", "0"},
        {"AVG=%s;AVG=-%s", "AVG=", "AVG=0.00;AVG=-0.00"},
    };
    // A kind of 6 or more has no entry and would read past the table.
    if (SummaryKind >= std::size(kinds)) return "";
    const Formats& f = kinds[SummaryKind];
    if (varType == varCurrency) return ReplaceAll(f.currency, "%s", BuildCurrencyFormat());
    // For dates this is a plain prefix and not a number format; FormatValue puts it in front of
    // the date text.
    if (varType == varDate) return f.date;
    return f.other;
}

std::string TVSTFooterColumn::FormatValue(const Variant& value) {
    // No value means blank text, so the average of an empty list shows nothing rather than 0.
    if (value.IsNull() || value.IsEmpty()) return "";
    if (SummaryKind == 0) return value.AsString();
    const std::string format = DisplayFormat.empty() ? GetDefaultFormat(value.VarType()) : DisplayFormat;
    // A count (kind 4) is a number even under a date column, so it goes on to FormatFloat.
    if (value.VarType() == varDate && SummaryKind != 4) {
        const rtl::TFormatSettings& fs = rtl::FormatSettings();
        const double d = value.RealValue();
        // The whole part of a date value is the day and the fraction is the time. So 45000 shows a
        // date, 0.25 shows the time 06:00, and 45000.5 shows both.
        const double day = std::trunc(d);
        std::string text;
        if (d == day)
            text = rtl::FormatDateTime(fs.ShortDateFormat, d);
        else if (day == 0)
            text = rtl::FormatDateTime(fs.ShortTimeFormat, d);
        else
            text = rtl::FormatDateTime(fs.ShortDateFormat + " " + fs.ShortTimeFormat, d);
        // DisplayFormat too is taken as literal text here when the value is a date.
        return format + text;
    }
    return rtl::FormatFloat(format, value.AsDouble());
}

// --- TVSTColumn, TVSTColumns

TVSTColumn::TVSTColumn() : FooterColumn(std::make_unique<TVSTFooterColumn>()) {
    // The footer column points back at its owner without owning it. This holds because columns
    // live on the heap behind unique_ptr and do not move when the list grows.
    FooterColumn->Column = this;
}
TVSTColumn::~TVSTColumn() = default;

// Made on first use; the reference stays with the column and must not be freed by the caller.
vcl::TFont* TVSTColumn::Font() {
    if (!font_) font_ = std::make_unique<vcl::TFont>();
    return font_.get();
}

TVSTColumns::TVSTColumns() : FooterColumns(std::make_unique<TVSTFooterColumns>(this)) {}

TVSTColumns::~TVSTColumns() {
    // The footer list holds bare pointers into the columns, so it goes before they do.
    FooterColumns.reset();
    items_.clear();
}

// The footer entry is appended together with the column, so index i means the same column in both
// lists; BuildHeaderColumns depends on that. Moving the unique_ptr into items_ does not move the
// column, so the pointers registered before stay good.
TVSTColumn* TVSTColumns::Add() {
    auto column = std::make_unique<TVSTColumn>();
    column->FooterColumn->Column = column.get();
    FooterColumns->Add(column->FooterColumn.get());
    items_.push_back(std::move(column));
    return items_.back().get();
}

void TVSTColumns::Clear() {
    // Emptied first, for otherwise the footer list would point at deleted columns.
    FooterColumns->Clear();
    items_.clear();
}

// --- TVSTEvents

TVSTEvents::TVSTEvents(TVSTGridViewer* viewer, TVirtualStringTree* tree) : viewer_(viewer), tree_(tree) {
    tree_->OnClick = [this](vcl::TObject* sender) { DoClick(sender); };
    // TVSTMainViewer's constructor has put a handler here that gives out no editor. The events
    // object is built later, so this handler replaces it; in the reverse order no cell would get
    // an editor.
    tree_->OnCreateEditor = [this](TBaseVirtualTree* s, PVirtualNode n, TColumnIndex c,
                                   com::ComPtr<IVTEditLink>& l) { DoCreateEditor(s, n, c, l); };
}

// Hooks the tree again as well as storing the event, so DoCreateEditor is back in place even if
// the tree's handler was replaced meanwhile.
void TVSTEvents::SetOnCreateEditor(TVSTCreateEditorEvent event) {
    OnCreateEditor = std::move(event);
    tree_->OnCreateEditor = [this](TBaseVirtualTree* s, PVirtualNode n, TColumnIndex c,
                                   com::ComPtr<IVTEditLink>& l) { DoCreateEditor(s, n, c, l); };
}

void TVSTEvents::DoClick(vcl::TObject*) {
    PVirtualNode node = tree_->FocusedNode();
    if (!node) return;
    // The row click is reported for any focused row, before and apart from the question whether
    // the cell can be edited.
    if (OnRowClick)
        OnRowClick(viewer_->MainViewer->RowOf(node), static_cast<int32_t>(tree_->GetNodeLevel(node)));
    const TColumnIndex column = tree_->FocusedColumn();
    // Editing needs both the viewer's flag and the column's own; a click outside the columns ends
    // here too.
    if (!viewer_->Editable || !viewer_->Columns->IsValid(column) || !(*viewer_->Columns)[column]->Editable)
        return;
    // Posted and not sent, so the edit begins after this click handler has returned. The node
    // travels as a bare pointer in WParam, the column in LParam.
    winapi::PostMessageW(viewer_->Frame->Handle(), WM_VST_EDITNODE, reinterpret_cast<winapi::WPARAM>(node),
                         static_cast<winapi::LPARAM>(column));
}

// The link is emptied first, so a missing node means no editor. Without a handler from the view,
// the cell gets the read-only edit that reports double clicks to OnEditDblClick.
void TVSTEvents::DoCreateEditor(TBaseVirtualTree*, PVirtualNode node, TColumnIndex column,
                                com::ComPtr<IVTEditLink>& link) {
    link = nullptr;
    if (!node) return;
    link = new f_VstGridView::TPropertyEditLink(OnEditDblClick);
    if (!OnCreateEditor) return;
    // The view decides instead: a link of its own, or none.
    link = nullptr;
    OnCreateEditor(viewer_->MainViewer->RowOf(node), column, link);
}

// The selection is the source and the ticks are derived from it. Checked turns a tick into a
// selection change, which leads back here and brings all ticks into line.
void TVSTEvents::DoChange(TBaseVirtualTree* sender, PVirtualNode node) {
    if (!sender) return;
    if (viewer_->Options->CheckBoxes) {
        uint32_t ticked = 0;
        // The walk covers the top-level nodes, the same ones RootNodeCount counts, so the two
        // numbers can be compared: 3 of 3 selected ticks the select-all box, 2 of 3 clears it.
        for (PVirtualNode n = tree_->GetFirst(); n; n = tree_->GetNextSibling(n)) {
            const bool selected = tree_->Selected(n);
            n->CheckState = selected ? vtree::csCheckedNormal : vtree::csUncheckedNormal;
            if (selected) ++ticked;
        }
        tree_->Invalidate();
        // Ticked only when there is a row and every row is ticked.
        viewer_->Frame->SetSelectAllChecked(tree_->RootNodeCount() > 0 && ticked == tree_->RootNodeCount());
    }
    // A change without a node, as when the selection is cleared, updates the ticks above but is
    // not reported as a selected row.
    if (node && OnSelectionChange) OnSelectionChange(viewer_->MainViewer->RowOf(node));
}

// --- TVSTFuncOptions, TVSTColors

TVSTFuncOptions::TVSTFuncOptions(TVSTGridViewer* viewer) : viewer_(viewer) {
    // This already reaches the main tree, so the viewer must have its frame before the options are
    // made.
    SetSortable(true);
}

// Switching on fills only empty handlers, so one that a view set itself is kept. Switching off
// removes whatever handlers are there, a view's own included.
void TVSTFuncOptions::SetSortable(bool value) {
    Sortable = value;
    TVirtualStringTree* tree = viewer_->vstMain();
    if (!value) {
        tree->OnHeaderClick = nullptr;
        tree->OnCompareNodes = nullptr;
        return;
    }
    TVSTGridViewer* v = viewer_;
    if (!tree->OnHeaderClick)
        tree->OnHeaderClick = [v](TVTHeader* h, TColumnIndex c, vcl::TMouseButton b, vcl::TShiftState s,
                                  int32_t x, int32_t y) { v->HeaderClick(h, c, b, s, x, y); };
    if (!tree->OnCompareNodes)
        tree->OnCompareNodes = [v](TBaseVirtualTree* t, PVirtualNode a, PVirtualNode b, TColumnIndex c,
                                   int32_t& r) { v->CompareNodes(t, a, b, c, r); };
}

// InitNode reads this flag when a node is set up, so the option belongs before the rows are shown;
// nodes already set up keep their check type.
void TVSTFuncOptions::SetCheckBoxes(bool value) {
    CheckBoxes = value;
    TVirtualStringTree* tree = viewer_->vstMain();
    if (!value) {
        // OnChange stays attached; with the option off, DoChange skips the ticks and still reports
        // the selection.
        tree->TreeOptions.MiscOptions -= vtree::toCheckSupport;
        return;
    }
    tree->TreeOptions.MiscOptions += vtree::toCheckSupport;
    TVSTEvents* events = viewer_->Events.get();
    tree->OnChange = [events](TBaseVirtualTree* s, PVirtualNode n) { events->DoChange(s, n); };
}

void TVSTFuncOptions::SetShowSelectAll(bool value) {
    // Without check boxes the call does nothing and ShowSelectAll keeps its value, so
    // SetCheckBoxes(true) has to come first.
    if (!CheckBoxes) return;
    ShowSelectAll = value;
    viewer_->Frame->ShowSelectAll(value);
    if (!value) return;
    // The first column carries the check boxes. Its alignment is lost when the header is rebuilt,
    // which is why BuildColumns calls this method again.
    TVirtualStringTree* tree = viewer_->vstMain();
    if (tree->Header().Columns().Count() > 0)
        tree->Header().Columns()[0]->SetAlignment(vcl::TAlignment::taCenter);
    viewer_->Frame->SetSelectAllColor(viewer_->Colors->HeaderColor);
}

// Set this before the columns are built: CaptionMinWidth adds a pixel when vertical lines are on.
void TVSTFuncOptions::SetGridLines(bool value) {
    GridLines = value;
    auto& paint = viewer_->vstMain()->TreeOptions.PaintOptions;
    if (value) {
        paint += vtree::toShowHorzGridLines;
        paint += vtree::toShowVertGridLines;
    } else {
        paint -= vtree::toShowHorzGridLines;
        paint -= vtree::toShowVertGridLines;
    }
    viewer_->vstMain()->Invalidate();
}

// The select-all box lies in the header and has to change with it. The header painters read
// HeaderColor when they draw, so a repaint is enough for the rest.
void TVSTColors::SetHeaderColor(vcl::TColor color) {
    HeaderColor = color;
    viewer_->Frame->SetSelectAllColor(color);
    viewer_->vstMain()->Invalidate();
}

// Selection colours are made equal to the background, so the footer row does not stand out when it
// takes the focus.
void TVSTColors::SetFooterColor(vcl::TColor color) {
    TVirtualStringTree* footer = viewer_->vstFooter();
    footer->SetColor(color);
    footer->Colors.FocusedSelectionColor = color;
    footer->Colors.FocusedSelectionBorderColor = color;
    footer->Colors.SelectionRectangleBlendColor = color;
    footer->Colors.SelectionRectangleBorderColor = color;
    footer->Invalidate();
}

void TVSTColors::SetGridLineColor(vcl::TColor color) {
    viewer_->vstMain()->Colors.GridLineColor = color;
    viewer_->vstMain()->Invalidate();
}

// --- TVSTDataSummary

void TVSTDataSummary::Calculate() {
    // DoSum, DoMin, DoMax and DoAvg read these three pointers, so they work only once they are set
    // here.
    rows_ = &viewer_->Rows;
    columns_ = viewer_->Columns.get();
    propValue_ = viewer_->PropValue.Get();
    std::vector<Variant>& values = viewer_->SummaryValues;
    // There is one entry for each column, at the column's index, because the footer looks its text
    // up by that index. Columns without a summary keep "--".
    values.assign(static_cast<size_t>(columns_->Count()), Variant("--"));
    const TVSTGetSummaryEvent& onGetSummary = viewer_->Events->OnGetSummary;
    for (int32_t i = 0; i < columns_->Count(); ++i) {
        TVSTColumn* column = (*columns_)[i];
        TVSTFooterColumn* footer = column->FooterColumn.get();
        if (footer->SummaryKind == 0) continue;
        if (onGetSummary) {
            // A fresh pair for every column: one column's answer never leaks into the next.
            Variant value;
            bool handled = false;
            onGetSummary(footer, value, handled);
            // An answer from the view replaces the built-in summary but still goes through
            // FormatValue. If handled stays false, the value is ignored and the switch below
            // decides.
            if (handled) {
                values[i] = Variant(footer->FormatValue(value));
                continue;
            }
        }
        switch (footer->SummaryKind) {
        case 1:
            values[i] = Variant(footer->FormatValue(DoSum(column->FieldName)));
            break;
        case 2:
            values[i] = Variant(footer->FormatValue(DoMin(column->FieldName)));
            break;
        case 3:
            values[i] = Variant(footer->FormatValue(DoMax(column->FieldName)));
            break;
        case 4:
            // Counts the rows themselves; the field and its blanks play no part.
            values[i] = Variant(footer->FormatValue(Variant(rows_->Count())));
            break;
        case 5:
            values[i] = Variant(footer->FormatValue(DoAvg(column->FieldName)));
            break;
        default:
            break;
        }
    }
}

// A row that fails is logged and left out, and the loop goes on: 10, a failing row and 5 give 15.
// The try stands inside the loop for that reason.
Variant TVSTDataSummary::DoSum(const std::string& fieldName) {
    long double sum = 0;
    for (const TVSTRow& row : rows_->Items()) {
        try {
            Variant v = propValue_->GetPropValue(row.Get(), fieldName);
            if (v.IsNull()) {
                // Not a published property of ours: ask the object for the text by name.
                rtl::WideString text;
                row->GetPropertyTextByName(rtl::W(fieldName), text);
                v = Variant(rtl::U8(text));
            }
            sum += v.AsDouble();
        } catch (const std::exception& e) {
            LogError("[TVSTDataSummary.DoSum]字段[" + fieldName + "]" + rtl::ExceptionMessage(e));
        }
    }
    return Variant(static_cast<double>(sum));
}

Variant TVSTDataSummary::DoAvg(const std::string& fieldName) {
    // No rows, no average.
    if (rows_->Empty()) return Variant::Null();
    // The divisor is the number of rows, so a row that adds nothing to the sum still counts: 4, 8
    // and 0 give 12 / 3 = 4.
    return Variant(DoSum(fieldName).AsDouble() / rows_->Count());
}

Variant TVSTDataSummary::DoMin(const std::string& fieldName) {
    return DoExtreme(fieldName, -1);
}
Variant TVSTDataSummary::DoMax(const std::string& fieldName) {
    return DoExtreme(fieldName, 1);
}

// The parameter wanted is the comparison result that makes a value the new best: -1 for the
// minimum, 1 for the maximum. With 5, 3, 8 and -1, the 3 replaces the 5 and the 8 is passed over,
// leaving 3. Equal values keep the earlier one, and a list without values yields Null, shown as
// blank.
Variant TVSTDataSummary::DoExtreme(const std::string& fieldName, int wanted) {
    // Starts from the first value there is, so the extremes are those of the rows alone.
    Variant best = Variant::Null();
    for (const TVSTRow& row : rows_->Items()) {
        Variant v = propValue_->GetPropValue(row.Get(), fieldName);
        if (v.IsNull() || v.IsEmpty()) continue;
        if (best.IsNull() || CompareVariants(v, best) == wanted) best = std::move(v);
    }
    return best;
}

// --- TVSTMainViewer

TVSTMainViewer::TVSTMainViewer(TVSTGridViewer* viewer, TVirtualStringTree* tree, int32_t style)
    : Style(style), viewer_(viewer), tree_(tree) {
    // These handlers capture this object, so the tree must be gone, or silent, before the object
    // is destroyed; the viewer's destructor frees the frame first. OnInitNode and OnGetText are
    // missing here because Show installs them and ClearTree takes them off.
    tree_->OnBeforeCellPaint = [this](TBaseVirtualTree* s, vcl::TCanvas* c, PVirtualNode n, TColumnIndex col,
                                      vtree::TVTCellPaintMode m, vtree::RECT r,
                                      vtree::RECT& content) { BeforeCellPaint(s, c, n, col, m, r, content); };
    tree_->OnAdvancedHeaderDraw = [this](TVTHeader* h, THeaderPaintInfo& i, THeaderPaintElements e) {
        AdvancedHeaderDraw(h, i, e);
    };
    tree_->OnHeaderDrawQueryElements = [this](TVTHeader* h, THeaderPaintInfo& i, THeaderPaintElements& e) {
        HeaderDrawQueryElements(h, i, e);
    };
    tree_->OnPaintText = [this](TBaseVirtualTree* s, vcl::TCanvas* c, PVirtualNode n, TColumnIndex col,
                                vtree::TVSTTextType t) { PaintText(s, c, n, col, t); };
    tree_->OnChecked = [this](TBaseVirtualTree* s, PVirtualNode n) { Checked(s, n); };
    tree_->OnKeyDown = [this](vcl::TObject* s, uint16_t& key, vcl::TShiftState shift) {
        KeyDown(s, key, shift);
    };
    tree_->OnMouseUp = [this](vcl::TObject* s, vcl::TMouseButton b, vcl::TShiftState shift, int32_t x,
                              int32_t y) { MouseUp(s, b, shift, x, y); };
    tree_->OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState shift, int32_t x, int32_t y) {
        MouseMove(s, shift, x, y);
    };
    tree_->OnCreateEditor = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex,
                               com::ComPtr<IVTEditLink>& link) { link = nullptr; };
    tree_->OnBeforeItemErase = [](TBaseVirtualTree*, vcl::TCanvas*, PVirtualNode, vtree::RECT, vcl::TColor&,
                                  vtree::TItemEraseAction&) {};
}

// The pointer is borrowed from the row list and lasts no longer than the row does. A node that was
// not given a row yields null, so check before use.
IBusinessObject* TVSTMainViewer::RowOf(PVirtualNode node) const {
    return static_cast<IBusinessObject*>(tree_->GetNodeData(node));
}

// May be called again and again: it restores what ClearTree removed and leaves handlers that are
// already set, including a view's own.
void TVSTMainViewer::Show() {
    tree_->Header().SetOptions(tree_->Header().Options() + vtree::hoVisible);
    if (!tree_->OnInitNode)
        tree_->OnInitNode = [this](TBaseVirtualTree* s, PVirtualNode p, PVirtualNode n,
                                   vtree::TVirtualNodeInitStates& st) { InitNode(s, p, n, st); };
    if (!tree_->OnGetText)
        tree_->OnGetText = [this](TBaseVirtualTree* s, PVirtualNode n, TColumnIndex c, vtree::TVSTTextType t,
                                  rtl::WideString& text) { GetText(s, n, c, t, text); };
    // The handlers above must be in place by now, since the new nodes get their rows through
    // OnInitNode and their text through OnGetText.
    tree_->SetRootNodeCount(static_cast<uint32_t>(viewer_->Rows.Count()));
    if (viewer_->Rows.Empty()) {
        tree_->Clear();
        // With no rows left, the select-all box must not stay ticked from an earlier list.
        viewer_->Frame->SetSelectAllChecked(false);
    }
}

// Used when no column is visible: nodes, handlers and header all go, and Show brings them back.
void TVSTMainViewer::ClearTree() {
    tree_->Clear();
    tree_->OnInitNode = nullptr;
    tree_->OnGetText = nullptr;
    tree_->SetRootNodeCount(0);
    tree_->Header().SetOptions(tree_->Header().Options() - vtree::hoVisible);
}

// Reads the selection and not the ticks, which DoChange keeps equal to it. The returned list is a
// member that the next call empties and refills, so a caller that needs it longer must copy it.
const std::vector<TVSTRow>& TVSTMainViewer::GetCheckedObjects() {
    if (!checked_) checked_ = std::make_unique<std::vector<TVSTRow>>();
    checked_->clear();
    for (PVirtualNode n = tree_->GetFirstSelected(); n; n = tree_->GetNextSelected(n))
        if (IBusinessObject* row = RowOf(n)) checked_->emplace_back(row);
    return *checked_;
}

void TVSTMainViewer::InitNode(TBaseVirtualTree*, PVirtualNode, PVirtualNode node,
                              vtree::TVirtualNodeInitStates&) {
    const TVSTRows& rows = viewer_->Rows;
    if (rows.Empty()) return;
    // A node is tied to a row by position: node 4 gets the fifth row. A node past the end of the
    // list stays without a row, and GetText then shows it blank.
    if (static_cast<int32_t>(node->Index) < rows.Count())
        node->Data = rows[static_cast<int32_t>(node->Index)];
    node->CheckType = viewer_->Options->CheckBoxes ? vtree::ctCheckBox : vtree::ctNone;
}

void TVSTMainViewer::GetText(TBaseVirtualTree*, PVirtualNode node, TColumnIndex column, vtree::TVSTTextType,
                             rtl::WideString& text) {
    // For a negative column the text is left as it came. From the next line on it is empty, so
    // each early return below shows a blank cell.
    if (column < 0) return;
    text.clear();
    const TVSTColumns& columns = *viewer_->Columns;
    if (!node || viewer_->Rows.Empty() || column >= columns.Count() || columns[column]->FieldName.empty())
        return;
    IBusinessObject* row = RowOf(node);
    if (!row) return;
    const TVSTColumn* c = columns[column];
    const Variant v = viewer_->PropValue->GetPropValue(row, c->FieldName);
    std::string s = v.AsString();
    // Display kind 3 reduces the value to yes or no: "1", "true" in any case and "是" give "是";
    // anything else, a blank included, gives "否".
    if (c->DisplayKind == 3)
        s = (s == "1" || rtl::SameText(s, "true") || rtl::AnsiSameText(s, "是")) ? "是" : "否";
    text = rtl::W(s);
}

void TVSTMainViewer::BeforeCellPaint(TBaseVirtualTree*, vcl::TCanvas* canvas, PVirtualNode node,
                                     TColumnIndex column, vtree::TVTCellPaintMode, vtree::RECT cellRect,
                                     vtree::RECT&) {
    const TVSTColumns& columns = *viewer_->Columns;
    if (columns.Count() == 0 || !node) return;
    const bool editable = viewer_->Editable;
    const bool editableColumn = columns.IsValid(column) && columns[column]->Editable;
    // Index starts at 0, so the second, fourth and sixth rows are the tinted ones.
    const bool odd = node->Index % 2 == 1;
    vcl::TBrush* brush = canvas->Brush();
    brush->SetStyle(vcl::TBrushStyle::bsSolid);
    switch (Style) {
    case 1:
        if (!columns.IsValid(column)) return;
        brush->SetColor(columns[column]->Color);
        canvas->FillRect(cellRect);
        return;
    case 2:
        // A grid for reading gets striped rows. An editable one drops the stripes and greys the
        // columns that cannot be edited, so the white cells are those open to input.
        if (!editable)
            brush->SetColor(odd ? RGB(242, 242, 242) : vcl::clWhite);
        else
            brush->SetColor(editableColumn ? vcl::clWhite : RGB(249, 249, 249));
        canvas->FillRect(cellRect);
        return;
    case 3:
        if (!editable)
            brush->SetColor(odd ? RGB(250, 250, 250) : vcl::clWhite);
        else
            brush->SetColor(editableColumn ? vcl::clWhite : RGB(249, 249, 249));
        // With several rows selected, the green plate goes to the first alone. Pen and brush share
        // one colour so that Rectangle shows no border.
        if (tree_->Selected(node) && node == tree_->GetFirstSelected()) {
            brush->SetColor(RGB(208, 234, 213));
            canvas->Pen()->SetColor(RGB(208, 234, 213));
            canvas->Rectangle(cellRect);
        }
        return;
    case 4:
        brush->SetColor(editable && !editableColumn ? RGB(249, 249, 249) : vcl::clWhite);
        canvas->Font()->SetName(kFontName);
        canvas->Font()->SetSize(10);
        canvas->FillRect(cellRect);
        return;
    default:
        return;
    }
}

void TVSTMainViewer::PaintText(TBaseVirtualTree* sender, vcl::TCanvas* canvas, PVirtualNode node,
                               TColumnIndex column, vtree::TVSTTextType type) {
    const TVSTColumns& columns = *viewer_->Columns;
    // The footer and header are built from the same columns, but a column index beyond the list
    // has no settings to paint with and ends here, before the view is asked.
    if (column >= columns.Count()) return;
    // A handler of the view replaces the built-in look completely. The footer raises the same
    // event, so a handler tells the two trees apart by sender.
    if (viewer_->Events->OnPaintText) {
        viewer_->Events->OnPaintText(sender, canvas, node, column, type);
        return;
    }
    if (!node) return;
    const bool selected = tree_->Selected(node);
    vcl::TFont* font = canvas->Font();
    switch (Style) {
    case 1:
        if (column < 0) return;
        // The column's font is copied to the canvas before the white is set, so selection does not
        // alter the column's own font.
        font->Assign(columns[column]->Font());
        if (selected) font->SetColor(vcl::clWhite);
        return;
    case 2:
        SetFont(font, vcl::ANSI_CHARSET, kFontName, 9);
        font->SetColor(selected ? vcl::clWhite : vcl::clBlack);
        return;
    case 3:
        SetFont(font, vcl::ANSI_CHARSET, kFontName, 9);
        if (selected) {
            font->SetColor(RGB(51, 51, 51));
            canvas->Brush()->SetColor(RGB(229, 247, 223));
        } else {
            font->SetColor(RGB(85, 85, 85));
        }
        return;
    case 4:
        SetFont(font, vcl::GB2312_CHARSET, kFontName, 0, -14);
        font->SetColor(RGB(51, 51, 51));
        if (selected) canvas->Brush()->SetColor(RGB(229, 247, 223));
        return;
    default:
        return;
    }
}

// Claims the background alone, so AdvancedHeaderDraw paints that and the tree goes on drawing
// caption and sort mark itself.
void TVSTMainViewer::HeaderDrawQueryElements(TVTHeader*, THeaderPaintInfo&, THeaderPaintElements& elements) {
    elements = {vtree::hpeBackground};
}

void TVSTMainViewer::AdvancedHeaderDraw(TVTHeader*, THeaderPaintInfo& info, THeaderPaintElements elements) {
    if (!elements.Contains(vtree::hpeBackground)) return;
    vcl::TCanvas* c = info.TargetCanvas;
    const vtree::RECT r = info.PaintRectangle;
    c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
    c->Pen()->SetStyle(vcl::TPenStyle::psSolid);
    const vcl::TColor headerColor = viewer_->Colors->HeaderColor;
    switch (Style) {
    case 3:
        // Style 3 uses fixed greys; HeaderColor has no effect on this header plate.
        c->Pen()->SetColor(RGB(224, 224, 224));
        SetFont(c->Font(), c->Font()->Charset(), kFontName, 9);
        c->Brush()->SetColor(RGB(242, 242, 242));
        c->Rectangle(r);
        RaisedInnerEdge(c, r, true, false);
        return;
    case 4:
        c->Brush()->SetColor(headerColor);
        c->Pen()->SetColor(RGB(236, 237, 241));
        c->FillRect(r);
        // LineTo leaves out its end point, so ending at r.right and r.bottom fills the last pixel
        // inside the rectangle. SetStyle switches these lines on for style 4.
        if (HeaderLines) {
            c->MoveTo(r.left, r.bottom - 1);
            c->LineTo(r.right, r.bottom - 1);
            c->MoveTo(r.right - 1, r.top);
            c->LineTo(r.right - 1, r.bottom);
        }
        return;
    default:
        // Styles 1 and 2 come here: the plate takes HeaderColor and is shaded at its right and
        // bottom.
        c->Brush()->SetColor(headerColor);
        c->FillRect(r);
        RaisedInnerEdge(c, r, false, true);
        return;
    }
}

void TVSTMainViewer::Checked(TBaseVirtualTree*, PVirtualNode node) {
    // A tick selects the row, a cleared tick deselects it; the change notification then
    // derives every tick from the selection again.
    tree_->SetSelected(node, vtree::IsChecked(node->CheckState));
}

void TVSTMainViewer::KeyDown(vcl::TObject*, uint16_t& key, vcl::TShiftState shift) {
    const bool ctrlAlone = (shift & vcl::ssCtrl) && !(shift & (vcl::ssShift | vcl::ssAlt));
    // The key code for A is the same with or without capitals, so 'A' is enough. Shift or Alt held
    // as well makes it another shortcut.
    if (!ctrlAlone || key != 'A') return;
    // Writes the ticks alone. The key is left unchanged, so the tree still handles it in its own
    // way afterwards.
    for (PVirtualNode n = tree_->GetFirst(); n; n = tree_->GetNextSibling(n))
        n->CheckState = vtree::csCheckedNormal;
    tree_->Invalidate();
}

void TVSTMainViewer::MouseUp(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int32_t, int32_t) {
    // Works from the selection and not from the mouse position, so releasing the button beside the
    // rows ticks the first selected row as well.
    if (PVirtualNode n = tree_->GetFirstSelected()) {
        n->CheckState = vtree::csCheckedNormal;
        tree_->Invalidate();
    }
}

void TVSTMainViewer::MouseMove(vcl::TObject*, vcl::TShiftState, int32_t x, int32_t) {
    const TColumnIndex column = tree_->GetColumnAt(x - tree_->ViewRect().left);
    const TVSTColumns& columns = *viewer_->Columns;
    // Beside the columns the default is set explicitly, for otherwise the cursor of the last
    // column would stay.
    tree_->SetCursor(columns.IsValid(column) ? columns[column]->Cursor : vcl::crDefault);
}

// --- TVSTFooterViewer

TVSTFooterViewer::TVSTFooterViewer(TVSTGridViewer* viewer, TVirtualStringTree* tree, int32_t style)
    : Style(style), viewer_(viewer), tree_(tree) {
    // As in the main viewer, the handlers capture this object, so the footer tree has to go first.
    tree_->OnGetText = [this](TBaseVirtualTree* s, PVirtualNode n, TColumnIndex c, vtree::TVSTTextType t,
                              rtl::WideString& text) { GetText(s, n, c, t, text); };
    tree_->OnBeforeCellPaint = [this](TBaseVirtualTree* s, vcl::TCanvas* c, PVirtualNode n, TColumnIndex col,
                                      vtree::TVTCellPaintMode m, vtree::RECT r,
                                      vtree::RECT& content) { BeforeCellPaint(s, c, n, col, m, r, content); };
    tree_->OnPaintText = [this](TBaseVirtualTree* s, vcl::TCanvas* c, PVirtualNode n, TColumnIndex col,
                                vtree::TVSTTextType t) { PaintText(s, c, n, col, t); };
}

void TVSTFooterViewer::GetText(TBaseVirtualTree*, PVirtualNode, TColumnIndex column, vtree::TVSTTextType,
                               rtl::WideString& text) {
    // The footer has a single row, so the column alone finds the text. The size is checked because
    // the columns can be built before Calculate has run; until then the cells are blank.
    const std::vector<Variant>& values = viewer_->SummaryValues;
    text = column >= 0 && static_cast<size_t>(column) < values.size()
               ? values[static_cast<size_t>(column)].AsWide()
               : rtl::WideString();
}

void TVSTFooterViewer::BeforeCellPaint(TBaseVirtualTree*, vcl::TCanvas* canvas, PVirtualNode, TColumnIndex,
                                       vtree::TVTCellPaintMode, vtree::RECT cellRect, vtree::RECT&) {
    canvas->Pen()->SetStyle(vcl::TPenStyle::psSolid);
    canvas->Pen()->SetColor(RGB(244, 246, 249));
    // The clear brush makes Rectangle draw just the outline and keep the footer colour underneath.
    // It is set back to solid afterwards so that later painting fills again.
    canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    canvas->Rectangle(cellRect);
    canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
}

void TVSTFooterViewer::PaintText(TBaseVirtualTree* sender, vcl::TCanvas* canvas, PVirtualNode node,
                                 TColumnIndex column, vtree::TVSTTextType type) {
    if (viewer_->Events->OnPaintText) {
        viewer_->Events->OnPaintText(sender, canvas, node, column, type);
        return;
    }
    // Styles other than 3 keep the font that the tree itself has set.
    if (Style != 3) return;
    SetFont(canvas->Font(), vcl::ANSI_CHARSET, kFontName, 9);
    canvas->Font()->SetColor(RGB(85, 85, 85));
}

// --- TVSTGridViewer

namespace {
// Puts a tree's OnColumnResize back on every way out.
class ColumnResizeOff {
public:
    // While this object lives, width changes made by code do not reach the column resize handler.
    // Guards may be nested: the inner one saves and restores an empty handler. The tree must
    // outlive the guard.
    explicit ColumnResizeOff(TVirtualStringTree* tree) : tree_(tree), saved_(tree->OnColumnResize) {
        tree_->OnColumnResize = nullptr;
    }
    ~ColumnResizeOff() { tree_->OnColumnResize = saved_; }

private:
    TVirtualStringTree* tree_;
    vtree::TVTHeaderNotifyEvent saved_;
};
} // namespace

TVSTGridViewer::TVSTGridViewer(TMorvPanel* AParent) {
    // Checked before anything is made, so a refused viewer leaves nothing behind.
    if (!AParent) throw rtl::Exception("AParent can not nil!");
    Style = 1;
    Frame = vcl::NewObject<TVSTFrame>(nullptr);
    // The frame can be freed together with its panel. Clearing the pointer then keeps the
    // destructor from freeing it a second time.
    Frame->OnFreed = [this] { Frame = nullptr; };
    ParentPanel = AParent;
    PropValue = NewPropValueObject();
    // The order from here on matters. Both viewers need the frame's trees, the events object must
    // follow the main viewer to win the editor hook, and the options reach for the main tree as
    // soon as they are made.
    MainViewer = std::make_unique<TVSTMainViewer>(this, Frame->vstMain, Style);
    FooterViewer = std::make_unique<TVSTFooterViewer>(this, Frame->vstFooter, Style);
    // Empties the main tree before rows are deleted, so no node is left pointing at one. The frame
    // may be gone already, hence the check.
    Rows.OnRemoving = [this] {
        if (Frame) Frame->vstMain->Clear();
    };
    Columns = std::make_unique<TVSTColumns>();
    Iteator = std::make_unique<TVSTIteator>(Frame->vstMain);
    Events = std::make_unique<TVSTEvents>(this, Frame->vstMain);
    Colors = std::make_unique<TVSTColors>(this);
    Options = std::make_unique<TVSTFuncOptions>(this);
    Summary = std::make_unique<TVSTDataSummary>(this);
}

TVSTGridViewer::~TVSTGridViewer() {
    // The frame goes first: its trees point at the rows, never the other way round. A frame
    // that went with its panel already is not freed again.
    if (TVSTFrame* frame = Frame) {
        // The callback is cut before Free, so the frame does not call back into a viewer that is
        // being destroyed.
        frame->OnFreed = nullptr;
        Frame = nullptr;
        // Taken off the panel while it is whole, so the panel forgets it completely.
        frame->SetParent(nullptr);
        frame->Free();
    }
    // The handler captures this object, so it goes before the members are destroyed and rows
    // removed later cannot call it.
    Rows.OnRemoving = nullptr;
}

// Needs a living frame: the pointer is null once the frame has gone with its panel.
TVirtualStringTree* TVSTGridViewer::vstMain() const {
    return Frame->vstMain;
}
TVirtualStringTree* TVSTGridViewer::vstFooter() const {
    return Frame->vstFooter;
}

void TVSTGridViewer::SetStyle(int32_t style) {
    // Style 1 is the starting look and cannot be chosen again here; any other value outside 2 to 4
    // leaves the grid as it is.
    if (style < 2 || style > 4) return;
    Style = style;
    // Each viewer paints by its own copy of the style, so all three must be changed together.
    MainViewer->Style = style;
    FooterViewer->Style = style;
    TVirtualStringTree* main = vstMain();
    vcl::TFont* headerFont = main->Header().Font();
    switch (style) {
    case 2:
        SetHeaderHeight(36);
        SetRowHeight(36);
        SetFooterHeight(36);
        Colors->SetHeaderColor(RGB(242, 242, 242));
        Colors->SetFooterColor(RGB(255, 254, 244));
        Colors->SetGridLineColor(RGB(224, 224, 224));
        main->LineStyle = vtree::lsSolid;
        SetFont(headerFont, vcl::ANSI_CHARSET, kFontName, 0, -13);
        // Size and height set the same thing in the VCL, so size 9, set last, replaces the height
        // of -13.
        headerFont->SetSize(9);
        break;
    case 3:
        SetHeaderHeight(36);
        SetRowHeight(36);
        SetFooterHeight(36);
        Colors->SetHeaderColor(RGB(224, 224, 224));
        Colors->SetFooterColor(RGB(247, 247, 247));
        Colors->SetGridLineColor(RGB(214, 212, 214));
        SetFont(headerFont, vcl::ANSI_CHARSET, kFontName, 0, -13);
        headerFont->SetSize(9);
        // Focused and unfocused colours are equal, so a selected row looks the same after the grid
        // loses the focus.
        main->Colors.FocusedSelectionColor = main->Colors.FocusedSelectionBorderColor = RGB(225, 241, 221);
        main->Colors.UnfocusedSelectionColor = main->Colors.UnfocusedSelectionBorderColor =
            RGB(225, 241, 221);
        main->Colors.SelectionRectangleBorderColor = RGB(225, 241, 221);
        main->Colors.BorderColor = RGB(224, 224, 224);
        main->LineStyle = vtree::lsSolid;
        break;
    case 4:
        SetHeaderHeight(44);
        SetRowHeight(40);
        SetFooterHeight(44);
        Colors->SetHeaderColor(RGB(244, 246, 249));
        Colors->SetFooterColor(RGB(244, 246, 249));
        Colors->SetGridLineColor(RGB(209, 211, 216));
        main->LineStyle = vtree::lsSolid;
        SetFont(headerFont, vcl::ANSI_CHARSET, kFontName, 0, -14);
        main->SetBorderStyle(vtree::bsNone);
        main->SetBorderWidth(0);
        // Read by the header painter under style 4 alone, so the other styles need not clear it.
        MainViewer->HeaderLines = true;
        main->Colors.FocusedSelectionColor = main->Colors.UnfocusedSelectionColor = RGB(210, 231, 251);
        main->Colors.FocusedSelectionBorderColor = main->Colors.UnfocusedSelectionBorderColor =
            RGB(209, 211, 216);
        main->Colors.DropMarkColor = main->Colors.DropTargetColor = main->Colors.DropTargetBorderColor =
            RGB(51, 153, 255);
        main->Colors.BorderColor = RGB(224, 224, 224);
        Options->SetGridLines(true);
        break;
    default:
        break;
    }
    main->Invalidate();
    vstFooter()->Invalidate();
}

// The tree's own permission and the viewer's flag change together, because DoClick and the cell
// painter look at the flag. A column must be marked editable as well before a click starts an
// edit.
void TVSTGridViewer::SetEditable(bool value) {
    Editable = value;
    auto& misc = vstMain()->TreeOptions.MiscOptions;
    if (value)
        misc += vtree::toEditable;
    else
        misc -= vtree::toEditable;
}

// The narrowest width that shows the whole caption. With a margin of 4, a text margin of 4 and 50
// pixels of text it is 4 + 8 + 50 = 62, or 63 with vertical grid lines. The text is measured in
// the tree's font, not the header's.
int32_t TVSTGridViewer::CaptionMinWidth(const std::string& caption) {
    TVirtualStringTree* tree = vstMain();
    vcl::TCanvas* canvas = tree->Canvas();
    canvas->Font()->Assign(tree->Font());
    const int32_t text = canvas->TextExtentW(rtl::W(caption)).cx;
    int32_t width = std::max(0, tree->Margin + 2 * tree->TextMargin + text);
    if (tree->TreeOptions.PaintOptions.Contains(vtree::toShowVertGridLines)) ++width;
    return width;
}

// Appends to the header, so the caller clears it beforehand. The main tree has to be built before
// the footer, which copies the widths that the main columns ended up with.
void TVSTGridViewer::BuildHeaderColumns(TVirtualStringTree* tree, bool footer) {
    vtree::TVirtualTreeColumns& header = tree->Header().Columns();
    bool fixedRun = true;
    const int32_t count = footer ? Columns->FooterColumns->Count() : Columns->Count();
    for (int32_t i = 0; i < count; ++i) {
        TVSTColumn* column = footer ? (*Columns->FooterColumns)[i]->Column : (*Columns)[i];
        vtree::TVirtualTreeColumn* hc = header.Add();
        hc->SetLayout(vtree::blGlyphBottom);
        hc->SetText(rtl::W(column->Caption));
        if (footer) {
            // The footer column lines up with the main column as it came out.
            const auto& mainHeader = vstMain()->Header().Columns();
            hc->SetWidth(mainHeader.IsValidColumn(i) ? mainHeader[i]->Width() : column->Width);
            hc->SetAlignment((*Columns->FooterColumns)[i]->Alignment);
        } else {
            hc->SetWidth(column->Width);
            hc->SetAlignment(column->Alignment);
            hc->SetColor(column->Color);
            // A column set narrower than its caption can be widened by this, which is why the
            // footer does not take its width from the column settings.
            hc->SetMinWidth(CaptionMinWidth(column->Caption));
            hc->SetHint(rtl::W(column->FieldName));
        }
        // Hidden columns are added too and merely lose the visible flag. That keeps the header
        // index equal to the index in Columns and SummaryValues.
        vtree::TVTColumnOptions options = hc->Options();
        if (column->Visible)
            options += vtree::coVisible;
        else
            options -= vtree::coVisible;
        // Only the leading run of fixed columns is fixed.
        if (fixedRun && column->Fixed) {
            // With the flags fixed, fixed, free, fixed the first two are fixed and the fourth is
            // not.
            options += vtree::coFixed;
        } else {
            fixedRun = false;
            options -= vtree::coFixed;
        }
        if (footer) {
            // The footer only shows values, so its columns take no clicks and cannot start a sort.
            options -= vtree::coAllowClick;
            options -= vtree::coEnabled;
        }
        hc->SetOptions(options);
    }
}

void TVSTGridViewer::BuildColumns() {
    TVirtualStringTree* main = vstMain();
    TVirtualStringTree* footer = vstFooter();
    // Declared before endOnExit and so destroyed after it: the updates end while the resize
    // handler is still off.
    ColumnResizeOff resizeOff(main);
    BeginUpdate();
    struct EndOnExit {
        TVSTGridViewer* v;
        // Runs on exceptions as well, so the two trees are not left locked against repainting.
        ~EndOnExit() { v->EndUpdate(); }
    } endOnExit{this};

    try {
        main->Header().Columns().Clear();
    } catch (const std::exception& e) {
        ShowPlainMessage(rtl::ExceptionMessage(e));
    }
    BuildHeaderColumns(main, false);
    // Counts visible columns, so a grid whose columns are all hidden is emptied like one that has
    // none.
    if (main->Header().Columns().VisibleCount() == 0)
        MainViewer->ClearTree();
    else
        MainViewer->Show();

    try {
        footer->Header().Columns().Clear();
    } catch (const std::exception& e) {
        LogError("[TVSTGridViewer.BuildColumns]" + rtl::ExceptionMessage(e));
    }
    BuildHeaderColumns(footer, true);
    // One node is enough for the line of summaries; with no visible column there is none.
    footer->SetRootNodeCount(footer->Header().Columns().VisibleCount() == 0 ? 0 : 1);

    // Rebuilding the header has undone the centred first column, so the current setting is applied
    // once more.
    Options->SetShowSelectAll(Options->ShowSelectAll);
    // The frame joins the panel here and not in the constructor, so nothing appears before the
    // columns are first built.
    Frame->SetParent(ParentPanel);
    Frame->SetAlign(vcl::TAlign::alClient);
}

// Does more than hold back painting: it also empties the main tree and clears the select-all box.
// EndUpdate does not bring the nodes back, so a call to ShowData has to follow.
void TVSTGridViewer::BeginUpdate() {
    vstMain()->BeginUpdate();
    vstFooter()->BeginUpdate();
    vstMain()->Clear();
    Frame->SetSelectAllChecked(false);
}

void TVSTGridViewer::EndUpdate() {
    vstMain()->EndUpdate();
    vstFooter()->EndUpdate();
}

// Call this after the rows have changed. The nodes are rebuilt first, then the summaries, and the
// layout comes last, when the content is known.
void TVSTGridViewer::ShowData() {
    ColumnResizeOff resizeOff(vstMain());
    MainViewer->Show();
    if (Options->ShowSummary) {
        Summary->Calculate();
        // The footer reads SummaryValues as it paints, so a repaint is all it takes to show the
        // new figures.
        vstFooter()->Invalidate();
    }
    Frame->UpdateLayout();
}

void TVSTGridViewer::SetRowHeight(int32_t h) {
    vstMain()->SetDefaultNodeHeight(h);
}
void TVSTGridViewer::SetHeaderHeight(int32_t h) {
    vstMain()->Header().SetHeight(h);
}

void TVSTGridViewer::SetFooterHeight(int32_t h) {
    TVirtualStringTree* footer = vstFooter();
    // Row and control get the same height, so the single summary row fills the footer.
    footer->SetDefaultNodeHeight(h);
    footer->SetHeight(h);
    footer->Header().SetHeight(h);
}

void TVSTGridViewer::HeaderClick(TVTHeader* sender, TColumnIndex column, vcl::TMouseButton button,
                                 vcl::TShiftState, int32_t, int32_t) {
    if (button != vcl::TMouseButton::mbLeft) return;
    // With check boxes on, the first column belongs to them and a click there does not sort.
    if (Options->CheckBoxes && column == 0) return;
    // CompareNodes knows the sort kinds 0 to 2; a higher one marks a column that cannot be sorted.
    if (!Columns->IsValid(column) || (*Columns)[column]->SortKind > 2) return;
    TVTHeader& header = vstMain()->Header();
    const TColumnIndex sortColumn = header.SortColumn();
    if (header.Columns().IsValidColumn(sortColumn)) {
        vtree::TVirtualTreeColumn* old = header.Columns()[sortColumn];
        // The column sorted so far goes back to the tree's own background colour.
        old->SetOptions(old->Options() + vtree::coParentColor);
    }
    // A new column starts ascending and further clicks on it alternate: ascending, descending,
    // ascending.
    if (sortColumn == vtree::NoColumn || sortColumn != column) {
        header.SetSortColumn(column);
        header.SetSortDirection(vtree::sdAscending);
    } else {
        header.SetSortDirection(header.SortDirection() == vtree::sdAscending ? vtree::sdDescending
                                                                             : vtree::sdAscending);
    }
    vstMain()->SortTree(header.SortColumn(), header.SortDirection());
    // Without a handler the sort of the loaded nodes above is the whole result. With one, the view
    // is told the column and direction and can supply its rows in that order.
    if (!Events->OnSort) return;
    // Read before BeginUpdate, because emptying the tree can lose the scroll position.
    const double position = Frame->HorzBarPosition();
    BeginUpdate();
    struct Restore {
        TVSTGridViewer* v;
        double position;
        ~Restore() {
            // Restored before EndUpdate, while painting is still held back, and also when the
            // handler throws. Without a visible scroll bar there is nothing to restore.
            if (v->Frame->HorzBarVisible()) v->Frame->SetHorzBarPosition(position);
            v->EndUpdate();
        }
    } restore{this, position};
    Events->OnSort((*Columns)[column], header.SortDirection() == vtree::sdAscending);
}

// Gives the ascending order; the direction is passed to SortTree separately. Whatever cannot be
// compared, such as a missing row or a column without a field, counts as equal.
void TVSTGridViewer::CompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                  TColumnIndex column, int32_t& result) {
    result = 0;
    if (!Columns->IsValid(column)) return;
    TVSTColumn* c = (*Columns)[column];
    IBusinessObject* row1 = MainViewer->RowOf(node1);
    IBusinessObject* row2 = MainViewer->RowOf(node2);
    if (c->FieldName.empty() || !row1 || !row2) return;
    try {
        const Variant v1 = PropValue->GetPropValue(row1, c->FieldName);
        const Variant v2 = PropValue->GetPropValue(row2, c->FieldName);
        switch (c->SortKind) {
        case 0: {
            // Values that are no numbers go first, equal among themselves, so the order
            // stays a proper one.
            double a = 0, b = 0;
            bool na = false, nb = false;
            try {
                a = v1.AsDouble();
                na = true;
            } catch (const rtl::EConvertError&) {
            }
            try {
                b = v2.AsDouble();
                nb = true;
            } catch (const rtl::EConvertError&) {
            }
            // Exactly one side is a number: text against 5 gives -1 and goes first, 5 against text
            // gives 1. If neither is a number, the result stays 0.
            if (na != nb)
                result = na ? 1 : -1;
            else if (na)
                result = a < b ? -1 : (a > b ? 1 : 0);
            break;
        }
        case 1:
            result = CompareNarrowText(v1.AsString(), v2.AsString());
            break;
        case 2:
            // Sort kind 2 leaves the order to the view, which gets the field name trimmed and in
            // capitals. Without a handler the rows count as equal.
            if (Events->OnCompare) Events->OnCompare(v1, v2, rtl::UpperCase(rtl::Trim(c->FieldName)), result);
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        // A value that cannot be read makes the pair equal, so the sort runs to its end.
        result = 0;
    }
}

// --- TVstUtils

void TVstUtils::SetVSTStyle(TVirtualStringTree* tree, int32_t height) {
    tree->Header().SetHeight(height != 0 ? height : 44);
    tree->LineStyle = vtree::lsSolid;
    for (vcl::TFont* f : {tree->Header().Font(), tree->Font()}) {
        SetFont(f, vcl::GB2312_CHARSET, kFontName, 0, -14);
        f->SetPitch(vcl::TFontPitch::fpDefault);
        f->SetColor(RGB(51, 51, 51));
    }
    // The tree calls the two header events set below only with owner drawing on.
    tree->Header().SetOptions(tree->Header().Options() + vtree::hoOwnerDraw);
    tree->SetDefaultNodeHeight(height != 0 ? height : 40);
    tree->SetBorderStyle(vtree::bsNone);
    tree->SetBorderWidth(0);
    vtree::TVTColors& colors = tree->Colors;
    colors.GridLineColor = colors.TreeLineColor = RGB(209, 211, 216);
    colors.FocusedSelectionColor = colors.FocusedSelectionBorderColor = RGB(210, 231, 251);
    colors.UnfocusedSelectionColor = colors.UnfocusedSelectionBorderColor = RGB(210, 231, 251);
    colors.DropMarkColor = colors.DropTargetColor = colors.DropTargetBorderColor = RGB(51, 153, 255);
    colors.BorderColor = RGB(196, 198, 207);
    tree->TreeOptions.PaintOptions += vtree::toShowHorzGridLines;
    tree->TreeOptions.PaintOptions += vtree::toShowVertGridLines;
    // Both header handlers are static, so they need no object that outlives the tree. They replace
    // earlier ones without asking, whereas OnPaintText below is filled only if it is empty.
    tree->OnAdvancedHeaderDraw = &TVstUtils::AdvancedHeaderDraw;
    tree->OnHeaderDrawQueryElements = &TVstUtils::HeaderDrawQueryElements;
    if (!tree->OnPaintText)
        tree->OnPaintText = [](TBaseVirtualTree*, vcl::TCanvas* canvas, PVirtualNode, TColumnIndex,
                               vtree::TVSTTextType) { canvas->Font()->SetColor(RGB(51, 51, 51)); };
    tree->Invalidate();
}

void TVstUtils::HeaderDrawQueryElements(TVTHeader*, THeaderPaintInfo&, THeaderPaintElements& elements) {
    elements = {vtree::hpeBackground};
}

void TVstUtils::AdvancedHeaderDraw(TVTHeader* sender, THeaderPaintInfo& info, THeaderPaintElements elements) {
    // The tree may ask for other header elements, which it draws itself; HeaderDrawQueryElements
    // claimed just the background.
    if (!elements.Contains(vtree::hpeBackground)) return;
    vcl::TCanvas* c = info.TargetCanvas;
    const vtree::RECT r = info.PaintRectangle;
    c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
    c->Brush()->SetColor(RGB(244, 246, 249));
    c->FillRect(r);
    c->Pen()->SetStyle(vcl::TPenStyle::psSolid);
    c->Pen()->SetColor(RGB(209, 211, 216));
    c->MoveTo(r.left, r.bottom - 1);
    c->LineTo(r.right, r.bottom - 1);
    // The strip beside the last column belongs to no column. It gets the background and the bottom
    // line but no divider.
    if (!info.Column) return;
    try {
        const bool last = info.Column->Index() == sender->Columns().GetLastVisibleColumn();
        // With auto-resize the last column reaches the edge of the grid, where a divider would
        // double the border.
        if (last && sender->Options().Contains(vtree::hoAutoResize)) return;
        c->MoveTo(r.right - 1, r.top);
        c->LineTo(r.right - 1, r.bottom);
    } catch (...) {
    }
}

// --- f_VstGridView::TPropertyEditLink

namespace f_VstGridView {

// This link shows the cell in a read-only edit, and a double click in it is reported with the row
// and its level.
TPropertyEditLink::TPropertyEditLink(TVSTRowLevelEvent onEditDblClick)
    : onEditDblClick_(std::move(onEditDblClick)) {}

bool STDCALL TPropertyEditLink::PrepareEdit(TBaseVirtualTree* tree, PVirtualNode node, TColumnIndex column) {
    // Stores the cell in the link; the check below, SetBounds and EditDblClick all work from those
    // members.
    TakeCell(tree, node, column);
    if (!tree_) return false;
    auto* e = new controls::TVantrelEditEx(nullptr);
    if (tree_->Header().Columns().IsValidColumn(column))
        e->SetAlignment(tree_->Header().Columns()[column]->Alignment());
    e->SetSideLines(0);
    e->SetReadOnly(true);
    // Kept hidden until BeginEdit, so the edit does not flash up before SetBounds has placed it.
    e->SetVisible(false);
    e->SetParent(tree_);
    e->SetWideText(tree_->GetText(node, column));
    e->OnKeyDown = [this](vcl::TObject* s, uint16_t& key, vcl::TShiftState shift) {
        EditKeyDown(s, key, shift);
    };
    e->OnDblClick = [this](vcl::TObject* s) { EditDblClick(s); };
    owner_->SetControl(e);
    return true;
}

void STDCALL TPropertyEditLink::SetBounds(vtree::RECT r) {
    vcl::TWinControl* c = Control();
    if (!c || !tree_) return;
    // The edit covers the full column rectangle, without the one-pixel gap that the editing link
    // in f_VstEditor leaves at the right.
    c->SetBoundsRect(OverColumn(r));
}

bool STDCALL TPropertyEditLink::BeginEdit() {
    if (vcl::TWinControl* c = Control()) {
        c->Show();
        if (c->CanFocus()) c->SetFocus();
    }
    return true;
}

// Nothing is written back, since the text could not be changed; the edit is hidden and the focus
// returns to the tree.
bool STDCALL TPropertyEditLink::EndEdit() {
    if (vcl::TWinControl* c = Control()) c->Hide();
    if (tree_ && tree_->CanFocus()) tree_->SetFocus();
    return true;
}

void TPropertyEditLink::EditKeyDown(vcl::TObject*, uint16_t& key, vcl::TShiftState shift) {
    NavigationKeyDown(key, shift, false);
}

void TPropertyEditLink::EditDblClick(vcl::TObject*) {
    // The row is looked up from the node at the moment of the double click and passed as a
    // borrowed pointer. Without a handler or a cell, the double click has no effect.
    if (onEditDblClick_ && tree_ && node_)
        onEditDblClick_(static_cast<IBusinessObject*>(tree_->GetNodeData(node_)),
                        static_cast<int32_t>(tree_->GetNodeLevel(node_)));
}

} // namespace f_VstGridView
