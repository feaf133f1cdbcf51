// The declaration list of the withholding service: the host's declaration records of the
// four withholding reports, and the titles of those reports.
#pragma once

#include <cstdint>

#include "f_BusinessIntf_Object.h"
#include "f_CommonIntf.h"

// A declaration record of the host (a business object).
struct IQOR_DeclareInfo : IBusinessObject {
    QOR_INTERFACE_ID("{826FF7ED-F212-4BA9-8674-138896FFA500}");
    virtual WideString STDCALL GetWYSBH() = 0; // 19: unique declaration number
    virtual WideString STDCALL GetBBLB() = 0;  // 20: report type
    QOR_RESERVED_SLOT(21)
    virtual WideString STDCALL GetSDYF() = 0; // 22: income month
    QOR_RESERVED_SLOT(23)
    QOR_RESERVED_SLOT(24)
    QOR_RESERVED_SLOT(25)
    QOR_RESERVED_SLOT(26)
    virtual int32_t STDCALL GetDeclareState() = 0; // 27: 3 = declared
    QOR_RESERVED_SLOT(28)
    QOR_RESERVED_SLOT(29)
    QOR_RESERVED_SLOT(30)
    QOR_RESERVED_SLOT(31)
    QOR_RESERVED_SLOT(32)
    QOR_RESERVED_SLOT(33)
    QOR_RESERVED_SLOT(34)
    QOR_RESERVED_SLOT(35)
    QOR_RESERVED_SLOT(36)
    virtual int32_t STDCALL GetReportState() = 0; // 37: 3 = declared
    QOR_RESERVED_SLOT(38)
    virtual int32_t STDCALL GetJKZT() = 0; // 39: payment status 0 to 6
    QOR_RESERVED_SLOT(40)
    QOR_RESERVED_SLOT(41)
    QOR_RESERVED_SLOT(42)
    virtual uint32_t STDCALL GetFlags() = 0; // 43: the flag of value 2 asks for a payment-result refresh
    QOR_RESERVED_SLOT(44)
    QOR_RESERVED_SLOT(45)
    QOR_RESERVED_SLOT(46)
    QOR_RESERVED_SLOT(47)
    QOR_RESERVED_SLOT(48)
    QOR_RESERVED_SLOT(49)
    QOR_RESERVED_DECADE(5) // 50-59
    QOR_RESERVED_SLOT(60)
    QOR_RESERVED_SLOT(61)
    QOR_RESERVED_SLOT(62)
    QOR_RESERVED_SLOT(63)
    QOR_RESERVED_SLOT(64)
    QOR_RESERVED_SLOT(65)
    virtual void STDCALL SetJKZT(int32_t value) = 0;           // 66
    virtual void STDCALL SetJKXX(const WideString& value) = 0; // 67: payment message
    // Not numbered by the contract; placed after the highest numbered slot.
    virtual bool STDCALL GetActive() = 0;                        // 68
    virtual bool STDCALL GetIsCloud() = 0;                       // 69: filed through the cloud system
    virtual WideString STDCALL GetSBXH() = 0;                    // 70: declaration serial number
    virtual void STDCALL SetDZSPHM(const WideString& value) = 0; // 71: tax-receipt numbers

protected:
    ~IQOR_DeclareInfo() = default;
};

struct IQOR_DeclareInfos : IItems {
    QOR_INTERFACE_ID("{213F6F10-AD07-499B-AAA4-2C4EE24EA657}");
    using IItems::Add;
    using IItems::Put;
    virtual int32_t STDCALL Add(IQOR_DeclareInfo* item) = 0;                  // 13
    virtual void STDCALL GetItem(int32_t index, IQOR_DeclareInfo** item) = 0; // 14: nil outside the list
    virtual void STDCALL Put(int32_t index, IQOR_DeclareInfo* item) = 0;      // 15
    virtual int32_t STDCALL IndexOf(const WideString& wysbh) = 0;             // 16: exact match, -1 none

protected:
    ~IQOR_DeclareInfos() = default;
};

class TQOR_DeclareInfos : public TItemsOf<IQOR_DeclareInfos> {
public:
    using TItemsOf::Add;
    using TItemsOf::Put;
    int32_t STDCALL Add(IQOR_DeclareInfo* item) override;
    void STDCALL GetItem(int32_t index, IQOR_DeclareInfo** item) override;
    void STDCALL Put(int32_t index, IQOR_DeclareInfo* item) override;
    int32_t STDCALL IndexOf(const WideString& wysbh) override;
};

// The title of a withholding report by its code ("SB0701"...); empty for any other code.
void GetDeclareTableTitle(const WideString& code, WideString& title);
