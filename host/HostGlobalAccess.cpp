#include "HostGlobalAccess.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "HostMemDataSet.h"

namespace host {

void THostFileViewer::ShowFile(const WideString& fileName, const WideString& buttonCaption,
                               const WideString& caption) {
    TShown shown{rtl::U8(fileName), rtl::U8(buttonCaption), rtl::U8(caption), false, {}};
    std::ifstream in(std::filesystem::path(shown.FileName), std::ios::binary);
    if (in) {
        shown.Existed = true;
        shown.Text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    shown_.push_back(std::move(shown));
}

void THostUIService::ShowMessage(const WideString& text, int32_t) {
    messages_.push_back(rtl::U8(text));
}

WideString THostSysConfig::GetTempDir() {
    if (!tempDir_.empty()) return tempDir_;
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    return rtl::Utf8ToWide((base / "qorhost").string());
}

bool THostUIService::SelectFolder(WideString& folder, const WideString&, int32_t) {
    folder.clear();
    return false;
}

void THostBaseFuncs::CreateMemDataSet(IMemDataSet** dataSet) {
    com::SetOut(dataSet, com::ComPtr<IMemDataSet>(new THostMemDataSet()));
}

bool THostPortalPlatform::GetProxyAddress(WideString& host, WideString& second, int32_t& port,
                                          int32_t& fourth, const WideString&) {
    host = u"127.0.0.1";
    second.clear();
    port = 8443;
    fourth = 0;
    return true;
}

void THostUserSettings::ReadString(const WideString&, const WideString&, const WideString& defaultValue,
                                   WideString& value) {
    value = defaultValue;
}

bool THostCAManager::EncryptFile(const WideString&, const WideString&, WideString& errorText) {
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
