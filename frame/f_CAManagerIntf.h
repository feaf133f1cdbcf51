// The host certificate service: certificate type and file encryption for signed payment
// requests.
#pragma once

#include <cstdint>

#include "com/Interface.h"
#include "rtl/WideString.h"

using rtl::WideString;

// A handler the certificate service hands out: code and object, as a method pointer.
struct TCANotifyEvent {
    void(STDCALL* Code)(void* self, void* sender) = nullptr;
    void* Data = nullptr;

    bool Assigned() const { return Code != nullptr; }
    void operator()(void* sender) const { Code(Data, sender); }
};

// The host certificate service for signed payment requests.
struct ICAManager : com::IInterface {
    // None of these is numbered by the contract.
    // Writes encryptedFile from plainFile; False with the reason in errorText.
    virtual bool STDCALL EncryptFile(const WideString& plainFile, const WideString& encryptedFile,
                                     WideString& errorText) = 0; // 3
    // The handler to call after encrypting; may be unassigned.
    virtual TCANotifyEvent STDCALL GetAfterEvent() = 0; // 4
    // The handler to call before encrypting; may be unassigned.
    virtual TCANotifyEvent STDCALL GetBeforeEvent() = 0; // 5
    // The certificate type code, as "0017".
    virtual WideString STDCALL GetCertType() = 0; // 6
    // The system passes nil.
    virtual void STDCALL SetContext(void* context) = 0; // 7
    // The system passes 1 before signed requests and does not look at the result.
    virtual int32_t STDCALL SetState(int32_t state) = 0; // 8

protected:
    ~ICAManager() = default;
};
