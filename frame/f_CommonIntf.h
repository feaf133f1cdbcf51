// The interface list TItems, base of every item list that the managers hand out, and the
// error information in which a manager keeps the outcome of its last operation.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "com/ComPtr.h"
#include "rtl/WideString.h"

using rtl::WideString;

class TItems;

enum TListNotification : int32_t { lnAdded, lnExtracted, lnDeleted };

// The list's event, a method reference: Code is called with Data, the entry (an identity
// only: do not read through it) and the action.
using TListNotifyProc = void(STDCALL*)(void* data, void* entry, TListNotification action);
struct TListNotifyEvent {
    TListNotifyProc Code = nullptr;
    void* Data = nullptr;
};

struct IItems : com::IInterface {
    QOR_INTERFACE_ID("{0D9245BA-BE8E-4BD3-A675-9062D92C523F}");
    // Nil for an index outside the list.
    virtual void STDCALL Get(int32_t index, com::IInterface** item) = 0;    // 3
    virtual int32_t STDCALL Count() = 0;                                    // 4
    virtual void STDCALL GetOnNotify(TListNotifyEvent& event) = 0;          // 5
    virtual void STDCALL SetOnNotify(TListNotifyProc code, void* data) = 0; // 6
    virtual void STDCALL Put(int32_t index, com::IInterface* item) = 0;     // 7
    virtual TItems* STDCALL GetInstance() = 0;                              // 8
    virtual void STDCALL Clear() = 0;                                       // 9
    virtual void STDCALL Delete(int32_t index) = 0;                         // 10
    virtual void STDCALL Exchange(int32_t index1, int32_t index2) = 0;      // 11
    virtual int32_t STDCALL Add(com::IInterface* item) = 0;                 // 12: the new index

protected:
    ~IItems() = default;
};

// One entry per element, each holding one counted reference. The event hears of every entry
// after it is added and after it is removed.
class TInternalList {
public:
    struct TEntry {
        com::ComPtr<com::IInterface> Ref;
    };

    TInternalList() = default;
    TInternalList(const TInternalList&) = delete;
    TInternalList& operator=(const TInternalList&) = delete;
    ~TInternalList();

    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    TEntry& operator[](int32_t index) { return *entries_[index]; }
    int32_t Add(com::IInterface* item);
    // Releases the reference, takes the entry out, tells the event, then frees the entry.
    void Delete(int32_t index);
    void Exchange(int32_t index1, int32_t index2);

    TListNotifyEvent OnNotify;

private:
    void Notify(TEntry* entry, TListNotification action);

    std::vector<TEntry*> entries_;
};

// The work of an interface list. The slots are implemented by TItemsOf<I> below, which
// forwards to the same-named members here; none of them raises: a bad index given to Put,
// Delete or Exchange is logged as "[TItems.Put]List index out of bounds (n)" and changes
// nothing.
class TItems {
public:
    TItems() = default;
    TItems(const TItems&) = delete;
    TItems& operator=(const TItems&) = delete;

    void Get(int32_t index, com::IInterface** item);
    int32_t Count() const { return list_.Count(); }
    void GetOnNotify(TListNotifyEvent& event) const { event = list_.OnNotify; }
    void SetOnNotify(TListNotifyProc code, void* data) { list_.OnNotify = {code, data}; }
    void Put(int32_t index, com::IInterface* item);
    void Clear();
    void Delete(int32_t index);
    void Exchange(int32_t index1, int32_t index2);
    int32_t Add(com::IInterface* item);

    // The element at index as interface T, or nil (outside the list or not a T).
    template <class T> com::ComPtr<T> ItemAs(int32_t index) {
        com::ComPtr<com::IInterface> item;
        Get(index, &item);
        return item.As<T>();
    }

    // False after construction; set by Clear, Delete and Exchange.
    bool Modified = false;

protected:
    virtual ~TItems();
    int32_t AddRefCount() { return refCount_.fetch_add(1) + 1; }
    int32_t ReleaseCount();

private:
    bool ValidIndex(int32_t index, const char* operation) const;

    std::atomic<int32_t> refCount_{0};
    TInternalList list_;
};

// Implements the slots of I (IItems or an interface that extends it) and of the other
// interfaces listed, for a descendant of TItems.
template <class I, class... Others> class TItemsOf : public I, public Others..., public TItems {
    static_assert(std::is_base_of_v<IItems, I>);

public:
    com::HRESULT STDCALL QueryInterface(const com::TGUID& iid, void** obj) override {
        if (!obj) return com::E_POINTER;
        *obj = nullptr;
        if (iid == com::IInterface::IID || iid == IItems::IID || iid == I::IID)
            *obj = static_cast<I*>(this);
        else
            ((iid == Others::IID && !*obj ? (*obj = static_cast<Others*>(this), true) : false), ...);
        if (!*obj) return com::E_NOINTERFACE;
        AddRefCount();
        return com::S_OK;
    }
    int32_t STDCALL _AddRef() override { return AddRefCount(); }
    int32_t STDCALL _Release() override { return ReleaseCount(); }

    void STDCALL Get(int32_t index, com::IInterface** item) override { TItems::Get(index, item); }
    int32_t STDCALL Count() override { return TItems::Count(); }
    void STDCALL GetOnNotify(TListNotifyEvent& event) override { TItems::GetOnNotify(event); }
    void STDCALL SetOnNotify(TListNotifyProc code, void* data) override { TItems::SetOnNotify(code, data); }
    void STDCALL Put(int32_t index, com::IInterface* item) override { TItems::Put(index, item); }
    TItems* STDCALL GetInstance() override { return this; }
    void STDCALL Clear() override { TItems::Clear(); }
    void STDCALL Delete(int32_t index) override { TItems::Delete(index); }
    void STDCALL Exchange(int32_t index1, int32_t index2) override { TItems::Exchange(index1, index2); }
    int32_t STDCALL Add(com::IInterface* item) override { return TItems::Add(item); }

protected:
    ~TItemsOf() override = default;
};

// The last error of a manager: a code and a text. The host makes these records.
struct IErrorInfo : com::IInterface {
    QOR_INTERFACE_ID("{47E59546-745A-4695-BB19-1B2166794D00}");
    virtual int32_t STDCALL GetCode() = 0;                       // 3
    virtual void STDCALL GetMessage(WideString& text) = 0;       // 4
    virtual void STDCALL SetCode(int32_t code) = 0;              // 5
    virtual void STDCALL SetMessage(const WideString& text) = 0; // 6
    QOR_RESERVED_SLOT(7)
    virtual void STDCALL Assign(IErrorInfo* source) = 0;                     // 8: code and text
    virtual void STDCALL Clear() = 0;                                        // 9: code 0, empty text
    virtual void STDCALL SetError(int32_t code, const WideString& text) = 0; // 10

protected:
    ~IErrorInfo() = default;
};

// The host procedure "NewErrorInfo" that the factory hands out by name.
using TNewErrorInfoProc = void(STDCALL*)(IErrorInfo** errorInfo);

// A new, empty error record made by the host; nil when there is no factory or the host has
// no such procedure (it is asked for again on the next call).
void NewErrorInfo(com::ComPtr<IErrorInfo>& errorInfo);
