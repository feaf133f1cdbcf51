/*
 * Opens a shared library, looks up five entry points by their exact names, and closes it in the
 * destructor. A library object comes out of Load only with all five set. The pointers and whatever
 * Symbol returns are valid only while the object lives.
 */
#include "PluginLibrary.h"

#include <dlfcn.h>

#include "rtl/SysUtils.h"

namespace host {
namespace {

template <class Proc> void Bind(void* handle, const char* name, Proc& proc, const std::string& path) {
    proc = reinterpret_cast<Proc>(dlsym(handle, name));
    if (!proc) throw rtl::Exception(path + ": entry point " + name + " not found");
}

} // namespace

std::unique_ptr<TPluginLibrary> TPluginLibrary::Load(const std::string& path) {
    // RTLD_NOW resolves the plug-in's undefined functions here, so a missing one fails the load
    // and not a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        throw rtl::Exception("cannot load " + path + ": " + (error ? error : "unknown error"));
    }
    // The object owns the handle before the entry points are bound, so a Bind that raises also
    // closes the library.
    std::unique_ptr<TPluginLibrary> lib(new TPluginLibrary(path, handle));
    Bind(handle, "GetServiceClass_50F165E61988", lib->GetServiceClass, path);
    Bind(handle, "ServicesFinal_50F165E61988", lib->ServicesFinal, path);
    Bind(handle, "ServicesInit_50F165E61988", lib->ServicesInit, path);
    Bind(handle, "SetServiceFactory_50F165E61988", lib->SetServiceFactory, path);
    Bind(handle, "SetAppHandle_50F165E61988", lib->SetAppHandle, path);
    return lib;
}

TPluginLibrary::~TPluginLibrary() {
    if (handle_) dlclose(handle_);
}

std::string TPluginLibrary::Name() const {
    size_t sep = path_.find_last_of('/');
    return sep == std::string::npos ? path_ : path_.substr(sep + 1);
}

void* TPluginLibrary::Symbol(const char* name) const {
    return dlsym(handle_, name);
}

} // namespace host
