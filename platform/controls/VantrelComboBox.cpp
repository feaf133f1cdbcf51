/*
 * Adds a coloured one-pixel frame to the inherited combo box and can size its drop-down list to
 * the items.
 */
#include "controls/VantrelComboBox.h"

#include <algorithm>

#include "winapi/Desktop.h"

namespace controls {

TVantrelComboBox::TVantrelComboBox(vcl::TComponent* owner) : vcl::TCustomComboBox(owner) {}

void TVantrelComboBox::FitDropDownWidth() {
    // TextWidth measures with the canvas font, so the control's font must be set first.
    Canvas()->SetFont(Font());
    int32_t widest = 0;
    for (int32_t i = 0; i < Items()->Count(); ++i)
        widest = std::max(widest, Canvas()->TextWidth((*Items())[i]));
    // Leaves room for a vertical scroll bar and 10 pixels of padding; an empty list gets just
    // these.
    Perform(winapi::CB_SETDROPPEDWIDTH,
            static_cast<winapi::WPARAM>(widest + winapi::GetSystemMetrics(winapi::SM_CXVSCROLL) + 10));
}

void TVantrelComboBox::WndProc(vcl::TMessage& m) {
    // The inherited painting must finish first, or it would cover the frame.
    vcl::TCustomComboBox::WndProc(m);
    if (m.Msg != winapi::WM_PAINT || !HandleAllocated()) return;
    vcl::TControlCanvas c(this);
    c.Brush()->SetColor(DroppedDown() ? SelectBorderColor : UnSelectBorderColor);
    c.FrameRect(ClientRect());
}

} // namespace controls
