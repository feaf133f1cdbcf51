// The timer of the class library: a window of the process that receives WM_TIMER.
#pragma once

#include <cstdint>

#include "vcl/Classes.h"
#include "winapi/Types.h"

namespace vcl {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t ms);
    // The timer's window, for tests that look at the timers of the process.
    winapi::HWND Handle() const { return window_; }

    TNotifyEvent OnTimer;

protected:
    virtual void Timer();

private:
    void UpdateTimer();

    winapi::HWND window_ = 0;
    bool enabled_ = true;
    uint32_t interval_ = 1000;
};

} // namespace vcl
