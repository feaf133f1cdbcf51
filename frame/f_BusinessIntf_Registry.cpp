#include "f_BusinessIntf_Registry.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "f_ServiceIntf.h"

namespace {

// The host's meaning of this kind number is its own; the frame passes it unchanged.
constexpr int32_t kNamedClassListKind = 389;

com::ComPtr<INamedClassList> g_registry;
std::unique_ptr<std::vector<TServiceProc>> g_initProcs;
std::unique_ptr<std::vector<TServiceProc>> g_finalProcs;
std::string g_pluginPath;
std::string g_pluginFolder;

void AddProc(std::unique_ptr<std::vector<TServiceProc>>& list, TServiceProc proc) {
    if (!proc) return;
    if (!list) list = std::make_unique<std::vector<TServiceProc>>();
    if (std::find(list->begin(), list->end(), proc) != list->end()) return;
    list->push_back(proc);
}

void CallSwallowing(TServiceProc proc) {
    if (!proc) return;
    try {
        proc();
    } catch (...) {
        // A failing procedure must not keep the others from running.
    }
}

} // namespace

void GetServiceClassList(com::ComPtr<INamedClassList>& list) {
    if (!g_registry && ServiceFactoryAssigned()) {
        com::ComPtr<IListService> service;
        GetListService(service);
        service->CreateNamedClassList(kNamedClassListKind, g_registry.ClearAndGetAddressOf());
    }
    list = g_registry;
}

void RegisterServiceClassName(const WideString& name, TClass cls) {
    if (name.empty()) return;
    com::ComPtr<INamedClassList> list;
    GetServiceClassList(list);
    if (!list) return;
    void* object = const_cast<TMetaClass*>(cls);
    int32_t index = list->IndexOf(name);
    if (index < 0) list->AddObject(name, object);
    else list->PutObject(index, object);
}

void RegisterServiceClass(const com::TGUID& iid, TClass cls) { RegisterServiceClassName(com::GUIDToWideString(iid), cls); }

void UnregisterServiceClassName(const WideString& name) {
    try {
        com::ComPtr<INamedClassList> list;
        GetServiceClassList(list);
        if (!list) return;
        int32_t index = list->IndexOf(name);
        if (index >= 0) list->Delete(index);
    } catch (...) {
        // Unregistering runs at stop; nothing may keep the other stop procedures from running.
    }
}

void UnregisterServiceClass(const com::TGUID& iid) { UnregisterServiceClassName(com::GUIDToWideString(iid)); }

void AddServiceInitProc(TServiceProc proc) { AddProc(g_initProcs, proc); }
void AddServiceFinalProc(TServiceProc proc) { AddProc(g_finalProcs, proc); }

void RunServiceInitProcs() {
    if (!g_initProcs) return;
    size_t count = g_initProcs->size();
    for (size_t i = 0; i < count && i < g_initProcs->size(); ++i) CallSwallowing((*g_initProcs)[i]);
}

void RunServiceFinalProcs() {
    if (!g_finalProcs) return;
    for (size_t i = g_finalProcs->size(); i-- > 0;) {
        if (i < g_finalProcs->size()) CallSwallowing((*g_finalProcs)[i]);
    }
}

void GetParamValue(std::string_view params, std::string_view key, std::string& value) {
    value.clear();
    if (key.empty()) return;
    std::string pattern = std::string(key) + "=";
    size_t at = params.find(pattern);
    if (at == std::string_view::npos) return;
    size_t from = at + pattern.size();
    size_t end = params.find(';', from);
    value = std::string(params.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

const std::string& PluginPath() { return g_pluginPath; }
const std::string& PluginFolder() { return g_pluginFolder; }

void SetPluginPath(const std::string& path) {
    g_pluginPath = path;
    size_t sep = path.find_last_of("\\/");
    g_pluginFolder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

void FinalizeServiceRegistry() {
    g_registry = nullptr;
    g_initProcs.reset();
    g_finalProcs.reset();
    g_pluginPath.clear();
    g_pluginFolder.clear();
}
