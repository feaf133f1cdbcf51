// The basic interface (slots 0-2) that every cross-module contract extends, and the base
// for objects that implement interfaces with an atomic reference count.
#pragma once

#include <atomic>
#include <cstdint>

#include "com/Guid.h"

#if defined(__i386__)
#define STDCALL __attribute__((stdcall))
#else
#define STDCALL
#endif

// Names the identifier of an interface inside its declaration.
#define QOR_INTERFACE_ID(text) static constexpr ::com::TGUID IID = ::com::MakeGuid(text)

// A slot that the contract numbers around but no Part uses. It keeps the positions of the
// operations after it; implementations need not override it.
#define QOR_RESERVED_SLOT(n)                                                                                 \
    virtual void STDCALL reserved_##n() {}

// The ten reserved slots d0 to d9: QOR_RESERVED_DECADE(2) holds reserved_20 to reserved_29.
#define QOR_RESERVED_DECADE(d)                                                                               \
    QOR_RESERVED_SLOT(d##0)                                                                                  \
    QOR_RESERVED_SLOT(d##1)                                                                                  \
    QOR_RESERVED_SLOT(d##2)                                                                                  \
    QOR_RESERVED_SLOT(d##3)                                                                                  \
    QOR_RESERVED_SLOT(d##4)                                                                                  \
    QOR_RESERVED_SLOT(d##5)                                                                                  \
    QOR_RESERVED_SLOT(d##6)                                                                                  \
    QOR_RESERVED_SLOT(d##7)                                                                                  \
    QOR_RESERVED_SLOT(d##8)                                                                                  \
    QOR_RESERVED_SLOT(d##9)

namespace com {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

// Slots 0-2. The destructor is protected and not virtual so that it takes no slot.
struct IInterface {
    QOR_INTERFACE_ID("{00000000-0000-0000-C000-000000000046}");
    virtual HRESULT STDCALL QueryInterface(const TGUID& iid, void** obj) = 0; // 0
    virtual int32_t STDCALL _AddRef() = 0;                                    // 1
    virtual int32_t STDCALL _Release() = 0;                                   // 2

protected:
    ~IInterface() = default;
};

// Reference counting shared by our interface implementations. The object is deleted
// when the count falls to zero; it starts at zero like the original's objects.
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    int32_t AddRefImpl() { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The count after the release; the caller deletes the object at zero.
    int32_t ReleaseImpl() { return refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    int32_t RefCount() const { return refCount_.load(std::memory_order_relaxed); }

protected:
    virtual ~RefCounted() = default;

private:
    std::atomic<int32_t> refCount_{0};
};

// QueryInterface over a list of interfaces that `self` implements; the first one also
// answers IInterface.
template <class First, class... Rest, class Self>
HRESULT QueryInterfaces(Self* self, const TGUID& iid, void** obj) {
    if (!obj) return E_POINTER;
    *obj = nullptr;
    if (iid == IInterface::IID || iid == First::IID) {
        *obj = static_cast<First*>(self);
    } else {
        ((iid == Rest::IID && !*obj ? (*obj = static_cast<Rest*>(self), true) : false), ...);
    }
    if (!*obj) return E_NOINTERFACE;
    static_cast<IInterface*>(static_cast<First*>(self))->_AddRef();
    return S_OK;
}

// Implements slots 0-2 of `Interface` (and of the others listed) for a RefCounted class.
template <class Interface, class... Others>
class Implements : public Interface, public Others..., public RefCounted {
public:
    HRESULT STDCALL QueryInterface(const TGUID& iid, void** obj) override {
        return QueryInterfaces<Interface, Others...>(this, iid, obj);
    }
    int32_t STDCALL _AddRef() override { return AddRefImpl(); }
    // Deleted as the class that starts the object, not through the RefCounted base that lies
    // inside it: the compiler cannot see that base's virtual destructor find the start.
    int32_t STDCALL _Release() override {
        int32_t n = ReleaseImpl();
        if (n == 0) delete this;
        return n;
    }
};

} // namespace com
