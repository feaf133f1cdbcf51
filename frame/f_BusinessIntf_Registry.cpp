#include "f_BusinessIntf_Registry.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "f_ServiceIntf.h"

namespace {

// The host's meaning of this kind number is its own; the frame passes it unchanged.
constexpr int32_t kNamedClassListKind = 389;

// Module state lives on the heap behind a plain pointer: it is made on first use and
// freed by the unit shut-down, never by static destructors, whose order across units
// is not ours to fix.
struct RegistryState {
    com::ComPtr<INamedClassList> registry;
    std::vector<TServiceProc> initProcs;
    std::vector<TServiceProc> finalProcs;
    std::string pluginPath;
    std::string pluginFolder;
};

RegistryState* g_state = nullptr;

RegistryState& State() {
    if (!g_state) g_state = new RegistryState();
    return *g_state;
}

void AddProc(std::vector<TServiceProc>& list, TServiceProc proc) {
    if (!proc || std::find(list.begin(), list.end(), proc) != list.end()) return;
    list.push_back(proc);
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
    if (!State().registry && ServiceFactoryAssigned()) {
        com::ComPtr<IListService> service;
        GetListService(service);
        service->CreateNamedClassList(kNamedClassListKind, State().registry.ClearAndGetAddressOf());
    }
    list = State().registry;
}

void RegisterServiceClassName(const WideString& name, TClass cls) {
    // A nil class would be found and answered as 0 with no message: it is not registered,
    // and a class registered before under the name stays.
    if (name.empty() || !cls) return;
    com::ComPtr<INamedClassList> list;
    GetServiceClassList(list);
    if (!list) return;
    void* object = const_cast<TMetaClass*>(cls);
    int32_t index = list->IndexOf(name);
    if (index < 0)
        list->AddObject(name, object);
    else
        list->PutObject(index, object);
}

void RegisterServiceClass(const com::TGUID& iid, TClass cls) {
    RegisterServiceClassName(com::GUIDToWideString(iid), cls);
}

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

void UnregisterServiceClass(const com::TGUID& iid) {
    UnregisterServiceClassName(com::GUIDToWideString(iid));
}

void AddServiceInitProc(TServiceProc proc) {
    AddProc(State().initProcs, proc);
}
void AddServiceFinalProc(TServiceProc proc) {
    AddProc(State().finalProcs, proc);
}

void RunServiceInitProcs() {
    // The count is read once: a procedure that adds another does not extend this run.
    const auto& procs = State().initProcs;
    size_t count = procs.size();
    for (size_t i = 0; i < count && i < procs.size(); ++i)
        CallSwallowing(procs[i]);
}

void RunServiceFinalProcs() {
    const auto& procs = State().finalProcs;
    for (size_t i = procs.size(); i-- > 0;)
        if (i < procs.size()) CallSwallowing(procs[i]);
}

void GetParamValue(std::string_view params, std::string_view key, std::string& value) {
    value.clear();
    if (key.empty()) return;
    std::string pattern = std::string(key) + "=";
    size_t at = params.find(pattern);
    if (at == std::string_view::npos) return;
    size_t from = at + pattern.size();
    size_t end = params.find(';', from);
    value =
        std::string(params.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

const std::string& PluginPath() {
    return State().pluginPath;
}
const std::string& PluginFolder() {
    return State().pluginFolder;
}

void SetPluginPath(const std::string& path) {
    State().pluginPath = path;
    size_t sep = path.find_last_of("\\/");
    State().pluginFolder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

void FinalizeServiceRegistry() {
    delete std::exchange(g_state, nullptr);
}
