// The host code dictionaries; the system asks only for the identity-document types.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "com/ComPtr.h"
#include "f_CodeDictIntf.h"

namespace host {

class THostZZLXCodeDict : public com::Implements<IZZLXCodeDict> {
public:
    THostZZLXCodeDict();

    // Empty for an unknown code.
    WideString STDCALL GetMCByDM(const WideString& code) override;
    // A code or a name of the dictionary gives its code; anything else empty text.
    WideString STDCALL LookupDM(const WideString& value) override;

    // Host side: adds a type or renames a code.
    void Set(const std::string& code, const std::string& name);

private:
    std::vector<std::pair<WideString, WideString>> entries_; // code, name
};

class THostCodeDictManager : public com::Implements<ICodeDictManager> {
public:
    THostCodeDictManager() : zzlx_(new THostZZLXCodeDict()) {}
    void STDCALL GetZZLXCodeDict(IZZLXCodeDict** dict) override { com::SetOut(dict, zzlx_); }

    THostZZLXCodeDict& ZZLX() { return *zzlx_.Get(); }

private:
    com::ComPtr<THostZZLXCodeDict> zzlx_;
};

} // namespace host
