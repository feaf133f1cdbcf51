#include "HostGlobalAccess.h"

#include "HostMemDataSet.h"

namespace host {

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
