// The host UI service of the desktop client: real message boxes, confirmations, folder
// choice and a progress window, on top of the recording service (which keeps the record
// of every box, so the client's log and its tests read the same).
#pragma once

#include <memory>

#include "HostGlobalAccess.h"

class QProgressDialog;

namespace host {

// The progress window: the recording view's bar, shown in a window of its own.
class THostProgressWindow : public THostProgressView {
public:
    THostProgressWindow();
    ~THostProgressWindow();
    void STDCALL SetPosition(int32_t value) override;
    void STDCALL SetCaption(const WideString& text) override;
    void STDCALL Show(const WideString& caption, int32_t max, const WideString& title) override;
    void STDCALL Close() override;
    void STDCALL EndRange() override;

private:
    void Refresh();
    std::unique_ptr<QProgressDialog> dialog_;
};

class THostDesktopUIService : public THostUIService {
public:
    THostDesktopUIService();

protected:
    bool AskConfirm(const std::string& text) override;
    bool AskFolder(const std::string& caption, std::string& folder) override;
    void Tell(const std::string& text, const std::string& caption) override;
};

} // namespace host
