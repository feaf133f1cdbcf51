/*
 * Hands out the host's declaration services for the four withholding reports, each from its own
 * static cache. Three getters use the logged lookup and may leave the manager nil, so callers must
 * test it; the one for "SB0636" raises instead.
 */
#include "f_QOR_DeclareMgrIntf.h"

#include "f_ServiceIntf_Getter.h"

void GetYKYJCategoryManager(com::ComPtr<IQOR_YKYJ_CategoryManager>& manager) {
    static constinit TServiceCache<IQOR_YKYJ_CategoryManager> cache;
    GetSingletonServiceLogged(cache, manager, "创建所得项目管理接口失败！", "[QOR_YKYJ_CategoryManager]");
}

void GetCategoryManager(com::ComPtr<IQOR_FLSD_CategoryManager>& manager) {
    static constinit TServiceCache<IQOR_FLSD_CategoryManager> cache;
    GetSingletonServiceLogged(cache, manager, "创建填写报表模式管理接口失败！", "[CategoryManager]");
}

// Shares its failure text with GetCategoryManager; only the tag tells the two apart in the log.
void GetFJMCategoryManager(com::ComPtr<IQOR_FJM_CategoryManager>& manager) {
    static constinit TServiceCache<IQOR_FJM_CategoryManager> cache;
    GetSingletonServiceLogged(cache, manager, "创建填写报表模式管理接口失败！", "[QOR_FJM_CategoryManager]");
}

void GetXSGZRDeclareManager(com::ComPtr<IQOR_XSGZR_DeclareManager>& manager) {
    static constinit TServiceCache<IQOR_XSGZR_DeclareManager> cache;
    GetSingletonService(cache, manager, "创建限售股转让所得扣缴管理接口失败！");
}
