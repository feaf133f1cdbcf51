/*
 * Fetches the assessed-information manager through a static cache; callers must expect nil on
 * refusal.
 */
#include "f_QOR_SCJY_HDXXMgrIntf.h"

#include "f_ServiceIntf_Getter.h"

void GetHDXXManager(com::ComPtr<ISCJYHDXXManager>& manager) {
    static constinit TServiceCache<ISCJYHDXXManager> cache;
    GetSingletonServiceLogged(cache, manager, "创建核定信息系统管理接口失败！", "[HDXXManager]");
}
