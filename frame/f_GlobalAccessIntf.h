// The host's global-access object and the getters of the sub-services it hands out.
#pragma once

#include <cstdint>

#include "com/ComPtr.h"
#include "f_BaseFuncsIntf.h"
#include "f_CAManagerIntf.h"
#include "f_DBIntf.h"
#include "f_KjywrInfoIntf.h"
#include "f_NetIntf.h"
#include "f_PeriodInfoIntf.h"
#include "f_PortalPlatformIntf.h"
#include "f_ShareDataIntf.h"
#include "f_SysConfigIntf.h"
#include "f_SysParamsIntf.h"
#include "f_UIIntf.h"
#include "f_UserSettingsIntf.h"
#include "rtl/WideString.h"

using rtl::WideString;

// The host's global-access singleton, which hands out most host sub-services.
struct IGlobalAccess : com::IInterface {
    QOR_INTERFACE_ID("{5C139B2E-E55D-406F-918F-31B4A9740291}");
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    virtual void STDCALL GetDBMechanism(IDBMechanism** db) = 0; // 5
    QOR_RESERVED_SLOT(6)
    virtual void STDCALL GetUIService(IUIService** service) = 0; // 7
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    virtual void STDCALL GetBaseFuncs(IBaseFuncs** funcs) = 0; // 10
    QOR_RESERVED_SLOT(11)
    virtual void STDCALL GetPortalPlatform(IPortalPlatform** platform) = 0; // 12
    virtual void STDCALL GetKjywrInfo(IKjywrInfo** info) = 0;               // 13
    virtual void STDCALL GetSysConfig(ISysConfig** config) = 0;             // 14
    QOR_RESERVED_SLOT(15)
    QOR_RESERVED_SLOT(16)
    QOR_RESERVED_SLOT(17)
    QOR_RESERVED_SLOT(18)
    QOR_RESERVED_SLOT(19)
    virtual void STDCALL GetSysParams(ISysParams** params) = 0;         // 20
    virtual void STDCALL GetUserSettings(IUserSettings** settings) = 0; // 21
    // The request service for file packages.
    virtual void STDCALL GetFileNetManager(INetManager** manager) = 0; // 22
    QOR_RESERVED_SLOT(23)
    virtual void STDCALL GetCAManager(ICAManager** manager) = 0; // 24
    QOR_RESERVED_SLOT(25)
    virtual void STDCALL GetPeriodInfo(IPeriodInfo** info) = 0; // 26
    QOR_RESERVED_SLOT(27)
    QOR_RESERVED_SLOT(28)
    QOR_RESERVED_SLOT(29)
    QOR_RESERVED_SLOT(30)
    QOR_RESERVED_SLOT(31)
    // One line of the user-operation log.
    virtual void STDCALL WriteOperationLog(const WideString& text) = 0; // 32
    QOR_RESERVED_SLOT(33)
    QOR_RESERVED_SLOT(34)
    QOR_RESERVED_SLOT(35)
    QOR_RESERVED_SLOT(36)
    QOR_RESERVED_SLOT(37)
    QOR_RESERVED_SLOT(38)
    // The request service for JSON requests.
    virtual void STDCALL GetNetManager(INetManager** manager) = 0; // 39

protected:
    ~IGlobalAccess() = default;
};

// The singleton; raises "创建全局访问接口失败！" when the factory refuses it (or there is
// no factory).
void GetGlobalAccess(com::ComPtr<IGlobalAccess>& access);

// The sub-services: GetGlobalAccess, then its slot. A failure of GetGlobalAccess reaches
// the caller, except for GetKjywrInfo, which answers nil.
void GetDBMechanism(com::ComPtr<IDBMechanism>& db);
void GetUIService(com::ComPtr<IUIService>& service);
void GetBaseFuncs(com::ComPtr<IBaseFuncs>& funcs);
void GetPlatformService(com::ComPtr<IPortalPlatform>& platform);
void GetKjywrInfo(com::ComPtr<IKjywrInfo>& info);
void GetSysConfig(com::ComPtr<ISysConfig>& config);
void GetSysParams(com::ComPtr<ISysParams>& params);
void GetUserSettings(com::ComPtr<IUserSettings>& settings);
void GetFileNetManager(com::ComPtr<INetManager>& manager);
void GetCAManager(com::ComPtr<ICAManager>& manager);
void GetPeriodInfo(com::ComPtr<IPeriodInfo>& info);
void GetNetManager(com::ComPtr<INetManager>& manager);
// GetBaseFuncs, then its shared-data service.
void GetShareDataInf(com::ComPtr<IShareDataInf>& shareData);
