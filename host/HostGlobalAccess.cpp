#include "HostGlobalAccess.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "HostExcelTemplates.h"
#include "HostMemDataSet.h"
#include "HostTempFolder.h"

namespace host {

void THostFileViewer::ShowFile(const WideString& fileName, const WideString& buttonCaption,
                               const WideString& caption) {
    TShown shown{rtl::U8(fileName), rtl::U8(buttonCaption), rtl::U8(caption), false, {}};
    std::ifstream in(std::filesystem::path(shown.FileName), std::ios::binary);
    // Existed really means that the file could be opened; otherwise Text stays empty.
    if (in) {
        shown.Existed = true;
        shown.Text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    shown_.push_back(std::move(shown));
}

// Asked for before each export opens its template, so one a person deleted comes back.
WideString THostSysConfig::GetExcelTemplateDir() {
    if (excelTemplateDir_.empty()) return excelTemplateDir_;
    std::vector<std::string> problems = EnsureExcelTemplates(rtl::U8(excelTemplateDir_));
    // Once per new set, not once per export.
    if (problems != templateProblems_ && problemLog_)
        for (const std::string& line : problems)
            problemLog_(line);
    templateProblems_ = std::move(problems);
    return excelTemplateDir_;
}

THostSysConfig::~THostSysConfig() {
    RemoveFolder(own_);
}

WideString THostSysConfig::GetTempDir() {
    if (!tempDir_.empty()) return tempDir_;
    // Plug-ins ask from their worker threads too.
    std::lock_guard<std::mutex> lock(ownLock_);
    if (own_.empty()) {
        try {
            own_ = MakePrivateFolder({}, "qorhost");
        } catch (const rtl::Exception&) {
            return {};
        }
    }
    return rtl::Utf8ToWide(own_ + "/");
}

void THostUIService::Record(TCall call) {
    // Stored before the callback, so OnCall already finds the box in Calls(). The callers read
    // calls_.back() again afterwards, so OnCall must leave this entry the last one.
    calls_.push_back(std::move(call));
    if (OnCall) OnCall(calls_.back());
}

void THostUIService::ShowMessage(const WideString& text, int32_t) {
    Record({"ShowMessage", rtl::U8(text), {}});
    messages_.push_back(calls_.back().text);
    Tell(calls_.back().text, {});
}

bool THostUIService::Confirm(const WideString& text, int32_t) {
    Record({"Confirm", rtl::U8(text), {}});
    return AskConfirm(calls_.back().text);
}

bool THostUIService::SelectFolder(WideString& folder, const WideString& caption, int32_t) {
    // Cleared first, so a refused choice leaves an empty folder and not the caller's old text.
    folder.clear();
    Record({"SelectFolder", {}, rtl::U8(caption)});
    std::string chosen;
    if (!AskFolder(calls_.back().caption, chosen)) return false;
    folder = rtl::W(chosen);
    return true;
}

int32_t THostUIService::MessageBoxEx(const char* text, const WideString&, const WideString& caption) {
    // A null text is recorded as an empty one.
    Record({"MessageBoxEx", rtl::Cp936ToUtf8(text ? text : ""), rtl::U8(caption)});
    Tell(calls_.back().text, calls_.back().caption);
    // The result is 0 whatever buttons were asked for.
    return 0;
}

bool THostUIService::AskConfirm(const std::string&) {
    // Each question uses up one scripted answer; with none left it is "no".
    if (confirms_.empty()) return false;
    bool yes = confirms_.front();
    confirms_.erase(confirms_.begin());
    return yes;
}

bool THostUIService::AskFolder(const std::string&, std::string& folder) {
    if (folders_.empty()) return false;
    folder = folders_.front();
    folders_.erase(folders_.begin());
    return true;
}

void THostBaseFuncs::CreateMemDataSet(IMemDataSet** dataSet) {
    com::SetOut(dataSet, com::ComPtr<IMemDataSet>(new THostMemDataSet()));
}

bool THostPortalPlatform::GetProxyAddress(WideString& host, WideString& second, int32_t& port,
                                          int32_t& fourth, const WideString&) {
    // The outputs are filled even when the result is False, which only says that the host is
    // empty.
    host = proxyHost_;
    second.clear();
    port = proxyPort_;
    fourth = 0;
    return !proxyHost_.empty();
}

void THostUserSettings::ReadString(const WideString& section, const WideString& key,
                                   const WideString& defaultValue, WideString& value) {
    auto it = values_.find({section, key});
    // The default stands in only for a missing key; a stored empty text is returned as empty.
    value = it == values_.end() ? defaultValue : it->second;
}

void THostUserSettings::WriteString(const WideString& section, const WideString& key,
                                    const WideString& value) {
    values_[{section, key}] = value;
}

bool THostCAManager::EncryptFile(const WideString&, const WideString&, WideString& errorText) {
    // The refusal comes with an empty error text, so callers must go by the result.
    errorText.clear();
    return false;
}

THostGlobalAccess::THostGlobalAccess()
    : ui_(new THostUIService()), baseFuncs_(new THostBaseFuncs()), portal_(new THostPortalPlatform()),
      kjywr_(new THostKjywrInfo()), sysConfig_(new THostSysConfig()), sysParams_(new THostSysParams()),
      userSettings_(new THostUserSettings()), ca_(new THostCAManager()), period_(new THostPeriodInfo()) {}

void THostGlobalAccess::WriteOperationLog(const WideString& text) {
    try {
        operationLog_.push_back(rtl::U8(text));
    } catch (...) {
        // A lost log line must not fail the operation that wrote it.
    }
}

} // namespace host
