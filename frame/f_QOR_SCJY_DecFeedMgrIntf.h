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
    QOR_RESERVED_SLOT(10)
    QOR_RESERVED_SLOT(11)
    QOR_RESERVED_SLOT(12)
    QOR_RESERVED_SLOT(13)
    QOR_RESERVED_SLOT(14)
    QOR_RESERVED_SLOT(15)
    QOR_RESERVED_SLOT(16)
    QOR_RESERVED_SLOT(17)
    QOR_RESERVED_SLOT(18)
    QOR_RESERVED_SLOT(19)
    QOR_RESERVED_SLOT(20)
    QOR_RESERVED_SLOT(21)
    QOR_RESERVED_SLOT(22)
    QOR_RESERVED_SLOT(23)
    QOR_RESERVED_SLOT(24)
    QOR_RESERVED_SLOT(25)
    QOR_RESERVED_SLOT(26)
    QOR_RESERVED_SLOT(27)
    QOR_RESERVED_SLOT(28)
    QOR_RESERVED_SLOT(29)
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
