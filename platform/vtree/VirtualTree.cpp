// The node model of the tree control.
#include "vtree/VirtualTree.h"

#include <algorithm>
#include <limits>

namespace vtree {

// Nodes come in blocks, one block per growth, so a large root count costs one allocation;
// nodes dropped from the end are reused.
class TBaseVirtualTree::NodePool {
public:
    // Takes released nodes first and covers the rest with one new block: with 2 free nodes and a
    // count of 5, two are reused and a block of 3 is added. Blocks are not moved or resized, so a
    // PVirtualNode keeps its address while the tree grows.
    void Allocate(size_t count, std::vector<PVirtualNode>& out) {
        while (count > 0 && !free_.empty()) {
            PVirtualNode n = free_.back();
            // A reused node still carries the flags, check state and data of its former row, so it
            // is reset to defaults before it is handed out.
            free_.pop_back();
            *n = TVirtualNode{};
            out.push_back(n);
            --count;
        }
        if (count == 0) return;
        blocks_.push_back(std::make_unique<TVirtualNode[]>(count));
        TVirtualNode* block = blocks_.back().get();
        for (size_t i = 0; i < count; ++i)
            out.push_back(block + i);
    }
    // The memory stays in its block; the node only becomes available to the next Allocate.
    void Release(PVirtualNode node) { free_.push_back(node); }
    // Frees the blocks themselves, so any node pointer still held is dangling afterwards. Clear
    // drops its own pointers before it calls this.
    void Reset() {
        blocks_.clear();
        free_.clear();
        free_.shrink_to_fit();
    }

private:
    std::vector<std::unique_ptr<TVirtualNode[]>> blocks_;
    std::vector<PVirtualNode> free_;
};

TBaseVirtualTree::TBaseVirtualTree() : TBaseVirtualTree(nullptr) {}

TBaseVirtualTree::TBaseVirtualTree(std::unique_ptr<TVTHeader> header)
    : header_(header ? std::move(header) : std::make_unique<TVTHeader>(this)),
      pool_(std::make_unique<NodePool>()) {}

TBaseVirtualTree::~TBaseVirtualTree() {
    // Only the node owners hear of the end: the tree is going and so may its listeners be.
    try {
        // The link is moved out first, so IsEditing is already false if CancelEdit calls back into
        // the tree. Exceptions are swallowed because one leaving a destructor would end the
        // program.
        if (auto link = std::move(editLink_)) link->CancelEdit();
    } catch (...) {
    }
    retiredLink_.Reset();
    for (PVirtualNode n : order_) {
        // A node that was never initialised has not been through OnInitNode, so its owner is not
        // asked to free anything for it.
        if (!(n->States & vsInitialized) || !OnFreeNode) continue;
        try {
            OnFreeNode(this, n);
        } catch (...) {
        }
    }
}

// --- nodes

PVirtualNode TBaseVirtualTree::NodeAt(int64_t index) const {
    if (index < 0 || index >= static_cast<int64_t>(order_.size())) return nullptr;
    return order_[static_cast<size_t>(index)];
}

// Growing appends default nodes without calling OnInitNode; they are initialised when first
// needed. Shrinking frees nodes from the end, so the Index of the remaining ones stays right.
void TBaseVirtualTree::SetRootNodeCount(uint32_t count) {
    const uint32_t old = RootNodeCount();
    if (count == old) return;
    if (count > old) {
        order_.reserve(count);
        pool_->Allocate(count - old, order_);
        for (uint32_t i = old; i < count; ++i)
            order_[i]->Index = i;
    } else {
        bool selectionChanged = false;
        // Testing before the decrement keeps the unsigned counter from wrapping: going from 5 to 3
        // visits 4 and then 3, and a count of 0 ends after index 0.
        for (uint32_t i = old; i-- > count;) {
            PVirtualNode n = order_[i];
            if (n->States & vsSelected) {
                --selectedCount_;
                selectionChanged = true;
            }
            FreeNode(n);
            order_.pop_back();
        }
        // One notification covers all dropped selected nodes. It names no node, because those
        // nodes are already released.
        if (selectionChanged) Change(nullptr);
    }
    // The content height has changed, so the offset is clamped again. With rows of 18 and a view
    // of 100, ten rows allow -80; after a cut to six rows (108 high) the offset is pulled back to
    // -8.
    SetOffsetXY(offsetX_, offsetY_);
    InvalidateView();
}

// Clears each member that points at the node before the pool gets it back. The pool reuses the
// memory, so a stale pointer would later mean a different row. Losing the focus this way sends no
// OnFocusChanged.
void TBaseVirtualTree::FreeNode(PVirtualNode node) {
    if (node == editNode_) CancelEditNode();
    if (node == focusedNode_) focusedNode_ = nullptr;
    if (node == anchorNode_) anchorNode_ = nullptr;
    if (node == checkPending_) checkPending_ = nullptr;
    if (node == editPendingNode_) editPendingNode_ = nullptr;
    if ((node->States & vsInitialized) && OnFreeNode) OnFreeNode(this, node);
    pool_->Release(node);
}

void TBaseVirtualTree::Clear() {
    CancelEditNode();
    const bool hadSelection = selectedCount_ > 0;
    std::vector<PVirtualNode> nodes;
    // The nodes are moved to a local list, so an OnFreeNode handler that asks the tree sees it
    // empty, while the nodes it is given stay valid until the pool is reset.
    nodes.swap(order_);
    selectedCount_ = 0;
    focusedNode_ = anchorNode_ = checkPending_ = editPendingNode_ = nullptr;
    for (PVirtualNode n : nodes)
        if ((n->States & vsInitialized) && OnFreeNode) OnFreeNode(this, n);
    pool_->Reset();
    // Only the vertical offset returns to the top; the columns remain, so the horizontal one is
    // kept.
    SetOffsetXY(offsetX_, 0);
    if (hadSelection) Change(nullptr);
    InvalidateView();
}

void TBaseVirtualTree::InitNode(PVirtualNode node) {
    if (!node || (node->States & vsInitialized)) return;
    // Marked first, so a handler that reads the node does not initialise it again.
    node->States |= vsInitialized;
    TVirtualNodeInitStates states;
    if (OnInitNode) OnInitNode(this, nullptr, node, states);
    if (states.Contains(ivsDisabled)) node->States |= vsDisabled;
    // The handler may have selected the node itself through SetSelected, and the flag test avoids
    // counting it twice. Selecting here does not go through Change, so it sends no OnChange.
    if (states.Contains(ivsSelected) && !(node->States & vsSelected)) {
        node->States |= vsSelected;
        ++selectedCount_;
    }
}

// --- update

void TBaseVirtualTree::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the counter does not go negative.
    // With nested updates only the last one goes on to notify and repaint.
    if (updateCount_ == 0) return;
    if (--updateCount_ > 0) return;
    if (changePending_) {
        // Reset before the call, so a handler that opens and closes another update does not send
        // the same change again.
        changePending_ = false;
        if (OnChange) OnChange(this, nullptr);
    }
    InvalidateView();
}

void TBaseVirtualTree::Change(PVirtualNode node) {
    if (updateCount_ > 0) {
        changePending_ = true;
        return;
    }
    if (OnChange) OnChange(this, node);
}

// --- selection

void TBaseVirtualTree::SetSelected(PVirtualNode node, bool value) {
    if (!node || Selected(node) == value) return;
    if (value) {
        InitNode(node);
        // Tested after InitNode, because OnInitNode is what can mark the node disabled.
        if (node->States & vsDisabled) return;
        // Without toMultiSelect the new selection replaces the old one: all flags are cleared and
        // the count restarts at zero before this node is added.
        if (!TreeOptions.SelectionOptions.Contains(toMultiSelect))
            for (PVirtualNode n : order_)
                if (n->States & vsSelected) n->States &= ~vsSelected;
        if (!TreeOptions.SelectionOptions.Contains(toMultiSelect)) selectedCount_ = 0;
        node->States |= vsSelected;
        ++selectedCount_;
    } else {
        node->States &= ~vsSelected;
        --selectedCount_;
    }
    Change(node);
    InvalidateView();
}

PVirtualNode TBaseVirtualTree::GetFirstSelected() const {
    return GetNextSelected(nullptr);
}

// Searches from the position after the node, or from the start for nil, so passing each result
// back in walks the selection in display order. It is a linear scan; only an empty selection
// returns at once.
PVirtualNode TBaseVirtualTree::GetNextSelected(PVirtualNode node) const {
    if (selectedCount_ == 0) return nullptr;
    for (size_t i = node ? size_t{node->Index} + 1 : 0; i < order_.size(); ++i)
        if (order_[i]->States & vsSelected) return order_[i];
    return nullptr;
}

void TBaseVirtualTree::SelectAll() {
    if (!TreeOptions.SelectionOptions.Contains(toMultiSelect) || order_.empty()) return;
    bool changed = false;
    for (PVirtualNode n : order_) {
        InitNode(n);
        // Disabled nodes cannot be selected, so they are passed over, and nodes already selected
        // do not count as a change.
        if (n->States & (vsSelected | vsDisabled)) continue;
        n->States |= vsSelected;
        ++selectedCount_;
        changed = true;
    }
    if (!changed) return;
    Change(nullptr);
    InvalidateView();
}

void TBaseVirtualTree::ClearSelection() {
    if (selectedCount_ == 0) return;
    for (PVirtualNode n : order_)
        n->States &= ~vsSelected;
    selectedCount_ = 0;
    Change(nullptr);
    InvalidateView();
}

// Selects all enabled nodes between the two, in either direction. A nil start means a range of one
// node, but the end must be a real node. At most one OnChange is sent, for the end node.
void TBaseVirtualTree::SelectRange(PVirtualNode from, PVirtualNode to, bool clearOthers) {
    if (!from) from = to;
    const uint32_t lo = std::min(from->Index, to->Index);
    const uint32_t hi = std::max(from->Index, to->Index);
    bool changed = false;
    for (uint32_t i = 0; i < order_.size(); ++i) {
        PVirtualNode n = order_[i];
        const bool inside = i >= lo && i <= hi;
        // Only nodes inside the range are initialised, so a click in a long list does not
        // initialise the rest. This has to happen before the flags are read below.
        if (inside) InitNode(n);
        // With node 7 selected and a range of 2 to 4, clearOthers drops node 7; otherwise it keeps
        // its state. A disabled node inside the range ends up unselected either way.
        const bool want =
            inside ? !(n->States & vsDisabled) : (clearOthers ? false : bool(n->States & vsSelected));
        if (want == bool(n->States & vsSelected)) continue;
        if (want) {
            n->States |= vsSelected;
            ++selectedCount_;
        } else {
            n->States &= ~vsSelected;
            --selectedCount_;
        }
        changed = true;
    }
    if (!changed) return;
    Change(to);
    InvalidateView();
}

// --- focus

void TBaseVirtualTree::SetFocusedNode(PVirtualNode node) {
    if (node == focusedNode_) return;
    // A link may refuse to end, for instance over bad input; the edit is then cancelled so that it
    // does not stay on a cell without the focus.
    if (IsEditing() && !EndEditNode()) CancelEditNode();
    InitNode(node);
    focusedNode_ = node;
    if (OnFocusChanged) OnFocusChanged(this, focusedNode_, focusedColumn_);
    InvalidateView();
}

void TBaseVirtualTree::SetFocusedColumn(TColumnIndex column) {
    if (column == focusedColumn_) return;
    if (IsEditing() && !EndEditNode()) CancelEditNode();
    focusedColumn_ = column;
    if (OnFocusChanged) OnFocusChanged(this, focusedNode_, focusedColumn_);
    InvalidateView();
}

// --- check boxes

void TBaseVirtualTree::SetCheckState(PVirtualNode node, TCheckState state) {
    if (!node) return;
    InitNode(node);
    // InitNode comes first because its handler may set the check state, which decides whether
    // there is a change to report. Disabled nodes keep their state.
    if (node->CheckState == state || (node->States & vsDisabled)) return;
    node->CheckState = state;
    if (OnChecked) OnChecked(this, node);
    InvalidateView();
}

void TBaseVirtualTree::SetCheckType(PVirtualNode node, TCheckType type) {
    if (!node || node->CheckType == type) return;
    node->CheckType = type;
    InvalidateView();
}

// --- sorting

void TBaseVirtualTree::SortTree(TColumnIndex column, TSortDirection direction) {
    // Runs before the early return, so the nodes get initialised even when there is no compare
    // handler.
    for (size_t i = 0; i < order_.size(); ++i)
        InitNode(order_[i]);
    if (!OnCompareNodes || order_.size() < 2) return;
    // Sorted on a copy: a handler that raises leaves the order as it was.
    std::vector<PVirtualNode> sorted = order_;
    // Descending tests for a positive result instead of reversing the list, so equal nodes keep
    // their current order in both directions. The handler has to order nodes consistently, as
    // std::stable_sort requires.
    std::stable_sort(sorted.begin(), sorted.end(), [&](PVirtualNode a, PVirtualNode b) {
        int32_t result = 0;
        OnCompareNodes(this, a, b, column, result);
        return direction == sdAscending ? result < 0 : result > 0;
    });
    order_.swap(sorted);
    // Index must equal the position in order_: NodeAt results, GetNext, ranges and row rectangles
    // are all worked out from it.
    for (uint32_t i = 0; i < order_.size(); ++i)
        order_[i]->Index = i;
    InvalidateView();
}

// --- text

rtl::WideString TBaseVirtualTree::GetText(PVirtualNode node, TColumnIndex column, TVSTTextType type) {
    InitNode(node);
    // The handler starts from DefaultText, so a cell it leaves alone shows that. A nil node is
    // passed on to the handler as it is.
    rtl::WideString text = DefaultText;
    if (OnGetText) OnGetText(this, node, column, type, text);
    return text;
}

void TBaseVirtualTree::SetText(PVirtualNode node, TColumnIndex column, const rtl::WideString& text) {
    if (!node) return;
    // The tree stores no cell text. The handler has to save the new value, and the repaint then
    // fetches it again through OnGetText.
    if (OnNewText) OnNewText(this, node, column, text);
    InvalidateView();
}

// --- editing

bool TBaseVirtualTree::EditNode(PVirtualNode node, TColumnIndex column) {
    if (!node || !TreeOptions.MiscOptions.Contains(toEditable)) return false;
    if (IsEditing()) {
        if (node == editNode_ && column == editColumn_) return true;
        if (!EndEditNode()) CancelEditNode();
    }
    SetFocusedNode(node);
    SetFocusedColumn(column);
    retiredLink_.Reset();

    com::ComPtr<IVTEditLink> link;
    if (OnCreateEditor) OnCreateEditor(this, node, column, link);
    if (!link) return false;
    editLink_ = link;
    editNode_ = node;
    editColumn_ = column;
    if (!link->PrepareEdit(this, node, column)) {
        if (editLink_ == link) ResetEdit();
        return false;
    }
    if (editLink_ != link) return false;
    link->SetBounds(ViewToClient(GetDisplayRect(node, column)));
    bool begun = false;
    try {
        begun = link->BeginEdit();
    } catch (...) {
        // The link's events may fail: the edit ends before the failure goes on.
        if (editLink_ == link) {
            link->CancelEdit();
            ResetEdit();
        }
        throw;
    }
    if (!begun) {
        if (editLink_ == link) ResetEdit();
        return false;
    }
    InvalidateView();
    return editLink_ == link;
}

bool TBaseVirtualTree::EndEditNode() {
    com::ComPtr<IVTEditLink> link = editLink_;
    if (!link) return false;
    // When the link refuses, the edit stays active and the caller decides; the focus setters and
    // EditNode then cancel it.
    if (!link->EndEdit()) return false;
    if (editLink_ == link) ResetEdit();
    InvalidateView();
    return true;
}

bool TBaseVirtualTree::CancelEditNode() {
    com::ComPtr<IVTEditLink> link = editLink_;
    if (!link) return false;
    // The result is not looked at: a cancelled edit is over whatever the link answers.
    link->CancelEdit();
    if (editLink_ == link) ResetEdit();
    InvalidateView();
    return true;
}

void TBaseVirtualTree::ResetEdit() {
    editNode_ = nullptr;
    editColumn_ = NoColumn;
    RetireEditLink(std::move(editLink_));
    editLink_.Reset();
}

void TBaseVirtualTree::RetireEditLink(com::ComPtr<IVTEditLink> link) {
    // Parks the link until the next edit starts or finishes, or the tree is destroyed, so it is
    // not released while one of its own methods is still running.
    retiredLink_ = std::move(link);
}

// --- geometry

void TBaseVirtualTree::SetDefaultNodeHeight(int32_t h) {
    // At least one pixel, because hit tests, the visible range and paging divide by this height.
    defaultNodeHeight_ = std::max(1, h);
    SetOffsetXY(offsetX_, offsetY_);
    InvalidateView();
}

void TBaseVirtualTree::SetViewportSize(int32_t width, int32_t height) {
    viewportWidth_ = std::max(0, width);
    viewportHeight_ = std::max(0, height);
    SetOffsetXY(offsetX_, offsetY_);
}

namespace {
int32_t ClampOffset(int64_t offset, int64_t view, int64_t range) {
    // The lowest offset puts the end of the content at the end of the view: a view of 100 over a
    // range of 180 gives -80. Content smaller than the view gives 0, so it cannot scroll.
    const int64_t lowest = std::min<int64_t>(0, view - range);
    return static_cast<int32_t>(
        std::clamp<int64_t>(offset, std::max<int64_t>(lowest, std::numeric_limits<int32_t>::min()), 0));
}
} // namespace

void TBaseVirtualTree::SetOffsetXY(int32_t x, int32_t y) {
    x = ClampOffset(x, viewportWidth_, RangeX());
    y = ClampOffset(y, viewportHeight_, RangeY());
    const int32_t dx = x - offsetX_;
    const int32_t dy = y - offsetY_;
    // Compared after clamping, so a request beyond the end sends nothing once the end is reached.
    // A scroll bar that sets the same offset back from OnScroll also stops here.
    if (dx == 0 && dy == 0) return;
    offsetX_ = x;
    offsetY_ = y;
    if (OnScroll) OnScroll(this, dx, dy);
    InvalidateView();
}

// Scrolls by the least amount needed. Row 10 at height 18 covers 180 to 198; in a view of 100 at
// offset 0 the offset becomes -98, which puts the row's bottom on the view's lower edge.
void TBaseVirtualTree::ScrollIntoView(PVirtualNode node) {
    if (!node) return;
    const int64_t top = int64_t{node->Index} * defaultNodeHeight_;
    if (top + offsetY_ < 0)
        SetOffsetY(static_cast<int32_t>(-top));
    else if (top + defaultNodeHeight_ + offsetY_ > viewportHeight_)
        SetOffsetY(static_cast<int32_t>(viewportHeight_ - top - defaultNodeHeight_));
}

PVirtualNode TBaseVirtualTree::GetNodeAt(int32_t x, int32_t y) const {
    // Needed because division rounds towards zero: at offset 0, a y of -5 would otherwise hit row
    // 0. In the normal case, y 30 at offset -20 gives 50 / 18, row 2.
    if (y < 0) return nullptr;
    return NodeAt((int64_t{y} - offsetY_) / defaultNodeHeight_);
}

TColumnIndex TBaseVirtualTree::GetColumnAt(int32_t x) const {
    return header_->Columns().ColumnFromPosition(x, offsetX_);
}

RECT TBaseVirtualTree::GetDisplayRect(PVirtualNode node, TColumnIndex column) const {
    RECT r;
    if (!node) return r;
    r.top = static_cast<int32_t>(int64_t{node->Index} * defaultNodeHeight_ + offsetY_);
    r.bottom = r.top + defaultNodeHeight_;
    int32_t left = 0, right = 0;
    if (header_->Columns().GetColumnBounds(column, offsetX_, left, right)) {
        r.left = left;
        r.right = right;
    } else {
        // Without a matching column the rectangle spans the whole row, at least as wide as the
        // view even when the columns are narrower.
        r.left = offsetX_;
        r.right = offsetX_ + static_cast<int32_t>(std::max<int64_t>(RangeX(), viewportWidth_));
    }
    return r;
}

RECT TBaseVirtualTree::GetCheckRect(PVirtualNode node) const {
    const TColumnIndex main = header_->Columns().Count() > 0 ? 0 : NoColumn;
    const RECT cell = GetDisplayRect(node, main);
    RECT r;
    r.left = cell.left + kCheckImageLeft;
    // Centred in the row: a height of 18 and a box of 14 leave 2 pixels above it.
    r.top = cell.top + (cell.Height() - kCheckImageSize) / 2;
    r.right = r.left + kCheckImageSize;
    r.bottom = r.top + kCheckImageSize;
    return r;
}

void TBaseVirtualTree::GetVisibleRange(uint32_t& first, uint32_t& last) const {
    const int64_t h = defaultNodeHeight_;
    const int64_t count = RootNodeCount();
    first = static_cast<uint32_t>(std::min<int64_t>(count, -int64_t{offsetY_} / h));
    // Rounded up so a partly visible last row counts. At offset -20 with height 18 and a view of
    // 100, first is 1 and last is 137 / 18 = 7, so rows 1 to 6 are painted.
    last =
        static_cast<uint32_t>(std::min<int64_t>(count, (-int64_t{offsetY_} + viewportHeight_ + h - 1) / h));
}

// --- input

void TBaseVirtualTree::HandleMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    // A new press drops whatever an earlier one left waiting for its release.
    checkPending_ = editPendingNode_ = nullptr;
    editPendingColumn_ = NoColumn;
    if (button == TMouseButton::mbMiddle) return;
    if (button == TMouseButton::mbRight && !TreeOptions.SelectionOptions.Contains(toRightClickSelect)) return;
    PVirtualNode node = GetNodeAt(x, y);
    InitNode(node);
    const TColumnIndex column = GetColumnAt(x);
    if (node && button == TMouseButton::mbLeft && TreeOptions.MiscOptions.Contains(toCheckSupport) &&
        node->CheckType != ctNone && winapi::PtInRect(GetCheckRect(node), POINT{x, y})) {
        // A click on a check box changes the tick (on release), not the selection.
        checkPending_ = node;
        return;
    }
    // Must be worked out before ClickNode, which moves the focus to this cell; otherwise the first
    // click on a cell would already start an edit.
    const bool focusedCell = node && node == focusedNode_ && column == focusedColumn_;
    ClickNode(button, shift, node, column);
    if (button == TMouseButton::mbLeft && focusedCell && !(shift & vcl::ssCtrl) && !(shift & vcl::ssShift)) {
        editPendingNode_ = node;
        editPendingColumn_ = column;
    }
}

void TBaseVirtualTree::ClickNode(TMouseButton button, TShiftState shift, PVirtualNode node,
                                 TColumnIndex column) {
    const bool multi = TreeOptions.SelectionOptions.Contains(toMultiSelect);
    const bool ctrl = (shift & vcl::ssCtrl);
    const bool range = (shift & vcl::ssShift);
    if (!node) {
        if (!ctrl && !range) ClearSelection();
        return;
    }
    SetFocusedNode(node);
    SetFocusedColumn(column);
    // A right click inside an existing selection keeps all of it, so a context menu can act on
    // several rows.
    if (button == TMouseButton::mbRight && Selected(node)) return;
    if (multi && range) {
        // The anchor is not moved, so further Shift clicks stretch or shrink the range from the
        // same start. With Ctrl as well, the selection outside the range is kept.
        SelectRange(anchorNode_, node, !ctrl);
        return;
    }
    anchorNode_ = node;
    if (multi && ctrl) {
        SetSelected(node, !Selected(node));
        return;
    }
    if (Selected(node) && selectedCount_ == 1) return;
    SelectRange(node, node, true);
}

void TBaseVirtualTree::HandleMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    PVirtualNode node = GetNodeAt(x, y);
    PVirtualNode check = std::exchange(checkPending_, nullptr);
    // The release must land on the same box as the press, so dragging off it leaves the tick
    // alone.
    if (check && node == check && winapi::PtInRect(GetCheckRect(node), POINT{x, y}))
        SetCheckState(node, IsChecked(node->CheckState) ? csUncheckedNormal : csCheckedNormal);
    PVirtualNode edit = std::exchange(editPendingNode_, nullptr);
    const TColumnIndex editColumn = std::exchange(editPendingColumn_, NoColumn);
    if (edit && node == edit && GetColumnAt(x) == editColumn) EditNode(edit, editColumn);
}

void TBaseVirtualTree::MoveFocus(PVirtualNode node, TShiftState shift) {
    if (!node) return;
    SetFocusedNode(node);
    const bool multi = TreeOptions.SelectionOptions.Contains(toMultiSelect);
    if (multi && (shift & vcl::ssShift)) {
        // Shift extends from the anchor as a Shift click does. Ctrl without Shift moves only the
        // focus, leaving selection and anchor as they were.
        SelectRange(anchorNode_, node, !(shift & vcl::ssCtrl));
    } else if (!(multi && (shift & vcl::ssCtrl))) {
        anchorNode_ = node;
        SelectRange(node, node, true);
    }
    ScrollIntoView(node);
}

void TBaseVirtualTree::HandleKeyDown(uint16_t& key, TShiftState shift) {
    // Counts the rows that fit completely, but at least one: a view of 100 with height 18 pages by
    // 5.
    const int64_t page = std::max<int64_t>(1, viewportHeight_ / defaultNodeHeight_);
    // Without a focused node the position is -1, so Down goes to row 0; Up and Page Up treat this
    // case separately.
    const int64_t at = focusedNode_ ? int64_t{focusedNode_->Index} : -1;
    const int64_t last = int64_t{RootNodeCount()} - 1;
    auto move = [&](int64_t to) {
        MoveFocus(NodeAt(std::clamp<int64_t>(to, 0, last)), shift);
        // Zero marks the key as used. Keys that do nothing here, such as Space on a node without a
        // check box, keep their value for the caller.
        key = 0;
    };
    switch (key) {
    case 'A':
        if ((shift & vcl::ssCtrl) && !(shift & vcl::ssAlt) && !(shift & vcl::ssShift)) {
            SelectAll();
            key = 0;
        }
        break;
    case winapi::VK_UP:
        move(at < 0 ? 0 : at - 1);
        break;
    case winapi::VK_DOWN:
        move(at + 1);
        break;
    case winapi::VK_HOME:
        move(0);
        break;
    case winapi::VK_END:
        move(last);
        break;
    case winapi::VK_PRIOR:
        move(at < 0 ? 0 : at - page);
        break;
    case winapi::VK_NEXT:
        move(at + page);
        break;
    case winapi::VK_SPACE:
        if (focusedNode_ && TreeOptions.MiscOptions.Contains(toCheckSupport) &&
            focusedNode_->CheckType != ctNone) {
            SetCheckState(focusedNode_,
                          IsChecked(focusedNode_->CheckState) ? csUncheckedNormal : csCheckedNormal);
            key = 0;
        }
        break;
    case winapi::VK_F2:
        if (focusedNode_ && TreeOptions.MiscOptions.Contains(toEditable)) {
            EditNode(focusedNode_, focusedColumn_);
            key = 0;
        }
        break;
    default:
        break;
    }
}

bool TBaseVirtualTree::HandleMouseWheel(TShiftState shift, int32_t wheelDelta, POINT mousePos) {
    if (WheelHandled(shift, wheelDelta, mousePos)) return true;
    // Multiplied before dividing, so partial notches still scroll: at height 18 a delta of 120
    // gives 54 pixels and a delta of 60 gives 27. A positive delta moves the content down, towards
    // offset 0.
    const int64_t pixels = int64_t{wheelDelta} * kWheelScrollLines * defaultNodeHeight_ / kWheelDelta;
    SetOffsetY(
        static_cast<int32_t>(std::clamp<int64_t>(offsetY_ + pixels, std::numeric_limits<int32_t>::min(), 0)));
    return false;
}

void TBaseVirtualTree::HandleHeaderClick(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    const TColumnIndex column = header_->Columns().ColumnFromPosition(x, offsetX_);
    if (!header_->Columns().IsValidColumn(column)) return;
    const TVTColumnOptions options = header_->Columns()[column]->Options();
    // The column must both accept clicks and be enabled; otherwise the click is dropped without an
    // event.
    if (!options.Contains(coAllowClick) || !options.Contains(coEnabled)) return;
    if (OnHeaderClick) OnHeaderClick(header_.get(), column, button, shift, x, y);
}

// --- header notifications

void TBaseVirtualTree::DoColumnResize(TColumnIndex column) {
    if (OnColumnResize) OnColumnResize(header_.get(), column);
}

void TBaseVirtualTree::ColumnsChanged() {
    if (!header_) return;
    // A focused column that no longer exists becomes NoColumn, without an OnFocusChanged. The
    // offsets are clamped again because the total width may have shrunk.
    if (focusedColumn_ >= header_->Columns().Count()) focusedColumn_ = NoColumn;
    SetOffsetXY(offsetX_, offsetY_);
    InvalidateView();
}

} // namespace vtree
