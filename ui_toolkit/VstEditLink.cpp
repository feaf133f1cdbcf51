/*
 * Keeps an in-cell editor's control tied to one tree cell. TakeCell stores the cell and drops the
 * previous control, OverColumn finds where the column lies now, and NavigationKeyDown turns keys
 * into tree calls that end, cancel or move. A cancelled control is only hidden; it is freed by the
 * next TakeCell or with the link.
 */
#include "VstEditLink.h"

#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

TVstEditLink::TVstEditLink() : owner_(std::make_unique<TVstEditControlOwner>()) {}

TVstEditLink::~TVstEditLink() = default;

bool STDCALL TVstEditLink::CancelEdit() {
    if (vcl::TWinControl* c = Control()) c->Hide();
    return true;
}

vtree::RECT STDCALL TVstEditLink::GetBounds() {
    vcl::TWinControl* c = Control();
    return c ? c->BoundsRect() : vtree::RECT{};
}

void TVstEditLink::ProcessMessage(vcl::TMessage& m) {
    if (vcl::TWinControl* c = Control()) c->WindowProc ? c->WindowProc(m) : c->WndProc(m);
}

void TVstEditLink::TakeCell(vtree::TBaseVirtualTree* tree, vtree::PVirtualNode node,
                            vtree::TColumnIndex column) {
    // Null when the tree is not a string tree; the later uses check for that.
    tree_ = dynamic_cast<vtree::TVirtualStringTree*>(tree);
    node_ = node;
    column_ = column;
    owner_->FreeControl();
}

vtree::RECT TVstEditLink::OverColumn(vtree::RECT r) const {
    int32_t left = 0, right = 0;
    if (tree_ && tree_->Header().Columns().GetColumnBounds(column_, tree_->OffsetX(), left, right)) {
        const vtree::RECT client = tree_->ViewToClient(vtree::RECT{left, 0, right, 0});
        r.left = client.left;
        r.right = client.right;
    }
    return r;
}

void TVstEditLink::NavigationKeyDown(uint16_t& key, vcl::TShiftState shift, bool tabEnds) {
    switch (key) {
    case winapi::VK_TAB:
        if (!tabEnds) return;
        [[fallthrough]];
    case winapi::VK_RETURN:
        key = 0;
        if (tree_) tree_->EndEditNode();
        return;
    case winapi::VK_ESCAPE:
        key = 0;
        if (tree_) tree_->CancelEditNode();
        return;
    case winapi::VK_UP:
    case winapi::VK_DOWN:
        if (shift & (vcl::ssShift | vcl::ssCtrl | vcl::ssAlt)) return;
        // Posted rather than sent, so the tree moves after this key handler has returned; the key
        // is copied before it is cleared.
        if (tree_) winapi::PostMessageW(tree_->Handle(), winapi::WM_KEYDOWN, key, 0);
        key = 0;
        return;
    default:
        return;
    }
}
