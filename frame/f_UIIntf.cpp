/*
 * Gives operations a progress view that is never nil, and fetches the UI service through the
 * cached "Default" instance getter.
 */
#include "f_UIIntf.h"

#include "f_ServiceIntf_Getter.h"

com::ComPtr<IProgressView> EnsureProgressView(IProgressView* view) {
    if (view) return com::ComPtr<IProgressView>(view);
    return com::ComPtr<IProgressView>(new TDefaultProgressView());
}

void GetDefaultUIService(com::ComPtr<IUIService>& service) {
    static constinit TServiceCache<IUIService> cache;
    GetDefaultInstance(cache, service, "创建通用界面管理接口失败！");
}
