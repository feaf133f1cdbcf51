/*
 * Hands out the payment manager through one cache, initialised at compile time and shared by all
 * calls.
 */
#include "f_QOR_SCJY_TaxPayMgrIntf.h"

#include "f_ServiceIntf_Getter.h"

void GetSCJYTaxPayManager(com::ComPtr<ISCJYTaxPayManager>& manager) {
    static constinit TServiceCache<ISCJYTaxPayManager> cache;
    GetSingletonServiceLogged(cache, manager, "创建生产经营网上缴款接口失败！", "[SCJYTaxPayManager]");
}
