#include "Host.h"

#include <unistd.h>

#include "rtl/SysUtils.h"
#include "winapi/WindowClass.h"

namespace host {
namespace {

// The getter in the factory record has no context argument: it reads the current host's factory.
TServiceFactory* g_factory = nullptr;

void STDCALL GetHostFactory(IServiceFactory** factory) {
    com::SetOut(factory, g_factory);
}

winapi::HINSTANCE HostInstance() {
    return reinterpret_cast<winapi::HINSTANCE>(&g_factory);
}

// A creator's result: the object with one reference for the caller.
template <class I> com::IInterface* Counted(I* obj) {
    obj->_AddRef();
    return obj;
}

} // namespace

THost::THost(bool registerFactoryClass)
    : factory_(new TServiceFactory()), globalAccess_(new THostGlobalAccess()) {
    if (g_factory) throw rtl::Exception("only one host at a time");
    g_factory = factory_.Get();
    factory_->SetClassResolver([this](const WideString& classId) { return ResolveClass(classId); });
    RegisterHostServices();
    if (!registerFactoryClass) return;
    record_ = {&GetHostFactory, 0};
    winapi::WNDCLASSW wc;
    wc.style = winapi::CS_GLOBALCLASS;
    wc.lpfnWndProc = reinterpret_cast<intptr_t>(&record_);
    wc.hInstance = HostInstance();
    wc.lpszClassName = kServiceLibraryClassName;
    classRegistered_ = winapi::RegisterClassW(wc) != 0;
    Debugger().RecordHostStep("RegisterClass");
}

THost::~THost() {
    UnloadAll();
    factory_->ReleaseServices();
    if (classRegistered_) winapi::UnregisterClassW(kServiceLibraryClassName, HostInstance());
    g_factory = nullptr;
}

TPluginLibrary& THost::Load(const std::string& path) {
    auto lib = TPluginLibrary::Load(path);
    Debugger().RecordHostStep("Load " + lib->Name());
    lib->SetServiceFactory(0);
    Debugger().RecordHostStep("SetAppHandle " + lib->Name());
    lib->SetAppHandle(applicationHandle_);
    Debugger().RecordHostStep("ServicesInit " + lib->Name());
    lib->ServicesInit(rtl::W("SERVICEDLL=" + path));
    plugins_.push_back(std::move(lib));
    return *plugins_.back();
}

void THost::RegisterHostServices() {
    // The same objects for the singleton, the named instances and the global-access slots.
    auto ga = globalAccess_;
    factory_->RegisterCreator(IGlobalAccess::IID, [ga] { return Counted<IGlobalAccess>(ga.Get()); });
    factory_->RegisterCreator(IUIService::IID, [ga] { return Counted<IUIService>(&ga->UIService()); });
    factory_->RegisterCreator(IPortalPlatform::IID,
                              [ga] { return Counted<IPortalPlatform>(&ga->PortalPlatform()); });
    factory_->RegisterCreator(IExportJob::IID, [] { return Counted<IExportJob>(new THostExportJob()); });
}

void THost::UnloadAll() {
    for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it) {
        Debugger().RecordHostStep("ServicesFinal " + (*it)->Name());
        (*it)->ServicesFinal();
    }
    // Some services are objects of a plug-in's code and every announced cache lives in a
    // plug-in's memory: both must go while the libraries are still loaded.
    if (factory_->HoldsServices()) {
        Debugger().RecordHostStep("ReleaseServices");
        factory_->ReleaseServices();
    }
    while (!plugins_.empty()) {
        std::string name = plugins_.back()->Name();
        plugins_.pop_back();
        Debugger().RecordHostStep("Unload " + name);
    }
}

TClass THost::ResolveClass(const WideString& classId) {
    for (auto& lib : plugins_) {
        WideString msg;
        if (intptr_t cls = lib->GetServiceClass(classId, msg)) return IntegerToClass(cls);
    }
    return nullptr;
}

std::string THost::ExecutableFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string path(buf, n);
    return path.substr(0, path.find_last_of('/') + 1);
}

} // namespace host
