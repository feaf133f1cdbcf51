// The host declaration-feedback manager of business income: names of report and
// declaration types.
#pragma once

#include <cstdint>

#include "com/ComPtr.h"
#include "rtl/WideString.h"

using rtl::WideString;

// The host declaration-feedback manager of business income.
struct ISCJYDecFeedManager : com::IInterface {
    QOR_INTERFACE_ID("{886C5BEB-008C-43D5-B5D3-0E7A17B5A6F6}");
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_DECADE(1) // 10-19
    QOR_RESERVED_DECADE(2) // 20-29
    QOR_RESERVED_SLOT(30)
    QOR_RESERVED_SLOT(31)
    QOR_RESERVED_SLOT(32)
    QOR_RESERVED_SLOT(33)
    // The name of a report type.
    virtual void STDCALL GetBBLBMC(int32_t code, WideString& name) = 0; // 34
    // The name of a declaration type.
    virtual void STDCALL GetSBLXMC(int32_t code, WideString& name) = 0; // 35

protected:
    ~ISCJYDecFeedManager() = default;
};

// The singleton; a refusal logs "[SCJYDecFeedManager]创建生产经营申报反馈接口失败！" and
// answers nil.
void GetSCJYDecFeedManager(com::ComPtr<ISCJYDecFeedManager>& manager);
