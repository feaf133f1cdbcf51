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

} // namespace

THost::THost(bool registerFactoryClass) : factory_(new TServiceFactory()) {
    if (g_factory) throw rtl::Exception("only one host at a time");
    g_factory = factory_.Get();
    factory_->SetClassResolver([this](const WideString& classId) { return ResolveClass(classId); });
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

void THost::UnloadAll() {
    while (!plugins_.empty()) {
        auto& lib = plugins_.back();
        Debugger().RecordHostStep("ServicesFinal " + lib->Name());
        lib->ServicesFinal();
        std::string name = lib->Name();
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
