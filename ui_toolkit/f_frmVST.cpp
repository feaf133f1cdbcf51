// The grid viewer's frame: the layout of trees and bars and the scrolling kept in step.
#include "f_frmVST.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "f_VSTPublic.h"
#include "winapi/MessageQueue.h"

using controls::TScrollBarKind;
using vcl::RGB;
using vcl::TAlign;

namespace {

constexpr vcl::TColor kLineColor = RGB(224, 224, 224);

TMorvPanel* NewPanel(vcl::TWinControl* parent, TAlign align) {
    // The parent is also the owner, so a panel's lifetime is tied to the control it lies on.
    auto* p = new TMorvPanel(parent);
    p->SetParent(parent);
    p->SetAlign(align);
    p->SetBorderOuter(controls::TFrameStyle::fsNone);
    return p;
}

void FlatBorder(TMorvPanel* p, controls::TSides sides, vcl::TColor color) {
    p->SetBorderOuter(controls::TFrameStyle::fsFlat);
    p->SetBorderSides(sides);
    p->SetFlatColor(color);
}

// The folder of the host program's file.
std::filesystem::path ProgramFolder() {
    // If the link cannot be read the result is an empty path. The picture folder is then looked up
    // relative to the working directory, and files not found there are skipped.
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

} // namespace

// The vertical bar has a column of its own at the right. MorvPanel4 fills the rest, with the
// horizontal bar at its bottom and MorvPanel1 with both trees above that. The bars stand outside
// the trees and move them through their offsets, so the handlers further down have to keep the
// bars, vstMain and vstFooter in step.
TVSTFrame::TVSTFrame(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
    SetControlStyle(ControlStyle() | vcl::csAcceptsControls);
    Font()->SetName("宋体");
    Font()->SetHeight(-12);
    SetBounds(0, 0, 464, 292);

    VBarPanel = NewPanel(this, TAlign::alRight);
    VBarPanel->SetWidth(12);
    FlatBorder(VBarPanel, controls::sdTop | controls::sdRight | controls::sdBottom, kLineColor);
    VBarTopPanel = NewPanel(VBarPanel, TAlign::alTop);
    VBarBottomPanel = NewPanel(VBarPanel, TAlign::alBottom);
    RangeBar1 = new TVantrelScrollBar(VBarPanel);
    RangeBar1->SetParent(VBarPanel);
    RangeBar1->SetKind(TScrollBarKind::sbVertical);
    RangeBar1->SetAlign(TAlign::alClient);
    RangeBar1->OnChange = [this](vcl::TObject* s) { RangeBar1Change(s); };

    MorvPanel4 = NewPanel(this, TAlign::alClient);
    RangeBar2 = new TVantrelScrollBar(MorvPanel4);
    RangeBar2->SetParent(MorvPanel4);
    RangeBar2->SetKind(TScrollBarKind::sbHorizontal);
    RangeBar2->SetAlign(TAlign::alBottom);
    RangeBar2->OnChange = [this](vcl::TObject* s) { RangeBar2Change(s); };
    MorvPanel1 = NewPanel(MorvPanel4, TAlign::alClient);
    FlatBorder(MorvPanel1, controls::sdAllSides, kLineColor);

    // Bottom-aligned from the bottom up: the footer, then the strip above it.
    vstFooter = new vtree::TVirtualStringTree(MorvPanel1);
    vstFooter->SetParent(MorvPanel1);
    // The tops of 2000 and 1990 fix the order of the two bottom-aligned controls: the one that
    // lies lower keeps the bottom edge, so the strip ends up above the footer.
    vstFooter->SetBounds(0, 2000, 100, 36);
    vstFooter->SetAlign(TAlign::alBottom);
    pnl1 = NewPanel(MorvPanel1, TAlign::alBottom);
    pnl1->SetBounds(0, 1990, 100, 5);
    pnl1->SetColor(vcl::clWhite);
    FlatBorder(pnl1, controls::sdBottom, kLineColor);
    vstMain = new vtree::TVirtualStringTree(MorvPanel1);
    vstMain->SetParent(MorvPanel1);
    vstMain->SetAlign(TAlign::alClient);

    // A child of the tree itself, so it can lie over the header. It stays hidden until
    // ShowSelectAll.
    chkSelectAll = new TVantrelCheckBox(vstMain);
    chkSelectAll->SetParent(vstMain);
    chkSelectAll->SetBounds(6, 0, 14, 14);
    chkSelectAll->SetColor(vcl::clWhite);
    chkSelectAll->SetVisible(false);
    chkSelectAll->OnClick = [this](vcl::TObject* s) { chkSelectAllClick(s); };

    // vstMain: plate header drawn by its owner, rows of 20 px, check boxes, full-row
    // multi-selection, grid lines.
    vtree::TVTStringHeader& header = vstMain->Header();
    header.SetHeight(36);
    header.SetOptions(vtree::THeaderOptions{vtree::hoOwnerDraw, vtree::hoColumnResize,
                                            vtree::hoDblClickResize, vtree::hoShowSortGlyphs});
    vstMain->SetDefaultNodeHeight(20);
    vstMain->SetBorderStyle(vtree::bsNone);
    vstMain->SetBevelKind(vcl::TBevelKind::bkFlat);
    vstMain->TreeOptions.MiscOptions = {vtree::toCheckSupport, vtree::toFullRepaintOnResize,
                                        vtree::toInitOnSave, vtree::toToggleOnDblClick,
                                        vtree::toWheelPanning};
    vstMain->TreeOptions.SelectionOptions = {
        vtree::toExtendedFocus,    vtree::toFullRowSelect,           vtree::toMultiSelect,
        vtree::toRightClickSelect, vtree::toSiblingSelectConstraint, vtree::toSimpleDrawSelection};
    vstMain->TreeOptions.PaintOptions = {vtree::toShowHorzGridLines, vtree::toShowVertGridLines};
    vstMain->Colors.GridLineColor = kLineColor;
    // Border and fill share one colour, and the unfocused pair below repeats it, so a selected row
    // has no visible frame and looks the same with or without the focus.
    vstMain->Colors.FocusedSelectionColor = vstMain->Colors.FocusedSelectionBorderColor = RGB(229, 247, 223);
    vstMain->Colors.UnfocusedSelectionColor = vstMain->Colors.UnfocusedSelectionBorderColor =
        RGB(229, 247, 223);
    vstMain->OnMouseWheel = [this](vcl::TObject* s, vcl::TShiftState sh, int32_t d, vcl::POINT p, bool& h) {
        vstMainMouseWheel(s, sh, d, p, h);
    };
    vstMain->OnScroll = [this](vtree::TBaseVirtualTree* s, int32_t dx, int32_t dy) {
        vstMainScroll(s, dx, dy);
    };
    vstMain->OnColumnResize = [this](vtree::TVTHeader* h, vtree::TColumnIndex c) {
        vstMainColumnResize(h, c);
    };

    // vstFooter: one row of summaries, no header shown, no selection look.
    vstFooter->SetColor(RGB(240, 251, 255));
    vstFooter->SetDefaultNodeHeight(36);
    vstFooter->Header().SetHeight(25);
    // The hidden header still carries the columns, and their widths place each summary under its
    // column in vstMain.
    vstFooter->Header().SetOptions(vstFooter->Header().Options() - vtree::hoVisible);
    vstFooter->SetBorderStyle(vtree::bsNone);
    vstFooter->SetBevelKind(vcl::TBevelKind::bkFlat);
    vstFooter->Colors.GridLineColor = RGB(236, 233, 216);
    vstFooter->TreeOptions.PaintOptions = {vtree::toShowHorzGridLines, vtree::toShowVertGridLines,
                                           vtree::toAlwaysHideSelection, vtree::toHideFocusRect};
    vstFooter->OnMouseWheel = [this](vcl::TObject* s, vcl::TShiftState sh, int32_t d, vcl::POINT p, bool& h) {
        vstFooterMouseWheel(s, sh, d, p, h);
    };
    vstFooter->OnScroll = [this](vtree::TBaseVirtualTree* s, int32_t dx, int32_t dy) {
        vstFooterScroll(s, dx, dy);
    };
    // The single node is the summary row. It is made after the default height has been set and so
    // takes the 36 px.
    vstFooter->SetRootNodeCount(1);
    // The summaries have nothing to act on by keyboard, and the footer draws no focus mark.
    vstFooter->SetTabStop(false);

    SetBounds(0, 0, 980, 680);
    // InRangeChange is set while a bar moves the trees, InWheelSync while a wheel turn in a tree
    // moves the bars. The bar handlers return when either is set and the wheel handlers when
    // InRangeChange is, which stops bars and trees from answering each other in a loop.
    InRangeChange = InWheelSync = false;
    RangeBar1->SetWidth(10);
    RangeBar2->SetHeight(10);
    RangeBar1->SetPageSize(100);
    RangeBar2->SetPageSize(100);
    VBarTopPanel->SetWidth(10);
    LoadSelectAllPictures();
    // These two panels shorten the vertical bar inside its column. The header's 36 px give 35 at
    // the top, so the bar starts about level with the first row; the horizontal bar's 10 px give 9
    // at the bottom.
    VBarTopPanel->SetHeight(header.Height() - 1);
    VBarBottomPanel->SetHeight(RangeBar2->Height() - 1);
    // Both bars start hidden; UpdateLayout shows them once the content is larger than the room.
    VBarPanel->SetVisible(false);
    RangeBar2->SetVisible(false);
    VBarPanel->BringToFront();
    RangeBar2->BringToFront();
}

TVSTFrame::~TVSTFrame() {
    // The handler is moved into a local first, so it stays alive while it runs even if it changes
    // OnFreed. It runs before the base destructor, while the frame's controls still exist.
    if (auto freed = std::move(OnFreed)) freed();
}

void TVSTFrame::LoadSelectAllPictures() {
    const std::filesystem::path folder = ProgramFolder() / "AppModules" / "QORKHD" / "image" / "Tradition";
    const std::pair<const char*, vcl::TPicture*> pictures[] = {
        {"MulSelect1.png", chkSelectAll->UncheckedPicture()},
        {"MulSelect2.png", chkSelectAll->CheckedPicture()},
    };
    // Each picture is tried on its own, so one missing or broken file does not keep the other from
    // loading.
    for (const auto& [name, picture] : pictures) {
        const std::filesystem::path file = folder / name;
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) continue;
        try {
            picture->LoadFromFile(file.string());
        } catch (const std::exception&) {
            // An unreadable picture leaves the drawn box.
        }
    }
}

// --- select-all box

void TVSTFrame::SetSelectAllChecked(bool value) {
    // The handler is detached while the state changes, and attached again on every way out.
    struct Detach {
        TVantrelCheckBox* box;
        vcl::TNotifyEvent saved;
        explicit Detach(TVantrelCheckBox* b) : box(b), saved(std::move(b->OnClick)) {
            // A moved-from handler is not promised to be empty, so it is cleared explicitly.
            box->OnClick = nullptr;
        }
        ~Detach() { box->OnClick = std::move(saved); }
    } detach(chkSelectAll);
    // With the handler attached, this change could count as a click and make chkSelectAllClick
    // tick or untick all rows.
    chkSelectAll->SetChecked(value);
}

void TVSTFrame::ShowSelectAll(bool value) {
    chkSelectAll->SetVisible(value);
    if (!value) return;
    // Centres the box in a band of 44 px: at a height of 14 the top is (44 - 14) / 2 = 15.
    // Relayout uses the same formula, so the two have to change together.
    chkSelectAll->SetTop((44 - chkSelectAll->Height()) / 2);
    chkSelectAll->BringToFront();
}

void TVSTFrame::SetSelectAllColor(vcl::TColor color) {
    chkSelectAll->SetColor(color);
    chkSelectAll->SetBoxColor(color);
}

void TVSTFrame::chkSelectAllClick(vcl::TObject*) {
    if (vstMain->RootNodeCount() == 0) {
        // Nothing to tick: the box stays unticked.
        if (chkSelectAll->Checked()) SetSelectAllChecked(false);
        return;
    }
    // The two events enclose the whole run, so a handler can hold back its work on single rows
    // until the end. An empty tree has returned above and raises neither.
    if (OnBeforeSelectAll) OnBeforeSelectAll(this);
    {
        // The box already has its new state when the click arrives, so the rows take over what it
        // now shows.
        const vtree::TCheckState state =
            chkSelectAll->Checked() ? vtree::csCheckedNormal : vtree::csUncheckedNormal;
        vstMain->BeginUpdate();
        struct End {
            vtree::TVirtualStringTree* tree;
            ~End() { tree->EndUpdate(); }
        } end{vstMain};
        // GetNext also goes down into child nodes, so rows on deeper levels are set too. The block
        // around the loop ends the update before OnAfterSelectAll runs.
        for (vtree::PVirtualNode n = vstMain->GetFirst(); n; n = vstMain->GetNext(n))
            vstMain->SetCheckState(n, state);
    }
    if (OnAfterSelectAll) OnAfterSelectAll(this);
}

double TVSTFrame::HorzBarPosition() const {
    return RangeBar2->Position();
}
void TVSTFrame::SetHorzBarPosition(double position) {
    RangeBar2->SetPosition(position);
}
bool TVSTFrame::HorzBarVisible() const {
    return RangeBar2->Visible();
}

// --- layout

void TVSTFrame::ComputeContentSize() {
    // Each row counts as the default height plus 2 px: 50 rows of 20 px make 50 * 22 = 1100.
    ContentHeight = static_cast<int32_t>(vstMain->VisibleCount()) * (vstMain->DefaultNodeHeight() + 2);
    ContentWidth = vstMain->Header().Columns().TotalWidth();
}

void TVSTFrame::UpdateLayout() {
    // Two decisions follow in a fixed order. The first settles the horizontal bar from the width,
    // taking the vertical bar as the last layout left it; the second settles the vertical bar from
    // the height that remains. The second also sets the edges of both trees again, so the final
    // borders come from there.
    ComputeContentSize();
    const int32_t clientWidth = ClientWidth();
    vcl::TBevelEdges footerEdges = 0;
    if (VBarPanel->Visible()) {
        // With a client width of 980 and the 12 px column, the horizontal bar appears once the
        // columns are wider than 968 px.
        if (clientWidth - VBarPanel->Width() < ContentWidth) {
            RangeBar2->SetVisible(true);
            RangeBar2->SetMax(ContentWidth);
            RangeBar2->SetPosition(0);
            VBarBottomPanel->SetVisible(true);
            footerEdges = vcl::beLeft;
        } else {
            RangeBar2->SetVisible(false);
            VBarBottomPanel->SetVisible(false);
            footerEdges = vcl::beLeft | vcl::beBottom;
        }
        vstMain->SetBevelEdges(vcl::beLeft | vcl::beTop | vcl::beBottom);
    } else {
        if (clientWidth < ContentWidth) {
            RangeBar2->SetVisible(true);
            RangeBar2->SetMax(ContentWidth);
            RangeBar2->SetPageSize(vstMain->Width());
            RangeBar2->SetPosition(0);
            footerEdges = vcl::beLeft | vcl::beRight;
        } else {
            RangeBar2->SetVisible(false);
            footerEdges = vcl::beLeft | vcl::beRight | vcl::beBottom;
        }
        vstMain->SetBevelEdges(vcl::beLeft | vcl::beTop | vcl::beRight | vcl::beBottom);
    }
    vstFooter->SetBevelEdges(footerEdges);
    RangeBar1->SetMax(ContentHeight);
    // Each layout sends the bars back to the start, so a scrolled grid returns to its first row
    // and column.
    RangeBar1->SetPosition(0);
    RangeBar1->SetPageSize(vstMain->ViewportHeight());
    RangeBar1->SetSmallChange(vstMain->DefaultNodeHeight());

    // With a client height of 680, header and footer of 36 each and a horizontal bar of 10, the
    // room is 598 px: 27 rows of 22 px (594) fit, while 28 (616) bring up the vertical bar.
    int32_t room = ClientHeight() - vstMain->Header().Height() - vstFooter->Height();
    if (RangeBar2->Visible()) room -= RangeBar2->Height();
    const bool barBelow = RangeBar2->Visible();
    if (room < ContentHeight) {
        VBarPanel->SetVisible(true);
        // The corner panel fills the column beside the horizontal bar, so it is shown only
        // together with that bar.
        VBarBottomPanel->SetVisible(barBelow);
        vstMain->SetBevelEdges(vcl::beLeft | vcl::beTop | vcl::beBottom);
        vstFooter->SetBevelEdges(barBelow ? vcl::beLeft : vcl::beLeft | vcl::beBottom);
    } else {
        VBarPanel->SetVisible(false);
        vstMain->SetBevelEdges(vcl::beLeft | vcl::beTop | vcl::beRight | vcl::beBottom);
        vstFooter->SetBevelEdges(barBelow ? vcl::beLeft | vcl::beRight
                                          : vcl::beLeft | vcl::beRight | vcl::beBottom);
    }
    RangeBar2->SetPosition(0);
    RangeBar2->SetPageSize(vstMain->ViewportWidth());
    const int32_t columns = vstMain->Header().Columns().Count();
    // One step is the visible width divided by the number of columns, so 960 px with 8 columns
    // gives 120. The test keeps a grid without columns from dividing by zero.
    if (columns > 0) RangeBar2->SetSmallChange(vstMain->ViewportWidth() / columns);
    vstMain->Invalidate();
    vstFooter->Invalidate();
}

// UpdateLayout reads client sizes and shows or hides aligned panels, so it does not run inside the
// resize. WndProc receives the posted message and calls Relayout; without a window handle nothing
// is posted.
void TVSTFrame::Resize() {
    vcl::TCustomControl::Resize();
    // Laid out once the resize is over.
    if (HandleAllocated()) winapi::PostMessageW(Handle(), WM_VST_RELAYOUT, 0, 0);
}

void TVSTFrame::Relayout() {
    // The panels take their new sizes first, because UpdateLayout measures them.
    Realign();
    UpdateLayout();
    if (chkSelectAll->Visible()) chkSelectAll->SetTop((44 - chkSelectAll->Height()) / 2);
}

void TVSTFrame::WndProc(vcl::TMessage& message) {
    switch (message.Msg) {
    // WParam carries the node and LParam the column. The pointer is compared with the focused node
    // before anything follows it.
    case WM_VST_EDITNODE: {
        // The node is taken only while it is still the focused one: a reload or a click
        // elsewhere since the post leaves it alone (it may be gone).
        auto node = reinterpret_cast<vtree::PVirtualNode>(message.WParam);
        if (node && node == vstMain->FocusedNode())
            vstMain->EditNode(node, static_cast<vtree::TColumnIndex>(message.LParam));
        message.Result = 0;
        return;
    }
    case WM_VST_RELAYOUT:
        Relayout();
        message.Result = 0;
        return;
    default:
        vcl::TCustomControl::WndProc(message);
    }
}

// --- scrolling kept in step

void TVSTFrame::EndEditAndFocus() {
    // The cell editor was placed for the old scroll position, so it is closed when the content
    // moves. The tree then takes the focus if it can, so that keys go to the rows and not to the
    // bar.
    if (vstMain->IsEditing()) vstMain->EndEditNode();
    if (vstMain->CanFocus()) vstMain->SetFocus();
}

void TVSTFrame::RangeBar1Change(vcl::TObject*) {
    if (InWheelSync || InRangeChange) return;
    InRangeChange = true;
    // The destructor resets the flag even if a call below raises; left set, it would make the bar
    // handlers ignore all later changes.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{InRangeChange};
    vstMain->BeginUpdate();
    {
        struct End {
            vtree::TVirtualStringTree* tree;
            ~End() { tree->EndUpdate(); }
        } end{vstMain};
        // Bars count upwards from 0 while tree offsets go negative: a position of 40.2 is rounded
        // up to 41 and becomes the offset -41. The horizontal offset is taken from its own bar, so
        // a vertical move keeps it.
        vstMain->SetOffsetXY(-static_cast<int32_t>(std::ceil(RangeBar2->Position())),
                             -static_cast<int32_t>(std::ceil(RangeBar1->Position())));
        EndEditAndFocus();
    }
    vstMain->Refresh();
}

void TVSTFrame::RangeBar2Change(vcl::TObject*) {
    if (InWheelSync || InRangeChange) return;
    InRangeChange = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{InRangeChange};
    const int32_t x = -static_cast<int32_t>(std::ceil(RangeBar2->Position()));
    vstMain->SetOffsetX(x);
    EndEditAndFocus();
    vstMain->Refresh();
    // The footer gets the same offset, which keeps each summary under its column.
    if (vstFooter->Visible()) {
        vstFooter->SetOffsetX(x);
        vstFooter->Refresh();
    }
}

void TVSTFrame::vstMainMouseWheel(vcl::TObject*, vcl::TShiftState, int32_t, vcl::POINT, bool& handled) {
    if (InRangeChange) return;
    if (vstMain->IsEditing()) {
        // No scrolling under a running edit.
        handled = true;
        return;
    }
    InWheelSync = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{InWheelSync};
    // The sign turns back here: a tree offset of -60 puts the bar at 60. InWheelSync is set, so
    // the bar's handler does not move the tree again or take the focus.
    RangeBar1->SetPosition(-vstMain->OffsetY());
    RangeBar1->Refresh();
    if (vstFooter->Visible()) {
        RangeBar2->SetPosition(-vstMain->OffsetX());
        vstFooter->SetOffsetX(vstMain->OffsetX());
        vstFooter->Refresh();
    }
}

void TVSTFrame::vstFooterMouseWheel(vcl::TObject*, vcl::TShiftState, int32_t, vcl::POINT, bool&) {
    if (InRangeChange) return;
    {
        InWheelSync = true;
        struct Clear {
            bool& flag;
            ~Clear() { flag = false; }
        } clear{InWheelSync};
        // The flag holds back RangeBar2Change and is cleared at the end of this block, so both
        // trees are moved by hand below.
        RangeBar2->SetPosition(-vstFooter->OffsetX());
    }
    // Read back from the bar and not from the footer, so both trees take the position the bar now
    // holds.
    const int32_t x = -static_cast<int32_t>(std::ceil(RangeBar2->Position()));
    vstMain->SetOffsetX(x);
    vstMain->Refresh();
    vstFooter->SetOffsetX(x);
    vstFooter->Refresh();
}

void TVSTFrame::vstMainScroll(vtree::TBaseVirtualTree*, int32_t, int32_t) {
    // Follows scrolling that starts in the tree itself. If RangeBar1Change caused it,
    // InRangeChange is still set and the bar's handler returns at once.
    RangeBar1->SetPosition(-vstMain->OffsetY());
    RangeBar1->Refresh();
}

void TVSTFrame::vstFooterScroll(vtree::TBaseVirtualTree*, int32_t, int32_t) {
    // vstMain is not moved here directly; a changed bar position does that through
    // RangeBar2Change.
    RangeBar2->SetPosition(-vstFooter->OffsetX());
    vstMain->Refresh();
    vstFooter->Refresh();
}

void TVSTFrame::vstMainColumnResize(vtree::TVTHeader*, vtree::TColumnIndex column) {
    vstMain->BeginUpdate();
    vstFooter->BeginUpdate();
    {
        // Both updates are ended in reverse order, also when something in the block raises.
        struct End {
            vtree::TVirtualStringTree* a;
            vtree::TVirtualStringTree* b;
            ~End() {
                b->EndUpdate();
                a->EndUpdate();
            }
        } end{vstMain, vstFooter};
        auto& footerColumns = vstFooter->Header().Columns();
        const auto& mainColumns = vstMain->Header().Columns();
        // The trees match their columns by index. The test skips an index that either header does
        // not have, such as while the footer's columns are not built.
        if (footerColumns.IsValidColumn(column) && mainColumns.IsValidColumn(column))
            footerColumns[column]->SetWidth(mainColumns[column]->Width());
        // A new width changes the total, so the bar needs a new range: three columns of 120 with
        // one dragged to 200 go from 360 to 440. Showing or hiding the bar is left to
        // UpdateLayout.
        ComputeContentSize();
        RangeBar2->SetMax(ContentWidth);
    }
    vstMain->Refresh();
    vstFooter->Refresh();
}
