/*
 * Records the place and number of popup requests, then notifies OnPopup.
 */
#include "vcl/Menus.h"

namespace vcl {

void TPopupMenu::Popup(int32_t x, int32_t y) {
    popupPoint_ = winapi::POINT{x, y};
    ++popupCount_;
    if (OnPopup) OnPopup(this);
}

} // namespace vcl
