/*
 * Fetches the business-income feedback manager through a static cache; callers must expect nil on
 * refusal.
 */
#include "f_QOR_SCJY_DecFeedMgrIntf.h"

#include "f_ServiceIntf_Getter.h"

void GetSCJYDecFeedManager(com::ComPtr<ISCJYDecFeedManager>& manager) {
    static constinit TServiceCache<ISCJYDecFeedManager> cache;
    GetSingletonServiceLogged(cache, manager, "创建生产经营申报反馈接口失败！", "[SCJYDecFeedManager]");
}
