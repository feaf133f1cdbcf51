/*
 * Fetches the host's payment manager on demand, keeping the lookup cache between calls.
 */
#include "f_TaxPayG3Intf.h"

#include "f_ServiceIntf_Getter.h"

void GetTaxPayG3Manager(com::ComPtr<ITaxPayG3Manager>& manager) {
    static constinit TServiceCache<ITaxPayG3Manager> cache;
    GetSingletonServiceLogged(cache, manager, "创建薪酬通知管理接口失败！", "[TaxPayG3Manager]");
}
