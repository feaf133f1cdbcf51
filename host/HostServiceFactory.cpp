#include "HostServiceFactory.h"

#include <algorithm>
#include <iterator>

#include "HostErrorInfo.h"

namespace host {
namespace {

// Class identifiers are looked up in creators_ as given, so they must be spelt exactly as
// GUIDToString writes them.
std::string Key(const com::TGUID& iid) {
    return com::GUIDToString(iid);
}

// The interface iid of obj with one reference for the caller, or nullptr.
com::IInterface* QueryAs(com::IInterface* obj, const com::TGUID& iid) {
    void* out = nullptr;
    if (obj && obj->QueryInterface(iid, &out) == com::S_OK) return static_cast<com::IInterface*>(out);
    return nullptr;
}

// The names of the counted slots, by TCounted.
constexpr const char* kCounted[] = {"GetListService",  "GetDebugger",       "FindSingleton",
                                    "FindInstance",    "RegisterSingleton", "RegisterInstance",
                                    "AddInterfaceRef", "HasInterfaceRef",   "CreateSingleton",
                                    "CreateInstance",  "GetProcedure"};

} // namespace

TServiceFactory::TServiceFactory() : debugger_(new TRecordingDebugger()), lists_(new TListService()) {
    RegisterProcedure("NewErrorInfo", reinterpret_cast<void*>(&NewErrorInfo));
}

// This writes nil through the announced addresses, so the modules that own those caches must still
// be loaded unless ReleaseServices ran before.
TServiceFactory::~TServiceFactory() {
    ReleaseServices();
}

void TServiceFactory::GetListService(IListService** service) {
    Count(cGetListService);
    com::SetOut(service, lists_);
}

void TServiceFactory::GetDebugger(IDebugger** debugger) {
    Count(cGetDebugger);
    com::SetOut(debugger, debugger_);
}

void TServiceFactory::FindSingleton(const com::TGUID& iid, com::IInterface** obj) {
    Count(cFindSingleton);
    if (!obj) return;
    *obj = nullptr;
    auto it = singletons_.find(Key(iid));
    if (it != singletons_.end()) com::SetOut(obj, it->second);
}

void TServiceFactory::FindInstance(const com::TGUID& iid, const WideString& name, com::IInterface** obj) {
    Count(cFindInstance);
    if (!obj) return;
    *obj = nullptr;
    auto it = instances_.find({Key(iid), name});
    if (it != instances_.end()) com::SetOut(obj, it->second);
}

void TServiceFactory::RegisterSingleton(const com::TGUID& iid, com::IInterface* obj) {
    Count(cRegisterSingleton);
    if (obj)
        singletons_[Key(iid)] = obj;
    else
        singletons_.erase(Key(iid));
}

void TServiceFactory::RegisterInstance(const com::TGUID& iid, const WideString& name, com::IInterface* obj) {
    Count(cRegisterInstance);
    if (obj)
        instances_[{Key(iid), name}] = obj;
    else
        instances_.erase({Key(iid), name});
}

void TServiceFactory::AddInterfaceRef(void** ref) {
    Count(cAddInterfaceRef);
    if (ref && !KnowsInterfaceRef(ref)) interfaceRefs_.push_back(ref);
}

bool TServiceFactory::HasInterfaceRef(void** ref) {
    Count(cHasInterfaceRef);
    return KnowsInterfaceRef(ref);
}

bool TServiceFactory::KnowsInterfaceRef(void** ref) const {
    return std::find(interfaceRefs_.begin(), interfaceRefs_.end(), ref) != interfaceRefs_.end();
}

// The resolver is asked only when no creator is registered for the identifier; a creator that
// returns nothing is a failed creation.
com::IInterface* TServiceFactory::Create(const WideString& classId, const com::TGUID& iid) {
    // A failing constructor is a refused creation: nothing may leave the slot.
    try {
        com::ComPtr<com::IInterface> made;
        auto creator = creators_.find(rtl::U8(classId));
        if (creator != creators_.end()) {
            made = com::ComPtr<com::IInterface>::Attach(creator->second());
        } else if (resolver_) {
            TClass cls = resolver_(classId);
            if (cls && cls->Create) made = com::ComPtr<com::IInterface>::Attach(cls->Create());
        }
        // QueryAs adds the caller's reference before made drops its own: a new object goes from
        // one to two and back to one. If it lacks the interface, made's release is the last and
        // the object goes.
        return QueryAs(made.Get(), iid);
    } catch (...) {
        return nullptr;
    }
}

bool TServiceFactory::CreateInto(const WideString& classId, const com::TGUID& iid, com::IInterface** obj) {
    if (obj) *obj = nullptr;
    com::IInterface* made = Create(classId, iid);
    if (!made) return false;
    // Without obj the call only tells whether creation works, so the new reference is given back.
    if (obj)
        *obj = made;
    else
        made->_Release();
    return true;
}

bool TServiceFactory::CreateSingleton(const WideString& classId, const com::TGUID& iid,
                                      com::IInterface** obj) {
    Count(cCreateSingleton);
    return CreateInto(classId, iid, obj);
}

bool TServiceFactory::CreateInstance(const WideString& classId, const com::TGUID& iid, const WideString&,
                                     com::IInterface** obj) {
    Count(cCreateInstance);
    return CreateInto(classId, iid, obj);
}

void* TServiceFactory::GetProcedure(const WideString& name) {
    Count(cGetProcedure);
    auto it = procedures_.find(rtl::U8(name));
    return it == procedures_.end() ? nullptr : it->second;
}

void TServiceFactory::RegisterCreator(const com::TGUID& iid, Creator creator) {
    creators_[Key(iid)] = std::move(creator);
}

void TServiceFactory::RegisterProcedure(const std::string& name, void* address) {
    procedures_[name] = address;
}

// There are at most eight rounds, so services that keep registering each other cannot hold the
// loop forever.
void TServiceFactory::ReleaseServices() {
    // A service going may fetch or register another on its way out: repeat until nothing is
    // left, clearing the caches before the objects they point to go.
    for (int round = 0; round < 8 && HoldsServices(); ++round) {
        ClearInterfaceRefs();
        interfaceRefs_.clear();
        // The maps are emptied into locals first: a destructor that calls back into the factory
        // then meets empty maps, not one in the middle of clearing. The clear() is needed because
        // a moved-from map need not be empty.
        auto singletons = std::move(singletons_);
        auto instances = std::move(instances_);
        singletons_.clear();
        instances_.clear();
        singletons.clear();
        instances.clear();
    }
}

bool TServiceFactory::HoldsServices() const {
    return !singletons_.empty() || !instances_.empty() || !interfaceRefs_.empty();
}

void TServiceFactory::ClearInterfaceRefs() {
    // Caches hold no count: they are set to nil, never released.
    for (void** ref : interfaceRefs_)
        *ref = nullptr;
}

void TServiceFactory::ResetCallCounts() {
    for (auto& calls : calls_)
        calls.store(0, std::memory_order_relaxed);
}

int TServiceFactory::CallCount(const std::string& operation) const {
    static_assert(std::size(kCounted) == cCountedSlots);
    for (size_t i = 0; i < cCountedSlots; ++i)
        if (operation == kCounted[i]) return calls_[i].load(std::memory_order_relaxed);
    return 0;
}

} // namespace host
