// The host's error record and the host procedure "NewErrorInfo" that makes one.
#pragma once

#include "f_CommonIntf.h"

namespace host {

class TErrorInfo : public com::Implements<IErrorInfo> {
public:
    int32_t STDCALL GetCode() override { return code_; }
    void STDCALL GetMessage(WideString& text) override { text = message_; }
    void STDCALL SetCode(int32_t code) override { code_ = code; }
    void STDCALL SetMessage(const WideString& text) override { message_ = text; }
    void STDCALL Assign(IErrorInfo* source) override;
    void STDCALL Clear() override { SetError(0, {}); }
    void STDCALL SetError(int32_t code, const WideString& text) override {
        code_ = code;
        message_ = text;
    }

private:
    int32_t code_ = 0;
    WideString message_;
};

// A new, empty record with one reference for the caller.
void STDCALL NewErrorInfo(IErrorInfo** errorInfo);

} // namespace host
