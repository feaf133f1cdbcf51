// The host taxpayer manager and its investor records.
#pragma once

#include <cstdint>

#include "com/ComPtr.h"
#include "rtl/WideString.h"

using rtl::WideString;

// One investor of the current withholding agent.
struct ITaxNsrItem : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_DECADE(1) // 10-19
    QOR_RESERVED_SLOT(20)
    QOR_RESERVED_SLOT(21)
    // Country code.
    virtual WideString STDCALL GetGJDQDM() = 0; // 22
    QOR_RESERVED_SLOT(23)
    QOR_RESERVED_SLOT(24)
    QOR_RESERVED_SLOT(25)
    QOR_RESERVED_SLOT(26)
    QOR_RESERVED_SLOT(27)
    QOR_RESERVED_SLOT(28)
    QOR_RESERVED_SLOT(29)
    QOR_RESERVED_SLOT(30)
    // Name.
    virtual WideString STDCALL GetXM() = 0; // 31
    QOR_RESERVED_SLOT(32)
    QOR_RESERVED_SLOT(33)
    // Identity-document number.
    virtual WideString STDCALL GetZJHM() = 0; // 34
    // Investor identifier.
    virtual WideString STDCALL GetNSRID() = 0; // 35
    // Identity-document type code.
    virtual WideString STDCALL GetZJLXDM() = 0; // 36
    QOR_RESERVED_SLOT(37)
    QOR_RESERVED_SLOT(38)
    QOR_RESERVED_SLOT(39)
    QOR_RESERVED_DECADE(4) // 40-49
    QOR_RESERVED_DECADE(5) // 50-59
    QOR_RESERVED_SLOT(60)
    QOR_RESERVED_SLOT(61)
    QOR_RESERVED_SLOT(62)
    // Registration number.
    virtual WideString STDCALL GetDJXH() = 0; // 63
    // File number.
    virtual WideString STDCALL GetNSRDAH() = 0; // 64
    // Not numbered by the contract; placed after the highest numbered slot.
    // Taxpayer identification number.
    virtual WideString STDCALL GetNSRSBH() = 0; // 65

protected:
    ~ITaxNsrItem() = default;
};

// The investors of the current withholding agent.
struct ITaxNsrItems : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_SLOT(10)
    QOR_RESERVED_SLOT(11)
    QOR_RESERVED_SLOT(12)
    QOR_RESERVED_SLOT(13)
    QOR_RESERVED_SLOT(14)
    virtual void STDCALL GetItem(int32_t index, ITaxNsrItem** item) = 0; // 15
    QOR_RESERVED_SLOT(16)
    QOR_RESERVED_SLOT(17)
    QOR_RESERVED_SLOT(18)
    QOR_RESERVED_SLOT(19)
    // -1 when absent.
    virtual int32_t STDCALL IndexOfNSRID(const WideString& nsrid) = 0; // 20

protected:
    ~ITaxNsrItems() = default;
};

// The host taxpayer manager: the investors of the withholding agent.
struct ITaxNsrManager : com::IInterface {
    QOR_INTERFACE_ID("{523BB025-5142-4072-9513-CB89218CAE6A}");
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    // All investors of the current agent.
    virtual void STDCALL GetNsrItems(ITaxNsrItems** items) = 0; // 10
    QOR_RESERVED_SLOT(11)
    QOR_RESERVED_SLOT(12)
    QOR_RESERVED_SLOT(13)
    QOR_RESERVED_SLOT(14)
    QOR_RESERVED_SLOT(15)
    QOR_RESERVED_SLOT(16)
    QOR_RESERVED_SLOT(17)
    QOR_RESERVED_SLOT(18)
    QOR_RESERVED_SLOT(19)
    QOR_RESERVED_DECADE(2) // 20-29
    QOR_RESERVED_DECADE(3) // 30-39
    QOR_RESERVED_DECADE(4) // 40-49
    QOR_RESERVED_SLOT(50)
    QOR_RESERVED_SLOT(51)
    QOR_RESERVED_SLOT(52)
    // Nil when there is none.
    virtual void STDCALL FindNsrItem(const WideString& nsrid, ITaxNsrItem** item) = 0; // 53

protected:
    ~ITaxNsrManager() = default;
};

// The singleton; a refusal logs "[TaxNsrManager]创建纳税人管理接口失败！" and answers nil.
void GetTaxNsrManager(com::ComPtr<ITaxNsrManager>& manager);
