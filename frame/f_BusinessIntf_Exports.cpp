/*
 * Answers the host's lookup of service classes by name and takes the plug-in through service
 * start-up and shut-down. Exceptions in the lookup become message text, while those of the
 * start-up and shut-down calls are dropped. The application handle replaced on the way in is kept
 * here until FrameFinalize restores it.
 */
#include "f_BusinessIntf_Exports.h"

#include "f_BusinessIntf_Registry.h"
#include "f_BusinessIntf_Text.h"
#include "f_ServiceIntf.h"
#include "rtl/Application.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace {
intptr_t g_savedApplicationHandle = 0;
}

intptr_t STDCALL GetServiceClass_50F165E61988(const rtl::WideString& name, rtl::WideString& msg) {
    try {
        // Cleared first, so text in msg goes with a result of 0.
        msg.clear();
        com::ComPtr<INamedClassList> list;
        GetServiceClassList(list);
        int32_t index = list->IndexOf(name);
        if (index < 0) {
            msg = rtl::W(rtl::Format("%s服务不存在或尚未注册！", {name}));
            return 0;
        }
        return reinterpret_cast<intptr_t>(list->GetObject(index));
    } catch (const std::exception& e) {
        msg = rtl::W(rtl::ExceptionMessage(e));
    } catch (...) {
        msg = u"unknown exception";
    }
    return 0;
}

void STDCALL ServicesFinal_50F165E61988() {
    try {
        RunServiceFinalProcs();
    } catch (...) {
    }
}

void STDCALL ServicesInit_50F165E61988(const rtl::WideString& params) {
    try {
        std::string path;
        GetParamValue(rtl::WideToUtf8(params), "SERVICEDLL", path);
        // The path is stored before the init procedures run, so it is already in place for them.
        SetPluginPath(path);
        RunServiceInitProcs();
    } catch (...) {
    }
}

void STDCALL SetServiceFactory_50F165E61988(intptr_t) {
    // Accepted and ignored: the factory is found through the window class.
}

void STDCALL SetAppHandle_50F165E61988(intptr_t handle) {
    g_savedApplicationHandle = rtl::ModuleApplicationHandle();
    rtl::SetModuleApplicationHandle(handle);
}

void FrameInitialize() {
    LoadDateSettings();
}

void FrameFinalize() {
    FinalizeServiceRegistry();
    // Zero stands for no saved handle; the current one then stays.
    if (g_savedApplicationHandle != 0) rtl::SetModuleApplicationHandle(g_savedApplicationHandle);
    g_savedApplicationHandle = 0;
    ResetServiceFactoryLookup();
    ClearDateSettings();
}
