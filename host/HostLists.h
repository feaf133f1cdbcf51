// The host list service: named class lists (exact, case-sensitive name compare) and
// string lists of report parameters.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "com/ComPtr.h"
#include "f_ListIntf.h"

namespace host {

class TNamedClassList : public com::Implements<INamedClassList> {
public:
    explicit TNamedClassList(int32_t kind) : kind_(kind) {}
    void* STDCALL GetObject(int32_t index) override;
    void STDCALL PutObject(int32_t index, void* object) override;
    int32_t STDCALL AddObject(const WideString& name, void* object) override;
    int32_t STDCALL IndexOf(const WideString& name) override;
    void STDCALL Delete(int32_t index) override;
    int32_t STDCALL GetCount() override { return static_cast<int32_t>(items_.size()); }
    void STDCALL GetName(int32_t index, WideString& name) override;

    int32_t Kind() const { return kind_; }

private:
    bool InRange(int32_t index) const;

    int32_t kind_;
    std::vector<std::pair<WideString, void*>> items_;
};

class TStringList : public com::Implements<IStringList> {
public:
    void STDCALL SetValue(const char* name, const char* value) override;
    int32_t STDCALL GetCount() override { return static_cast<int32_t>(items_.size()); }
    void STDCALL GetValue(const char* name, WideString& value) override;

    // Name and value pairs in the order first set, code page 936 as given.
    const std::vector<std::pair<std::string, std::string>>& Items() const { return items_; }

private:
    std::vector<std::pair<std::string, std::string>> items_; // code page 936, as given
};

class TListService : public com::Implements<IListService> {
public:
    void STDCALL CreateNamedClassList(int32_t kind, INamedClassList** list) override;
    void STDCALL CreateStringList(IStringList** list) override;

    // Every named class list made so far, in order (the host program lists registrations).
    const std::vector<com::ComPtr<TNamedClassList>>& CreatedLists() const { return created_; }
    void ForgetCreatedLists() { created_.clear(); }

private:
    std::vector<com::ComPtr<TNamedClassList>> created_;
};

} // namespace host
