/*
 * Turns the WM_TIMER messages of a private window into OnTimer calls. The constructor creates the
 * window and starts the timer at once, as the defaults are enabled and 1000 ms. Later changes go
 * through UpdateTimer, which does nothing without a window.
 */
#include "vcl/ExtCtrls.h"

#include <exception>

#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

namespace vcl {

void HandleApplicationException(TObject* sender, const std::exception* e);

namespace {
constexpr uintptr_t kTimerId = 1;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    winapi::CreateWindowParams p;
    p.className = u"TPUtilWindow";
    p.style = winapi::WS_POPUP;
    // The procedure captures this, so the window must not outlive the object; the destructor
    // destroys it.
    p.proc = [this](winapi::HWND h, winapi::UINT msg, winapi::WPARAM w, winapi::LPARAM l) -> winapi::LRESULT {
        if (msg != winapi::WM_TIMER) return winapi::DefWindowProcW(h, msg, w, l);
        // The dispatch boundary of the timer: a failing handler is reported, the timer goes on.
        try {
            Timer();
        } catch (const std::exception& e) {
            HandleApplicationException(this, &e);
        } catch (...) {
            HandleApplicationException(this, nullptr);
        }
        return 0;
    };
    window_ = winapi::CreateWindowExW(p);
    UpdateTimer();
}

TTimer::~TTimer() {
    enabled_ = false;
    if (window_) {
        winapi::KillTimer(window_, kTimerId);
        winapi::DestroyWindow(window_);
    }
}

void TTimer::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    UpdateTimer();
}

void TTimer::SetInterval(uint32_t ms) {
    if (ms == interval_) return;
    interval_ = ms;
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    if (!window_) return;
    // Stopping first makes a changed interval start a fresh period. An interval of 0 leaves the
    // timer stopped even while enabled_ is true.
    winapi::KillTimer(window_, kTimerId);
    if (enabled_ && interval_ != 0) winapi::SetTimer(window_, kTimerId, interval_);
}

void TTimer::Timer() {
    if (OnTimer) OnTimer(this);
}

} // namespace vcl
