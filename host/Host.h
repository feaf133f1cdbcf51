// The stand-in host process: registers the factory window class before any plug-in is
// loaded, loads the plug-ins and calls their entry points in the start-up order, and
// unloads them before its own services go.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HostGlobalAccess.h"
#include "HostServiceFactory.h"
#include "PluginLibrary.h"

namespace host {

class THost {
public:
    // registerFactoryClass = false leaves the plug-ins without a factory (for tests).
    explicit THost(bool registerFactoryClass = true);
    ~THost();
    THost(const THost&) = delete;
    THost& operator=(const THost&) = delete;

    TServiceFactory& Factory() { return *factory_.Get(); }
    TRecordingDebugger& Debugger() { return factory_->Debugger(); }
    // The global-access singleton that the factory hands out, with its sub-services.
    THostGlobalAccess& GlobalAccess() { return *globalAccess_.Get(); }

    // Loads a plug-in and runs its start-up: SetServiceFactory, SetAppHandle, ServicesInit.
    TPluginLibrary& Load(const std::string& path);
    // Stops every plug-in (the last loaded first), lets the factory drop its services and
    // clear the announced caches while the plug-ins' code and memory are still there, and
    // then unloads the plug-ins, the last loaded first.
    void UnloadAll();
    const std::vector<std::unique_ptr<TPluginLibrary>>& Plugins() const { return plugins_; }

    // The class that a loaded plug-in registered under classId, or nullptr.
    TClass ResolveClass(const WideString& classId);

    intptr_t ApplicationHandle() const { return applicationHandle_; }
    void SetApplicationHandle(intptr_t handle) { applicationHandle_ = handle; }

    // The folder of the running program, with a trailing "/".
    static std::string ExecutableFolder();

private:
    void RegisterHostServices();

    com::ComPtr<TServiceFactory> factory_;
    com::ComPtr<THostGlobalAccess> globalAccess_;
    std::vector<std::unique_ptr<TPluginLibrary>> plugins_;
    TServiceFactoryRecord record_{};
    bool classRegistered_ = false;
    intptr_t applicationHandle_ = 0x00010001;
};

} // namespace host
