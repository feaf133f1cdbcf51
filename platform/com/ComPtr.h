// Counted interface reference. Dereferencing a nil reference raises EAccessViolation,
// which the operation guards catch, as the original caught access violations.
#pragma once

#include <utility>

#include "com/Interface.h"
#include "rtl/SysUtils.h"

namespace com {

[[noreturn]] void ThrowNilReference();

template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a reference of its own.
    ComPtr(T* p) : p_(p) {
        if (p_) p_->_AddRef();
    }
    ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U> ComPtr(const ComPtr<U>& o) : ComPtr(static_cast<T*>(o.Get())) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& o) {
        ComPtr(o).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& o) noexcept {
        ComPtr(std::move(o)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    // Adopts a reference that the caller already owns (an out parameter's result).
    static ComPtr Attach(T* p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    T* Detach() { return std::exchange(p_, nullptr); }

    void Reset() {
        if (T* p = std::exchange(p_, nullptr)) p->_Release();
    }
    void Swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

    T* Get() const { return p_; }
    T* operator->() const {
        if (!p_) ThrowNilReference();
        return p_;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return p_ != nullptr; }

    // For an out parameter: clears the reference first, as out parameters are.
    T** ClearAndGetAddressOf() {
        Reset();
        return &p_;
    }
    T** operator&() { return ClearAndGetAddressOf(); }

    // The interface U of the same object, or nil.
    template <class U> ComPtr<U> As() const {
        ComPtr<U> r;
        if (p_) p_->QueryInterface(U::IID, reinterpret_cast<void**>(r.ClearAndGetAddressOf()));
        return r;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// Fills an out parameter of interface type with a new counted reference to p.
template <class T, class U> void SetOut(T** out, U* p) {
    if (!out) return;
    *out = p;
    if (p) p->_AddRef();
}

template <class T, class U> void SetOut(T** out, const ComPtr<U>& p) {
    SetOut(out, static_cast<T*>(p.Get()));
}

} // namespace com
