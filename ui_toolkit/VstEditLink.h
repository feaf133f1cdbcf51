// What the grid's in-cell edit links share: the cell being edited, the owner of the control
// laid over it, and the slots that only hide, measure or forward to that control.
#pragma once

#include <cstdint>
#include <memory>

#include "VstEditControlOwner.h"
#include "com/Interface.h"
#include "vcl/Controls.h"
#include "vtree/VirtualStringTree.h"

class TVstEditLink : public com::Implements<vtree::IVTEditLink> {
public:
    bool STDCALL CancelEdit() override;
    vtree::RECT STDCALL GetBounds() override;
    virtual void ProcessMessage(vcl::TMessage& message);
    vcl::TWinControl* Control() const { return owner_->Control(); }

protected:
    TVstEditLink();
    ~TVstEditLink() override;

    // Takes the cell to edit and frees the control of the edit before.
    void TakeCell(vtree::TBaseVirtualTree* tree, vtree::PVirtualNode node, vtree::TColumnIndex column);
    // r stretched across the edited column as the tree shows it now.
    vtree::RECT OverColumn(vtree::RECT r) const;
    // Return ends the edit (so does Tab, with tabEnds), Escape cancels it, and Up or Down
    // without a shift key move in the tree.
    void NavigationKeyDown(uint16_t& key, vcl::TShiftState shift, bool tabEnds);

    std::unique_ptr<TVstEditControlOwner> owner_;
    vtree::TVirtualStringTree* tree_ = nullptr;
    vtree::PVirtualNode node_ = nullptr;
    vtree::TColumnIndex column_ = vtree::NoColumn;
};
