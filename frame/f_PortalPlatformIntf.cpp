/*
 * Fetches the host's portal service, the instance named "Default", through a function-local cache.
 */
#include "f_PortalPlatformIntf.h"

#include "f_ServiceIntf_Getter.h"

void GetPortalPlatform(com::ComPtr<IPortalPlatform>& platform) {
    static constinit TServiceCache<IPortalPlatform> cache;
    GetDefaultInstance(cache, platform, "创建门户代理平台组件接口失败！");
}
