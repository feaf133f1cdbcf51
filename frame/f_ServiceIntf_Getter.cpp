#include "f_ServiceIntf_Getter.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "f_ServiceIntf.h"

namespace service_getter {
namespace {

// The caches filled so far, so that the unit shut-down can clear them. On the heap behind
// a plain pointer and freed by the shut-down, never by a static destructor.
std::vector<void**>* g_filledCaches = nullptr;

void RememberCache(void** cache) {
    if (!g_filledCaches) g_filledCaches = new std::vector<void**>();
    if (std::find(g_filledCaches->begin(), g_filledCaches->end(), cache) == g_filledCaches->end())
        g_filledCaches->push_back(cache);
}

[[noreturn]] void Fail(std::string_view failureText) {
    throw rtl::Exception(std::string(failureText));
}

com::ComPtr<IServiceFactory> FactoryOrFail(std::string_view failureText) {
    com::ComPtr<IServiceFactory> factory;
    GetServiceFactory(factory);
    if (!factory) Fail(failureText);
    return factory;
}

// Stores the interface `iid` of obj in the cache without keeping a count: the factory's
// registration keeps the object alive.
void StoreWeak(com::IInterface* obj, const com::TGUID& iid, void** cache, std::string_view failureText) {
    void* typed = nullptr;
    if (!obj || obj->QueryInterface(iid, &typed) != com::S_OK || !typed) Fail(failureText);
    *cache = typed;
    static_cast<com::IInterface*>(typed)->_Release();
    RememberCache(cache);
}

} // namespace

void FillSingletonCache(const com::TGUID& iid, void** cache, std::string_view failureText) {
    auto factory = FactoryOrFail(failureText);
    com::ComPtr<com::IInterface> service;
    factory->FindSingleton(iid, &service);
    if (!service) {
        if (!factory->CreateSingleton(com::GUIDToWideString(iid), iid, &service) || !service)
            Fail(failureText);
        factory->RegisterSingleton(iid, service.Get());
    }
    StoreWeak(service.Get(), iid, cache, failureText);
    try {
        if (!factory->HasInterfaceRef(cache)) factory->AddInterfaceRef(cache);
    } catch (...) {
        // An unannounced cache could outlive the service: leave it empty instead.
        *cache = nullptr;
        throw;
    }
}

void FillInstanceCache(const com::TGUID& iid, void** cache, std::string_view failureText) {
    auto factory = FactoryOrFail(failureText);
    com::ComPtr<com::IInterface> service;
    factory->FindInstance(iid, kDefaultInstanceName, &service);
    if (!service) {
        if (!factory->CreateInstance(com::GUIDToWideString(iid), iid, kDefaultInstanceName, &service) ||
            !service)
            Fail(failureText);
        factory->RegisterInstance(iid, kDefaultInstanceName, service.Get());
    }
    StoreWeak(service.Get(), iid, cache, failureText);
}

} // namespace service_getter

void FinalizeServiceGetters() {
    auto* caches = std::exchange(service_getter::g_filledCaches, nullptr);
    if (!caches) return;
    for (void** cache : *caches)
        *cache = nullptr;
    delete caches;
}

void service_getter::LogGetterFailure(std::string_view tag, std::string_view message) noexcept {
    try {
        LogError(std::string(tag) + std::string(message));
    } catch (...) {
    }
}
