/*
 * Fetches the ZZLX dictionary through a manager service looked up with one static cache.
 */
#include "f_CodeDictIntf.h"

#include "f_ServiceIntf_Getter.h"

void GetCodeDictManager(com::ComPtr<ICodeDictManager>& manager) {
    static constinit TServiceCache<ICodeDictManager> cache;
    GetSingletonService(cache, manager, "创建编码字典访问接口失败！");
}

void GetZZLXCodeDict(com::ComPtr<IZZLXCodeDict>& dict) {
    // Cleared first, so a throw below leaves no old dictionary.
    dict = nullptr;
    com::ComPtr<ICodeDictManager> manager;
    GetCodeDictManager(manager);
    manager->GetZZLXCodeDict(dict.ClearAndGetAddressOf());
}
