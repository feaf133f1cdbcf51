// A window of the host that holds one embedded view. The host talks to the view only by
// the window messages of the view contract: it sends WM_VIEW_ATTACH with its size, follows
// WM_VIEW_HANDLECHANGED, hears of the close by WM_VIEW_CLOSE, and keeps the view filling
// it when it is resized.
#pragma once

#include <functional>
#include <vector>

#include "f_ShareDataIntf.h"
#include "vcl/Forms.h"

namespace host {

class THostViewWindow : public vcl::TForm {
public:
    explicit THostViewWindow(vcl::TComponent* owner);

    // Embeds the view whose window handle the view export answered; with passSize the
    // message carries this window's client size, else WParam is 0.
    void Embed(vcl::HWND view, bool passSize = true);
    // The view's window as the host knows it (0 once the view said it closes).
    vcl::HWND ViewHandle() const { return view_; }

    struct TViewEvent {
        vcl::UINT Msg;
        vcl::WPARAM WParam;
        vcl::LPARAM LParam;
        bool operator==(const TViewEvent&) const = default;
    };
    // The view messages this window received, in order.
    const std::vector<TViewEvent>& ViewEvents() const { return events_; }

    // The view closes (WParam of WM_VIEW_CLOSE: the close action).
    std::function<void(vcl::HWND view, int32_t closeAction)> OnViewClose;

protected:
    void WndProc(vcl::TMessage& message) override;

private:
    vcl::HWND view_ = 0;
    std::vector<TViewEvent> events_;
    int32_t size_[2] = {0, 0};
};

} // namespace host
