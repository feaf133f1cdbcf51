#include "HostLists.h"

#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace host {

void TNamedClassList::CheckIndex(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(items_.size()))
        throw rtl::ERangeError(rtl::Format("List index out of bounds (%d)", {index}));
}

void* TNamedClassList::GetObject(int32_t index) {
    CheckIndex(index);
    return items_[index].second;
}

void TNamedClassList::PutObject(int32_t index, void* object) {
    CheckIndex(index);
    items_[index].second = object;
}

int32_t TNamedClassList::AddObject(const WideString& name, void* object) {
    items_.emplace_back(name, object);
    return static_cast<int32_t>(items_.size()) - 1;
}

int32_t TNamedClassList::IndexOf(const WideString& name) {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].first == name) return static_cast<int32_t>(i);
    return -1;
}

void TNamedClassList::Delete(int32_t index) {
    CheckIndex(index);
    items_.erase(items_.begin() + index);
}

void TNamedClassList::GetName(int32_t index, WideString& name) {
    CheckIndex(index);
    name = items_[index].first;
}

void TStringList::SetValue(const char* name, const char* value) {
    std::string n = name ? name : "";
    for (auto& item : items_) {
        if (item.first == n) {
            item.second = value ? value : "";
            return;
        }
    }
    items_.emplace_back(n, value ? value : "");
}

void TStringList::GetValue(const char* name, WideString& value) {
    value.clear();
    for (auto& item : items_)
        if (item.first == (name ? name : "")) value = rtl::Cp936ToWide(item.second);
}

void TListService::CreateNamedClassList(int32_t kind, INamedClassList** list) {
    com::ComPtr<TNamedClassList> created(new TNamedClassList(kind));
    created_.push_back(created);
    com::SetOut(list, created);
}

void TListService::CreateStringList(IStringList** list) {
    com::SetOut(list, new TStringList());
}

} // namespace host
