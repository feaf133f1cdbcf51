/*
 * Hands out host sub-services through one cached global-access object. Most getters pass their
 * slot to FromGlobalAccess, which fetches that object and calls the slot on it; only the object is
 * cached here, so the slot is called again each time. GetShareDataInf goes one step further,
 * through GetBaseFuncs.
 */
#include "f_GlobalAccessIntf.h"

#include "f_ServiceIntf_Getter.h"

namespace {

// An access slot: GetGlobalAccess, then the slot with the caller's out variable.
template <class I, class Slot> void FromGlobalAccess(com::ComPtr<I>& out, Slot slot) {
    // Cleared first, so the caller holds nil rather than an old reference if GetGlobalAccess
    // raises.
    out = nullptr;
    com::ComPtr<IGlobalAccess> access;
    GetGlobalAccess(access);
    (access.Get()->*slot)(out.ClearAndGetAddressOf());
}

} // namespace

void GetGlobalAccess(com::ComPtr<IGlobalAccess>& access) {
    // constinit makes the compiler reject a cache that would need construction at run time.
    static constinit TServiceCache<IGlobalAccess> cache;
    GetSingletonService(cache, access, "创建全局访问接口失败！");
}

void GetDBMechanism(com::ComPtr<IDBMechanism>& db) {
    FromGlobalAccess(db, &IGlobalAccess::GetDBMechanism);
}
void GetUIService(com::ComPtr<IUIService>& service) {
    FromGlobalAccess(service, &IGlobalAccess::GetUIService);
}
void GetBaseFuncs(com::ComPtr<IBaseFuncs>& funcs) {
    FromGlobalAccess(funcs, &IGlobalAccess::GetBaseFuncs);
}
void GetPlatformService(com::ComPtr<IPortalPlatform>& platform) {
    FromGlobalAccess(platform, &IGlobalAccess::GetPortalPlatform);
}

void GetKjywrInfo(com::ComPtr<IKjywrInfo>& info) {
    try {
        FromGlobalAccess(info, &IGlobalAccess::GetKjywrInfo);
    } catch (...) {
        info = nullptr; // any failure, the host's own exceptions too
    }
}

void GetSysConfig(com::ComPtr<ISysConfig>& config) {
    FromGlobalAccess(config, &IGlobalAccess::GetSysConfig);
}
void GetSysParams(com::ComPtr<ISysParams>& params) {
    FromGlobalAccess(params, &IGlobalAccess::GetSysParams);
}
void GetUserSettings(com::ComPtr<IUserSettings>& settings) {
    FromGlobalAccess(settings, &IGlobalAccess::GetUserSettings);
}
void GetFileNetManager(com::ComPtr<INetManager>& manager) {
    FromGlobalAccess(manager, &IGlobalAccess::GetFileNetManager);
}
void GetCAManager(com::ComPtr<ICAManager>& manager) {
    FromGlobalAccess(manager, &IGlobalAccess::GetCAManager);
}
void GetPeriodInfo(com::ComPtr<IPeriodInfo>& info) {
    FromGlobalAccess(info, &IGlobalAccess::GetPeriodInfo);
}
// Same interface type as GetFileNetManager but slot 39 instead of 22, so the compiler would not
// notice the two being swapped.
void GetNetManager(com::ComPtr<INetManager>& manager) {
    FromGlobalAccess(manager, &IGlobalAccess::GetNetManager);
}

// A failure of GetGlobalAccess passes through GetBaseFuncs to the caller, with shareData already
// nil.
void GetShareDataInf(com::ComPtr<IShareDataInf>& shareData) {
    shareData = nullptr;
    com::ComPtr<IBaseFuncs> funcs;
    GetBaseFuncs(funcs);
    funcs->GetShareData(shareData.ClearAndGetAddressOf());
}
