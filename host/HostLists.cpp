/*
 * Implements two small lists and the service that makes them. The named class list pairs names
 * with plain pointers and is addressed by index, while the string list is addressed by name and
 * replaces the value of a name it already holds. Both search from the front, so lookup time grows
 * with the list.
 */
#include "HostLists.h"

#include "rtl/SysUtils.h"

namespace host {

// No exception leaves a slot: an index outside the list reads as nil or nothing and
// changes nothing; a failed allocation leaves the list as it was.
bool TNamedClassList::InRange(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(items_.size());
}

void* TNamedClassList::GetObject(int32_t index) {
    return InRange(index) ? items_[index].second : nullptr;
}

void TNamedClassList::PutObject(int32_t index, void* object) {
    if (InRange(index)) items_[index].second = object;
}

// Names are not checked for duplicates: a second entry of the same name is kept, and IndexOf goes
// on finding the first.
int32_t TNamedClassList::AddObject(const WideString& name, void* object) {
    try {
        items_.emplace_back(name, object);
        return static_cast<int32_t>(items_.size()) - 1;
    } catch (...) {
        return -1;
    }
}

int32_t TNamedClassList::IndexOf(const WideString& name) {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].first == name) return static_cast<int32_t>(i);
    return -1;
}

void TNamedClassList::Delete(int32_t index) {
    // Later entries move down by one, so an index taken before the call may now mean another
    // entry; the object itself is not freed.
    if (InRange(index)) items_.erase(items_.begin() + index);
}

void TNamedClassList::GetName(int32_t index, WideString& name) {
    try {
        name = InRange(index) ? items_[index].first : WideString();
    } catch (...) {
        name.clear();
    }
}

void TStringList::SetValue(const char* name, const char* value) {
    try {
        std::string n = name ? name : "";
        for (auto& item : items_) {
            if (item.first == n) {
                item.second = value ? value : "";
                return;
            }
        }
        items_.emplace_back(n, value ? value : "");
    } catch (...) {
    }
}

void TStringList::GetValue(const char* name, WideString& value) {
    try {
        value.clear();
        // SetValue keeps names unique, so at most one entry matches although the loop runs on.
        for (auto& item : items_)
            if (item.first == (name ? name : "")) value = rtl::Cp936ToWide(item.second);
    } catch (...) {
        value.clear();
    }
}

void TListService::CreateNamedClassList(int32_t kind, INamedClassList** list) {
    if (list) *list = nullptr;
    try {
        com::ComPtr<TNamedClassList> created(new TNamedClassList(kind));
        // The service keeps its own reference, so the list outlives its caller's until
        // ForgetCreatedLists.
        created_.push_back(created);
        com::SetOut(list, created);
    } catch (...) {
    }
}

void TListService::CreateStringList(IStringList** list) {
    if (list) *list = nullptr;
    try {
        com::SetOut(list, new TStringList());
    } catch (...) {
    }
}

} // namespace host
