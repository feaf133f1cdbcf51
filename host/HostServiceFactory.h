// The host service factory: singletons and "Default"-style named instances by interface
// identifier, creation of classes by identifier text (the host's own creators first,
// then the plug-ins' registries), weak getter caches that it clears when it drops its
// services, and host procedures by name.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HostDebugger.h"
#include "HostLists.h"
#include "f_BusinessIntf_Class.h"
#include "f_ServiceIntf.h"

namespace host {

class TServiceFactory : public com::Implements<IServiceFactory> {
public:
    // Makes a new object (one reference for the caller) for a class identifier text.
    using Creator = std::function<com::IInterface*()>;
    // Finds a plug-in class for a class identifier text; 0 when none has it.
    using ClassResolver = std::function<TClass(const WideString& classId)>;

    TServiceFactory();
    ~TServiceFactory() override;

    void STDCALL GetListService(IListService** service) override;
    void STDCALL GetDebugger(IDebugger** debugger) override;
    void STDCALL FindSingleton(const com::TGUID& iid, com::IInterface** obj) override;
    void STDCALL FindInstance(const com::TGUID& iid, const WideString& name, com::IInterface** obj) override;
    void STDCALL RegisterSingleton(const com::TGUID& iid, com::IInterface* obj) override;
    void STDCALL RegisterInstance(const com::TGUID& iid, const WideString& name,
                                  com::IInterface* obj) override;
    void STDCALL AddInterfaceRef(void** ref) override;
    bool STDCALL HasInterfaceRef(void** ref) override;
    bool STDCALL CreateSingleton(const WideString& classId, const com::TGUID& iid,
                                 com::IInterface** obj) override;
    bool STDCALL CreateInstance(const WideString& classId, const com::TGUID& iid, const WideString& name,
                                com::IInterface** obj) override;
    void* STDCALL GetProcedure(const WideString& name) override;

    // Host side.
    TRecordingDebugger& Debugger() { return *debugger_.Get(); }
    TListService& Lists() { return *lists_.Get(); }
    void RegisterCreator(const com::TGUID& iid, Creator creator);
    void SetClassResolver(ClassResolver resolver) { resolver_ = std::move(resolver); }
    void RegisterProcedure(const std::string& name, void* address);
    // Sets every announced cache to nil and forgets the addresses, then drops every
    // singleton and instance. The host calls it while the plug-ins are still loaded: the
    // caches live in their memory and some services are objects of their code.
    void ReleaseServices();
    // Whether any singleton, instance or announced cache is held.
    bool HoldsServices() const;
    // Sets every announced cache to nil but keeps the addresses (for tests).
    void ClearInterfaceRefs();
    // Counts of calls by slot name, for tests that check what a getter asked.
    int CallCount(const std::string& operation) const;
    void ResetCallCounts();

private:
    com::IInterface* Create(const WideString& classId, const com::TGUID& iid);
    bool CreateInto(const WideString& classId, const com::TGUID& iid, com::IInterface** obj);
    bool KnowsInterfaceRef(void** ref) const;
    // The counted slots, in the order of kCounted in the source.
    enum TCounted : size_t {
        cGetListService,
        cGetDebugger,
        cFindSingleton,
        cFindInstance,
        cRegisterSingleton,
        cRegisterInstance,
        cAddInterfaceRef,
        cHasInterfaceRef,
        cCreateSingleton,
        cCreateInstance,
        cGetProcedure,
        cCountedSlots
    };
    // Every trace asks for the debugger: a count is one increment, with no name built or looked up.
    void Count(TCounted operation) { calls_[operation].fetch_add(1, std::memory_order_relaxed); }

    com::ComPtr<TRecordingDebugger> debugger_;
    com::ComPtr<TListService> lists_;
    std::map<std::string, com::ComPtr<com::IInterface>> singletons_; // by GUID text
    std::map<std::pair<std::string, WideString>, com::ComPtr<com::IInterface>> instances_;
    std::vector<void**> interfaceRefs_;
    std::map<std::string, Creator> creators_;
    std::map<std::string, void*> procedures_;
    ClassResolver resolver_;
    std::array<std::atomic<int>, cCountedSlots> calls_{};
};

} // namespace host
