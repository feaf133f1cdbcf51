// The popup menu as far as the controls use it: something that pops up at a screen point.
#pragma once

#include "vcl/Classes.h"
#include "winapi/Types.h"

namespace vcl {

class TPopupMenu : public TComponent {
public:
    using TComponent::TComponent;
    // Shows the menu with its top-left corner at (x, y) in screen coordinates.
    virtual void Popup(int32_t x, int32_t y);
    // Where the last popup was asked for, and how often (no menu items are modelled).
    winapi::POINT PopupPoint() const { return popupPoint_; }
    int32_t PopupCount() const { return popupCount_; }

    TNotifyEvent OnPopup;

private:
    winapi::POINT popupPoint_;
    int32_t popupCount_ = 0;
};

} // namespace vcl
