/*
 * Records calls as lines of text and keeps the state that they set. The two module objects record
 * through their owner under their own label, so calls on the share data, the module and the dialog
 * go to one place. A module's name changes in two steps, SetModuleId and then Apply.
 */
#include "HostShareData.h"

#include "rtl/WideString.h"

namespace host {

namespace {

// A desktop session calls these for as long as it runs: keep the newest lines only.
constexpr size_t kKeptLines = 10000;

} // namespace

// Once full, the list swings between 10000 and 19999 lines: the push that makes 20000 drops the
// oldest 10000.
void KeepLast(std::vector<std::string>& lines, std::string line) {
    lines.push_back(std::move(line));
    // Dropping a whole block at once keeps the cost per line constant.
    if (lines.size() >= 2 * kKeptLines) lines.erase(lines.begin(), lines.end() - kKeptLines);
}

void THostModuleInfo::GetName(WideString& name) {
    owner_.Record(label_ + ".GetName");
    name = name_;
}

void THostModuleInfo::SetHandle(intptr_t handle) {
    owner_.Record(label_ + ".SetHandle");
    handle_ = handle;
}

void THostModuleInfo::SetModuleId(const WideString& moduleId) {
    owner_.Record(label_ + ".SetModuleId(" + rtl::WideToUtf8(moduleId) + ")");
    // GetName still gives the old name until Apply.
    pending_ = moduleId;
}

void THostModuleInfo::SetActive(bool active) {
    owner_.Record(label_ + ".SetActive(" + (active ? "1" : "0") + ")");
    active_ = active;
}

void THostModuleInfo::SetState(int32_t state) {
    owner_.Record(label_ + ".SetState(" + std::to_string(state) + ")");
    state_ = state;
}

void THostModuleInfo::Apply() {
    owner_.Record(label_ + ".Apply");
    name_ = pending_;
}

void THostModuleInfo::SetForm(void* form) {
    owner_.Record(label_ + ".SetForm");
    form_ = form;
}

// The modules refer back to this object, so they must not be called after it is gone.
THostShareData::THostShareData()
    : module_(new THostModuleInfo(*this, "Module")), dialog_(new THostModuleInfo(*this, "Dialog")) {}

THostShareData::~THostShareData() = default;

// A refused exit leaves the module's name as it is; the module passed in is not looked at.
bool THostShareData::ExitModule(IModuleInfo*) {
    Record("ExitModule");
    if (exitResult_) module_->SetName(WideString());
    return exitResult_;
}

void THostShareData::GetCurrentModule(IModuleInfo** module) {
    Record("GetCurrentModule");
    com::SetOut(module, module_);
}

void THostShareData::GetCurrentDialog(IModuleInfo** dialog) {
    Record("GetCurrentDialog");
    com::SetOut(dialog, dialog_);
}

bool THostShareData::IsClosing() {
    Record("IsClosing");
    return closing_;
}

void THostShareData::WriteLog(const char* text) {
    // The log line arrives in code page 936.
    std::string line = rtl::Cp936ToUtf8(text ? text : "");
    // Recorded before the line is moved into the log; a null text counts as an empty line.
    Record("WriteLog(" + line + ")");
    KeepLast(log_, std::move(line));
}

void THostShareData::NotifyModalChange() {
    Record("NotifyModalChange");
    ++modalChanges_;
}

// Empties the recordings only: module names, handles and the closing state stay.
void THostShareData::Clear() {
    calls_.clear();
    log_.clear();
    modalChanges_ = 0;
}

} // namespace host
