/*
 * Finds the host's service factory through a registered window class whose window-procedure field
 * carries the address of a getter record, not code. The record is copied into g_record on the
 * first successful lookup, and later calls go straight to the stored getter.
 */
#include "f_ServiceIntf.h"

#include "f_ServiceIntf_Getter.h"
#include "winapi/WindowClass.h"

namespace {

TServiceFactoryRecord g_record{nullptr, 0};

// This module's instance handle: the address of something in it.
winapi::HINSTANCE ModuleInstance() {
    return reinterpret_cast<winapi::HINSTANCE>(&g_record);
}

bool LookupRecord() {
    winapi::WNDCLASSW info;
    if (!winapi::GetClassInfoW(ModuleInstance(), kServiceLibraryClassName, &info)) return false;
    auto* record = reinterpret_cast<const TServiceFactoryRecord*>(info.lpfnWndProc);
    if (!record) return false;
    g_record = *record;
    return g_record.Getter != nullptr;
}

} // namespace

void GetServiceFactory(com::ComPtr<IServiceFactory>& factory) {
    factory = nullptr;
    // A failed lookup leaves the getter null, so the next call tries again and still finds a class
    // registered late.
    if (!g_record.Getter && !LookupRecord()) return;
    g_record.Getter(factory.ClearAndGetAddressOf());
}

bool ServiceFactoryAssigned() {
    com::ComPtr<IServiceFactory> factory;
    GetServiceFactory(factory);
    return factory != nullptr;
}

void GetListService(com::ComPtr<IListService>& service) {
    com::ComPtr<IServiceFactory> factory;
    GetServiceFactory(factory);
    factory->GetListService(service.ClearAndGetAddressOf());
}

void GetDebugger(com::ComPtr<IDebugger>& debugger) {
    com::ComPtr<IServiceFactory> factory;
    GetServiceFactory(factory);
    factory->GetDebugger(debugger.ClearAndGetAddressOf());
}

// With the getter null again, the next GetServiceFactory call queries the window class afresh.
void ResetServiceFactoryLookup() {
    g_record = {nullptr, 0};
    // The cached services belong to the factory that is being forgotten.
    FinalizeServiceGetters();
}
