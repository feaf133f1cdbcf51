// The two getter patterns through which a plug-in fetches every service, the host's and
// the other plug-ins': a singleton (announced to the factory, which clears the cache when
// it drops the service) and the named instance "Default" (not announced). A getter is one
// short definition over these templates with a cache of its own.
#pragma once

#include <string>
#include <string_view>

#include "com/ComPtr.h"
#include "f_BusinessIntf_Log.h"
#include "rtl/SysUtils.h"

// A getter's module-global cache: a weak reference, holding no count, since the factory
// owns the service. The factory writes nil through the address of `ref`; the unit
// shut-down clears it without a release. Constant-initialised and trivially destructible,
// so no static constructor or destructor ever touches it.
template <class I> struct TServiceCache {
    void* ref = nullptr;
    I* Get() const { return static_cast<I*>(ref); }
};

namespace service_getter {

inline constexpr char16_t kDefaultInstanceName[] = u"Default";

// Fill an empty cache with the service `iid` (the interface pointer, no count kept).
// Raise rtl::Exception(failureText) when there is no factory, the factory refuses, or the
// object found lacks the interface.
void FillSingletonCache(const com::TGUID& iid, void** cache, std::string_view failureText);
void FillInstanceCache(const com::TGUID& iid, void** cache, std::string_view failureText);

} // namespace service_getter

// Singleton pattern: the cached service counted for the caller; a failure raises.
template <class I>
void GetSingletonService(TServiceCache<I>& cache, com::ComPtr<I>& out, std::string_view failureText) {
    out = nullptr;
    if (!cache.ref) service_getter::FillSingletonCache(I::IID, &cache.ref, failureText);
    out = cache.Get();
}

namespace service_getter {
// Logs tag + message, never raising: the getter answers nil whatever the log does.
void LogGetterFailure(std::string_view tag, std::string_view message) noexcept;
} // namespace service_getter

// Singleton pattern with a log tag: any failure (a host's own exception or an allocation
// failure as well) is logged as tag + message and answers nil.
template <class I>
void GetSingletonServiceLogged(TServiceCache<I>& cache, com::ComPtr<I>& out, std::string_view failureText,
                               std::string_view tag) {
    try {
        GetSingletonService(cache, out, failureText);
    } catch (const std::exception& e) {
        out = nullptr;
        service_getter::LogGetterFailure(tag, rtl::ExceptionMessage(e));
    } catch (...) {
        out = nullptr;
        service_getter::LogGetterFailure(tag, "unknown exception");
    }
}

// Named-instance pattern ("Default"): the cached service counted for the caller.
template <class I>
void GetDefaultInstance(TServiceCache<I>& cache, com::ComPtr<I>& out, std::string_view failureText) {
    out = nullptr;
    if (!cache.ref) service_getter::FillInstanceCache(I::IID, &cache.ref, failureText);
    out = cache.Get();
}

// Sets every filled cache of this module to nil, without a release (unit shut-down).
void FinalizeServiceGetters();
