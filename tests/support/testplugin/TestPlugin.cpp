// A plug-in for tests. Start procedures: one that traces and registers its class (added
// twice, kept once), a nil one, one that raises, one that traces. Stop procedures: one
// that unregisters, one that raises.
#include "TestPlugin.h"

#include "f_BusinessIntf.h"
#include "f_ServiceIntf_Getter.h"
#include "rtl/Application.h"

namespace {

constexpr char kTag[] = PLUGIN_TAG;
constexpr com::TGUID kIID = kTag[0] == 'a' ? kTestServiceA : kTestServiceB;
constexpr com::TGUID kOtherIID = kTag[0] == 'a' ? kTestServiceB : kTestServiceA;

// The other plug-in's service, fetched the way every plug-in fetches a service of another.
constinit TServiceCache<ITestService> g_otherService;

class TTestService : public com::Implements<ITestService> {
public:
    com::HRESULT STDCALL QueryInterface(const com::TGUID& iid, void** obj) override {
        if (iid == kIID) {
            *obj = static_cast<ITestService*>(this);
            _AddRef();
            return com::S_OK;
        }
        return Implements::QueryInterface(iid, obj);
    }
    int32_t STDCALL Tag() override { return kTag[0]; }
};

com::IInterface* STDCALL CreateTestService() {
    auto* service = new TTestService();
    service->_AddRef();
    return static_cast<ITestService*>(service);
}

const TMetaClass kTestServiceClass{"TTestService", nullptr, nullptr, &CreateTestService};

void Init1() {
    DebugFmt("%s init 1", {kTag});
    RegisterServiceClass(kIID, &kTestServiceClass);
}
void Init2() {
    DebugFmt("%s init 2", {kTag});
    throw rtl::Exception("init 2 fails");
}
void Init3() {
    DebugFmt("%s init 3", {kTag});
}
void Final1() {
    DebugFmt("%s final 1", {kTag});
    UnregisterServiceClass(kIID);
}
void Final2() {
    DebugFmt("%s final 2", {kTag});
    throw std::runtime_error("final 2 fails");
}

struct Units {
    Units() {
        FrameInitialize();
        AddServiceInitProc(Init1);
        AddServiceInitProc(Init1);
        AddServiceInitProc(nullptr);
        AddServiceInitProc(Init2);
        AddServiceInitProc(Init3);
        AddServiceFinalProc(Final1);
        AddServiceFinalProc(Final2);
    }
    ~Units() { FrameFinalize(); }
};

Units g_units;

} // namespace

extern "C" __attribute__((visibility("default"))) intptr_t TestPlugin_ApplicationHandle() {
    return rtl::ModuleApplicationHandle();
}
extern "C" __attribute__((visibility("default"))) const char* TestPlugin_PluginPath() {
    return PluginPath().c_str();
}
extern "C" __attribute__((visibility("default"))) const char* TestPlugin_PluginFolder() {
    return PluginFolder().c_str();
}
// The tag of the other plug-in's service, through the singleton getter; 0 when refused.
extern "C" __attribute__((visibility("default"))) int32_t TestPlugin_OtherServiceTag() {
    try {
        if (!g_otherService.ref)
            service_getter::FillSingletonCache(kOtherIID, &g_otherService.ref, "no such service");
        return g_otherService.Get()->Tag();
    } catch (...) {
        return 0;
    }
}
// The address of that getter's cache, which the factory was told about.
extern "C" __attribute__((visibility("default"))) void** TestPlugin_OtherServiceCache() {
    return &g_otherService.ref;
}
