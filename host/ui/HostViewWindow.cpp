/*
 * Hosts a foreign view by its window handle. Embed sends the attach message, and WndProc records
 * the view's replies, follows a changed handle and passes the close on to OnViewClose.
 */
#include "HostViewWindow.h"

#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

namespace host {

using namespace vcl;

THostViewWindow::THostViewWindow(TComponent* owner) : TForm(owner) {
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetColor(clWhite);
    SetCaption("host view window");
    OnResize = [this](TObject*) {
        // The view fills the window it is in.
        if (view_ != 0 && winapi::IsWindow(view_))
            winapi::MoveWindow(view_, 0, 0, ClientWidth(), ClientHeight(), true);
    };
}

void THostViewWindow::Embed(HWND view, bool passSize) {
    // Set before the message goes out: SendMessageW returns only after the view has handled it,
    // and a handle change reported meanwhile must not be overwritten.
    view_ = view;
    size_[0] = ClientWidth();
    size_[1] = ClientHeight();
    // The size is kept in a member, so the pointer stays valid after Embed returns.
    WPARAM size = passSize ? reinterpret_cast<WPARAM>(size_) : 0;
    winapi::SendMessageW(view, WM_VIEW_ATTACH, size, static_cast<LPARAM>(Handle()));
}

void THostViewWindow::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_VIEW_HANDLECHANGED:
        events_.push_back(TViewEvent{m.Msg, m.WParam, m.LParam});
        view_ = static_cast<HWND>(m.LParam);
        m.Result = 0;
        return;
    case WM_VIEW_CLOSE: {
        events_.push_back(TViewEvent{m.Msg, m.WParam, m.LParam});
        // The handle is cleared before the callback runs, so ViewHandle() already answers 0 there
        // and a resize no longer touches the closing view.
        HWND closing = view_;
        view_ = 0;
        if (OnViewClose) OnViewClose(closing, static_cast<int32_t>(m.WParam));
        m.Result = 0;
        return;
    }
    default:
        TForm::WndProc(m);
        return;
    }
}

} // namespace host
