/*
 * Fetches the host's taxpayer manager through the logged singleton getter and one function-local
 * cache.
 */
#include "f_TaxNsrIntf.h"

#include "f_ServiceIntf_Getter.h"

void GetTaxNsrManager(com::ComPtr<ITaxNsrManager>& manager) {
    static constinit TServiceCache<ITaxNsrManager> cache;
    GetSingletonServiceLogged(cache, manager, "创建纳税人管理接口失败！", "[TaxNsrManager]");
}
