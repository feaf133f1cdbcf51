/*
 * Fetches the spreadsheet service through a cache kept between calls.
 */
#include "f_ExcelIntf.h"

#include "f_ServiceIntf_Getter.h"

void GetExcelService(com::ComPtr<IExcelService>& service) {
    static constinit TServiceCache<IExcelService> cache;
    GetDefaultInstance(cache, service, "创建Excel管理组件接口失败！");
}
