// The tree control's node model: one level of nodes (the grid viewer shows flat lists), lazy
// initialisation with the node's index, one pointer of node data, selection with Ctrl, Shift
// and Ctrl+A, check boxes, focus, sorting, begin/end update, offsets for scroll bars kept
// outside the tree, and the edit-link life cycle. Plain logic: the control (TVirtualStringTree)
// feeds it input and paints it; tests drive it directly.
//
// Order of notifications:
//   mouse down  : selection (OnChange), focus (OnFocusChanged; a running edit ends first)
//   mouse up    : a click on a check box toggles it (OnChecked); a click on the cell that was
//                 focused before starts an edit (OnCreateEditor, then the link)
//   key down    : Ctrl+A selects all, arrows move focus and selection, Space toggles the
//                 focused node's check box, F2 edits the focused cell
//   wheel       : the control's OnMouseWheel; unless handled the view scrolls three rows (OnScroll)
//   BeginUpdate : changes are collected; the outermost EndUpdate sends one OnChange(nil)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "com/ComPtr.h"
#include "com/Interface.h"
#include "rtl/WideString.h"
#include "vtree/VTHeader.h"
#include "vtree/VTTypes.h"

namespace vtree {

// A node is small: the rows of a grid cost little beyond the objects they show.
struct TVirtualNode {
    uint32_t Index = 0; // position among the nodes, updated by sorting
    uint8_t States = 0; // TVirtualNodeState bits
    TCheckState CheckState = csUncheckedNormal;
    TCheckType CheckType = ctNone;
    void* Data = nullptr; // one pointer of node data
};
using PVirtualNode = TVirtualNode*;

enum TVirtualNodeState : uint8_t { vsInitialized = 1, vsSelected = 2, vsDisabled = 4 };

class TBaseVirtualTree;

// An in-place editor. The tree holds the link for one edit: PrepareEdit first (false: no
// edit), then SetBounds and BeginEdit; EndEdit or CancelEdit finish it.
struct IVTEditLink : com::IInterface {
    QOR_INTERFACE_ID("{2EFDEC50-2C96-41BE-A310-C7A2CCC60702}");
    virtual bool STDCALL BeginEdit() = 0;
    virtual bool STDCALL CancelEdit() = 0;
    virtual bool STDCALL EndEdit() = 0;
    virtual bool STDCALL PrepareEdit(TBaseVirtualTree* tree, PVirtualNode node, TColumnIndex column) = 0;
    virtual RECT STDCALL GetBounds() = 0;
    virtual void STDCALL SetBounds(RECT r) = 0;

protected:
    ~IVTEditLink() = default;
};

using TVTInitNodeEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode parentNode,
                                            PVirtualNode node, TVirtualNodeInitStates& initialStates)>;
using TVTFreeNodeEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node)>;
using TVSTGetTextEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                                            TVSTTextType textType, rtl::WideString& cellText)>;
using TVSTNewTextEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                                            const rtl::WideString& newText)>;
using TVTCompareEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                                           TColumnIndex column, int32_t& result)>;
using TVTChangeEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node)>;
using TVTFocusChangeEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column)>;
using TVTCreateEditorEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node,
                                                TColumnIndex column, com::ComPtr<IVTEditLink>& editLink)>;
using TVTHeaderClickEvent = std::function<void(TVTHeader* sender, TColumnIndex column, TMouseButton button,
                                               TShiftState shift, int32_t x, int32_t y)>;
using TVTHeaderNotifyEvent = std::function<void(TVTHeader* sender, TColumnIndex column)>;
using TVTScrollEvent = std::function<void(TBaseVirtualTree* sender, int32_t deltaX, int32_t deltaY)>;
using TMouseWheelEvent = std::function<void(TBaseVirtualTree* sender, TShiftState shift, int32_t wheelDelta,
                                            POINT mousePos, bool& handled)>;

class TBaseVirtualTree {
public:
    static constexpr int32_t kCheckImageSize = 14;
    static constexpr int32_t kCheckImageLeft = 6;
    static constexpr int32_t kWheelDelta = 120;
    static constexpr int32_t kWheelScrollLines = 3;

    TBaseVirtualTree();
    TBaseVirtualTree(const TBaseVirtualTree&) = delete;
    TBaseVirtualTree& operator=(const TBaseVirtualTree&) = delete;
    virtual ~TBaseVirtualTree();

    // --- events (each is called only when assigned)
    TVTInitNodeEvent OnInitNode;
    TVTFreeNodeEvent OnFreeNode;
    TVSTGetTextEvent OnGetText;
    TVSTNewTextEvent OnNewText;
    TVTCompareEvent OnCompareNodes;
    TVTChangeEvent OnChange;
    TVTChangeEvent OnChecked;
    TVTFocusChangeEvent OnFocusChanged;
    TVTCreateEditorEvent OnCreateEditor;
    TVTHeaderClickEvent OnHeaderClick;
    TVTHeaderNotifyEvent OnColumnResize;
    TVTScrollEvent OnScroll;

    // --- header and options
    virtual TVTHeader& Header() { return *header_; }
    const TVTHeader& Header() const { return *header_; }
    TTreeOptions TreeOptions;
    int32_t Margin = 4;
    int32_t TextMargin = 4;

    // --- nodes
    uint32_t RootNodeCount() const { return static_cast<uint32_t>(order_.size()); }
    // Grows with uninitialised nodes or drops nodes from the end.
    void SetRootNodeCount(uint32_t count);
    uint32_t VisibleCount() const { return RootNodeCount(); }
    uint32_t TotalCount() const { return RootNodeCount(); }
    void Clear();

    PVirtualNode GetFirst() const { return order_.empty() ? nullptr : order_.front(); }
    PVirtualNode GetLast() const { return order_.empty() ? nullptr : order_.back(); }
    PVirtualNode GetNext(PVirtualNode node) const { return NodeAt(node ? int64_t{node->Index} + 1 : -1); }
    PVirtualNode GetPrevious(PVirtualNode node) const { return NodeAt(node ? int64_t{node->Index} - 1 : -1); }
    PVirtualNode GetNextSibling(PVirtualNode node) const { return GetNext(node); }
    // The node at a position, or nil.
    PVirtualNode NodeAt(int64_t index) const;
    uint32_t GetNodeLevel(PVirtualNode) const { return 0; }

    void* GetNodeData(PVirtualNode node) const { return node ? node->Data : nullptr; }
    void SetNodeData(PVirtualNode node, void* data) {
        if (node) node->Data = data;
    }
    bool IsInitialized(PVirtualNode node) const { return node && (node->States & vsInitialized); }
    // Runs OnInitNode once per node, before anything reads it.
    void InitNode(PVirtualNode node);

    // --- update
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int32_t UpdateCount() const { return updateCount_; }

    // --- selection
    bool Selected(PVirtualNode node) const { return node && (node->States & vsSelected); }
    void SetSelected(PVirtualNode node, bool value);
    uint32_t SelectedCount() const { return selectedCount_; }
    PVirtualNode GetFirstSelected() const;
    PVirtualNode GetNextSelected(PVirtualNode node) const;
    void SelectAll();
    void ClearSelection();

    // --- focus
    PVirtualNode FocusedNode() const { return focusedNode_; }
    void SetFocusedNode(PVirtualNode node);
    TColumnIndex FocusedColumn() const { return focusedColumn_; }
    void SetFocusedColumn(TColumnIndex column);

    // --- check boxes
    TCheckState GetCheckState(PVirtualNode node) const { return node ? node->CheckState : csUncheckedNormal; }
    // Changes the state and reports it (OnChecked). Writing node->CheckState reports nothing.
    void SetCheckState(PVirtualNode node, TCheckState state);
    TCheckType GetCheckType(PVirtualNode node) const { return node ? node->CheckType : ctNone; }
    void SetCheckType(PVirtualNode node, TCheckType type);

    // --- sorting: initialises every node, then a stable sort through OnCompareNodes.
    void SortTree(TColumnIndex column, TSortDirection direction);

    // --- text
    rtl::WideString DefaultText;
    rtl::WideString GetText(PVirtualNode node, TColumnIndex column, TVSTTextType type = ttNormal);
    void SetText(PVirtualNode node, TColumnIndex column, const rtl::WideString& text);

    // --- editing
    bool EditNode(PVirtualNode node, TColumnIndex column);
    bool EndEditNode();
    bool CancelEditNode();
    bool IsEditing() const { return editLink_ != nullptr; }
    PVirtualNode EditingNode() const { return editNode_; }
    TColumnIndex EditColumn() const { return editColumn_; }
    IVTEditLink* EditLink() const { return editLink_.Get(); }

    // --- geometry. The view is the area below the header; offsets are zero or negative.
    int32_t DefaultNodeHeight() const { return defaultNodeHeight_; }
    void SetDefaultNodeHeight(int32_t h);
    void SetViewportSize(int32_t width, int32_t height);
    int32_t ViewportWidth() const { return viewportWidth_; }
    int32_t ViewportHeight() const { return viewportHeight_; }
    int64_t RangeX() const { return header_->Columns().TotalWidth(); }
    int64_t RangeY() const { return int64_t{RootNodeCount()} * defaultNodeHeight_; }
    int32_t OffsetX() const { return offsetX_; }
    int32_t OffsetY() const { return offsetY_; }
    void SetOffsetX(int32_t x) { SetOffsetXY(x, offsetY_); }
    void SetOffsetY(int32_t y) { SetOffsetXY(offsetX_, y); }
    // Keeps the offsets inside the content and reports a change (OnScroll).
    void SetOffsetXY(int32_t x, int32_t y);
    void ScrollIntoView(PVirtualNode node);

    // View coordinates to the control's client coordinates.
    virtual RECT ViewToClient(RECT r) const { return r; }
    // View-coordinate hit tests.
    PVirtualNode GetNodeAt(int32_t x, int32_t y) const;
    TColumnIndex GetColumnAt(int32_t x) const;
    // The cell's rectangle in view coordinates (the whole row for NoColumn).
    RECT GetDisplayRect(PVirtualNode node, TColumnIndex column) const;
    RECT GetCheckRect(PVirtualNode node) const;
    // Range of node positions that intersect the view: [first, last), independent of the count.
    void GetVisibleRange(uint32_t& first, uint32_t& last) const;

    // --- input, fed by the control (view coordinates; header coordinates for the header)
    void HandleMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void HandleMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void HandleKeyDown(uint16_t& key, TShiftState shift);
    // Scrolls three rows a notch unless WheelHandled takes the turn; true when it did.
    bool HandleMouseWheel(TShiftState shift, int32_t wheelDelta, POINT mousePos);
    void HandleHeaderClick(TMouseButton button, TShiftState shift, int32_t x, int32_t y);

    // --- notifications used by the header
    void DoColumnResize(TColumnIndex column);
    void ColumnsChanged();

protected:
    explicit TBaseVirtualTree(std::unique_ptr<TVTHeader> header);
    // Asks for a repaint; the model alone has nothing to paint.
    virtual void InvalidateView() {}
    // The control's wheel event; true when its handler took the turn.
    virtual bool WheelHandled(TShiftState shift, int32_t wheelDelta, POINT mousePos) { return false; }
    // The last reference of a finished edit link is dropped later, outside the link's own
    // call stack (a link often ends its edit from its control's key handler).
    virtual void RetireEditLink(com::ComPtr<IVTEditLink> link);

    void Change(PVirtualNode node);

private:
    class NodePool;

    void FreeNode(PVirtualNode node);
    void SelectRange(PVirtualNode from, PVirtualNode to, bool clearOthers);
    void ClickNode(TMouseButton button, TShiftState shift, PVirtualNode node, TColumnIndex column);
    void MoveFocus(PVirtualNode node, TShiftState shift);
    void ResetEdit();

    std::unique_ptr<TVTHeader> header_;
    std::unique_ptr<NodePool> pool_;
    std::vector<PVirtualNode> order_;
    uint32_t selectedCount_ = 0;
    PVirtualNode focusedNode_ = nullptr;
    PVirtualNode anchorNode_ = nullptr;
    TColumnIndex focusedColumn_ = NoColumn;
    int32_t updateCount_ = 0;
    bool changePending_ = false;
    int32_t defaultNodeHeight_ = 18;
    int32_t viewportWidth_ = 0;
    int32_t viewportHeight_ = 0;
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;

    com::ComPtr<IVTEditLink> editLink_;
    com::ComPtr<IVTEditLink> retiredLink_;
    PVirtualNode editNode_ = nullptr;
    TColumnIndex editColumn_ = NoColumn;

    // Mouse state between down and up.
    PVirtualNode checkPending_ = nullptr;
    PVirtualNode editPendingNode_ = nullptr;
    TColumnIndex editPendingColumn_ = NoColumn;
};

} // namespace vtree
