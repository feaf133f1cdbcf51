// The host service factory and how a plug-in finds it: through the window class that the
// host registers before it loads any plug-in.
#pragma once

#include "com/ComPtr.h"
#include "f_DebugIntf.h"
#include "f_ListIntf.h"

struct IServiceFactory : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    virtual void STDCALL GetListService(IListService** service) = 0; // 5
    virtual void STDCALL GetDebugger(IDebugger** debugger) = 0;      // 6
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_SLOT(10)
    QOR_RESERVED_SLOT(11)
    QOR_RESERVED_SLOT(12)
    QOR_RESERVED_SLOT(13)
    QOR_RESERVED_SLOT(14)
    QOR_RESERVED_SLOT(15)
    QOR_RESERVED_SLOT(16)
    virtual void STDCALL FindSingleton(const com::TGUID& iid, com::IInterface** obj) = 0; // 17
    QOR_RESERVED_SLOT(18)
    virtual void STDCALL FindInstance(const com::TGUID& iid, const WideString& name,
                                      com::IInterface** obj) = 0; // 19
    QOR_RESERVED_SLOT(20)
    virtual void STDCALL RegisterSingleton(const com::TGUID& iid, com::IInterface* obj) = 0; // 21
    QOR_RESERVED_SLOT(22)
    QOR_RESERVED_SLOT(23)
    QOR_RESERVED_SLOT(24)
    virtual void STDCALL RegisterInstance(const com::TGUID& iid, const WideString& name,
                                          com::IInterface* obj) = 0; // 25
    QOR_RESERVED_SLOT(26)
    QOR_RESERVED_SLOT(27)
    QOR_RESERVED_SLOT(28)
    QOR_RESERVED_SLOT(29)
    // The factory sets *ref to nil, without a release, when it drops the service.
    virtual void STDCALL AddInterfaceRef(void** ref) = 0; // 30
    QOR_RESERVED_SLOT(31)
    virtual bool STDCALL HasInterfaceRef(void** ref) = 0; // 32
    QOR_RESERVED_SLOT(33)
    QOR_RESERVED_SLOT(34)
    QOR_RESERVED_SLOT(35)
    QOR_RESERVED_SLOT(36)
    virtual bool STDCALL CreateSingleton(const WideString& classId, const com::TGUID& iid,
                                         com::IInterface** obj) = 0; // 37
    virtual bool STDCALL CreateInstance(const WideString& classId, const com::TGUID& iid,
                                        const WideString& name,
                                        com::IInterface** obj) = 0; // 38
    QOR_RESERVED_SLOT(39)
    QOR_RESERVED_SLOT(40)
    // A host procedure by name, as "NewErrorInfo"; nullptr when unknown.
    virtual void* STDCALL GetProcedure(const WideString& name) = 0; // 41

protected:
    ~IServiceFactory() = default;
};

// The record whose address the host puts in the class's window-procedure field.
struct TServiceFactoryRecord {
    void(STDCALL* Getter)(IServiceFactory** factory);
    intptr_t Spare;
};

inline constexpr char16_t kServiceLibraryClassName[] = u"_com.velcora.servcie.qor.servicelibraryclass";

// The host factory, fetched anew on every call; nil when the host registered no class.
void GetServiceFactory(com::ComPtr<IServiceFactory>& factory);
bool ServiceFactoryAssigned();
// These assume a factory; callers ask ServiceFactoryAssigned first.
void GetListService(com::ComPtr<IListService>& service);
void GetDebugger(com::ComPtr<IDebugger>& debugger);

// Forgets the stored getter and empties the getter caches (at unload, and for tests that
// change hosts).
void ResetServiceFactoryLookup();
