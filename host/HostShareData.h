// The host's shared data: its current-module and current-dialog records, the host log and
// the modal notices. Every call is recorded in order, so that tests (and the host
// program's log) see exactly what a view or dialog asked of the host.
#pragma once

#include <string>
#include <vector>

#include "com/ComPtr.h"
#include "f_ShareDataIntf.h"

namespace host {

class THostShareData;

// Appends a line and keeps the newest ten thousand or more, so a long session stays bounded.
void KeepLast(std::vector<std::string>& lines, std::string line);

// One record. SetModuleId takes effect when Apply publishes it; GetName answers the
// published identifier.
class THostModuleInfo : public com::Implements<IModuleInfo> {
public:
    THostModuleInfo(THostShareData& owner, std::string label) : owner_(owner), label_(std::move(label)) {}

    void STDCALL GetName(WideString& name) override;
    void STDCALL SetHandle(intptr_t handle) override;
    void STDCALL SetModuleId(const WideString& moduleId) override;
    void STDCALL SetActive(bool active) override;
    void STDCALL SetState(int32_t state) override;
    void STDCALL Apply() override;
    void STDCALL SetForm(void* form) override;

    // The identifier the host regards as current (tests set it to play another module).
    const WideString& Name() const { return name_; }
    void SetName(const WideString& name) { name_ = name; }
    intptr_t Handle() const { return handle_; }
    bool Active() const { return active_; }
    int32_t State() const { return state_; }
    void* Form() const { return form_; }

private:
    THostShareData& owner_;
    std::string label_;
    WideString name_;
    WideString pending_;
    intptr_t handle_ = 0;
    bool active_ = false;
    int32_t state_ = 0;
    void* form_ = nullptr;
};

class THostShareData : public com::Implements<IShareDataInf> {
public:
    THostShareData();
    ~THostShareData() override;

    bool STDCALL ExitModule(IModuleInfo* module) override;
    void STDCALL GetCurrentModule(IModuleInfo** module) override;
    void STDCALL GetCurrentDialog(IModuleInfo** dialog) override;
    bool STDCALL IsClosing() override;
    void STDCALL WriteLog(const char* text) override;
    void STDCALL NotifyModalChange() override;

    // Every call, in order: "IsClosing", "GetCurrentModule", "Module.SetActive(1)",
    // "ExitModule", "WriteLog(...)", "NotifyModalChange" (texts UTF-8).
    const std::vector<std::string>& Calls() const { return calls_; }
    // The lines of the host log, UTF-8.
    const std::vector<std::string>& LogLines() const { return log_; }
    void Clear();
    void Record(std::string call) { KeepLast(calls_, std::move(call)); }

    THostModuleInfo& Module() { return *module_.Get(); }
    THostModuleInfo& Dialog() { return *dialog_.Get(); }
    void SetClosing(bool closing) { closing_ = closing; }
    // What ExitModule answers; True leaves the module (its name is cleared).
    void SetExitResult(bool result) { exitResult_ = result; }
    int32_t ModalChanges() const { return modalChanges_; }

private:
    com::ComPtr<THostModuleInfo> module_;
    com::ComPtr<THostModuleInfo> dialog_;
    std::vector<std::string> calls_;
    std::vector<std::string> log_;
    bool closing_ = false;
    bool exitResult_ = true;
    int32_t modalChanges_ = 0;
};

} // namespace host
