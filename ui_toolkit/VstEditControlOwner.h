// The owner of an in-cell editor's control: frees it with the link, and forgets it when the
// tree frees it first (children go with their parent).
#pragma once

#include "vcl/Classes.h"
#include "vcl/Controls.h"

class TVstEditControlOwner : public vcl::TComponent {
public:
    TVstEditControlOwner() : vcl::TComponent(nullptr) {}
    ~TVstEditControlOwner() override { FreeControl(); }
    vcl::TWinControl* Control() const { return control_; }
    // The control has no owner; this frees it and hears when its parent freed it first.
    void SetControl(vcl::TWinControl* c) {
        control_ = c;
        if (c) FreeNotification(c);
    }
    void FreeControl() {
        vcl::TWinControl* c = control_;
        control_ = nullptr;
        if (!c) return;
        RemoveFreeNotification(c);
        c->Free();
    }

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override {
        vcl::TComponent::Notification(component, operation);
        if (operation == vcl::TOperation::opRemove && component == control_) control_ = nullptr;
    }

private:
    vcl::TWinControl* control_ = nullptr;
};
