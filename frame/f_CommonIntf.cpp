/*
 * Keeps a list of counted interface references and obtains error records from the host. TItems
 * checks indexes, tracks changes and counts its own references, while the TInternalList inside it
 * owns the heap entries and raises the event. NewErrorInfo is separate: it looks up a host
 * procedure once and keeps the pointer for later calls.
 */
#include "f_CommonIntf.h"

#include <utility>

#include "f_BusinessIntf_Guard.h"
#include "f_ServiceIntf.h"
#include "rtl/Format.h"

// Frees the entries without raising the event; TItems runs Clear first, so its handler has already
// been told of them.
TInternalList::~TInternalList() {
    for (TEntry* entry : entries_)
        delete entry;
}

void TInternalList::Notify(TEntry* entry, TListNotification action) {
    if (!OnNotify.Code) return;
    // The handler is the caller's code; what it raises must not leave a list slot.
    try {
        OnNotify.Code(OnNotify.Data, entry, action);
    } catch (const std::exception& e) {
        ReportOperationFailure("TItems.OnNotify", rtl::ExceptionMessage(e), {});
    } catch (...) {
        ReportOperationFailure("TItems.OnNotify", "unknown exception", {});
    }
}

int32_t TInternalList::Add(com::IInterface* item) {
    auto* entry = new TEntry{item};
    entries_.push_back(entry);
    Notify(entry, lnAdded);
    return Count() - 1;
}

void TInternalList::Delete(int32_t index) {
    TEntry* entry = entries_[index];
    entry->Ref = nullptr;
    entries_.erase(entries_.begin() + index);
    // The entry is freed only after the event, so the identity it gets is still a live one.
    Notify(entry, lnDeleted);
    delete entry;
}

void TInternalList::Exchange(int32_t index1, int32_t index2) {
    std::swap(entries_[index1], entries_[index2]);
}

TItems::~TItems() {
    Clear();
}

// fetch_sub gives the count before the subtraction, so 1 becomes 0 and frees the object. The
// result sits in a local because no member may be read after that.
int32_t TItems::ReleaseCount() {
    int32_t after = refCount_.fetch_sub(1) - 1;
    if (after == 0) delete this;
    return after;
}

// With three entries, index 3 given to Delete logs "[TItems.Delete]List index out of bounds (3)"
// and answers false.
bool TItems::ValidIndex(int32_t index, const char* operation) const {
    if (index >= 0 && index < Count()) return true;
    ReportOperationFailure(std::string("TItems.") + operation,
                           rtl::Format("List index out of bounds (%d)", {index}), {});
    return false;
}

void TItems::Get(int32_t index, com::IInterface** item) {
    if (!item) return;
    *item = nullptr;
    // A bad index is not logged here, unlike in Put.
    if (index >= 0 && index < Count()) com::SetOut(item, list_[index].Ref);
}

void TItems::Put(int32_t index, com::IInterface* item) {
    if (!ValidIndex(index, "Put")) return;
    list_[index].Ref = item;
}

int32_t TItems::Add(com::IInterface* item) {
    return list_.Add(item);
}

void TItems::Delete(int32_t index) {
    if (!ValidIndex(index, "Delete")) return;
    list_.Delete(index);
    Modified = true;
}

// Removes from the end, so no entries shift and each gets its own lnDeleted. Modified is set even
// for an empty list.
void TItems::Clear() {
    while (Count() > 0)
        list_.Delete(Count() - 1);
    Modified = true;
}

void TItems::Exchange(int32_t index1, int32_t index2) {
    if (!ValidIndex(index1, "Exchange") || !ValidIndex(index2, "Exchange")) return;
    list_.Exchange(index1, index2);
    Modified = true;
}

namespace {
// The host's procedure: host code, valid for the life of the process, so a plain pointer.
TNewErrorInfoProc g_newErrorInfo = nullptr;
} // namespace

void NewErrorInfo(com::ComPtr<IErrorInfo>& errorInfo) {
    errorInfo = nullptr;
    if (!g_newErrorInfo) {
        com::ComPtr<IServiceFactory> factory;
        GetServiceFactory(factory);
        if (!factory) return;
        g_newErrorInfo = reinterpret_cast<TNewErrorInfoProc>(factory->GetProcedure(u"NewErrorInfo"));
        if (!g_newErrorInfo) return;
    }
    g_newErrorInfo(errorInfo.ClearAndGetAddressOf());
}
