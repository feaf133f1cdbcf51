// The host manager of the investors' assessed information (business income).
#pragma once

#include <cstdint>

#include "com/ComPtr.h"
#include "f_QOR_SCJY_HDXXIntf.h"
#include "rtl/WideString.h"

using rtl::WideString;

// The assessed information of one investor.
struct ISCJYHDXXItem : com::IInterface {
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
    QOR_RESERVED_SLOT(34)
    // The investor record.
    virtual void STDCALL GetTZZItem(IHDXXTZZItem** item) = 0; // 35

protected:
    ~ISCJYHDXXItem() = default;
};

// The assessed-information records of a period.
struct ISCJYHDXXItems : com::IInterface {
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
    // Nil when absent.
    virtual void STDCALL FindByNSRID(const WideString& nsrid, ISCJYHDXXItem** item) = 0; // 14

protected:
    ~ISCJYHDXXItems() = default;
};

// The host manager of the investors' assessed information.
struct ISCJYHDXXManager : com::IInterface {
    QOR_INTERFACE_ID("{7E33E115-FCD3-4ED8-ACCD-E2B8EE21F45E}");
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
    QOR_RESERVED_SLOT(22)
    // The records of the period for the agent; callers pass reserved 0. 0 = success.
    virtual int32_t STDCALL LoadHDXXItems(const WideString& skssqq, const WideString& skssqz, int32_t kjywrid,
                                          int32_t reserved, ISCJYHDXXItems** items) = 0; // 23
    // The agent's current tax period.
    virtual void STDCALL GetSKSSQ(int32_t agent, WideString& skssqq, WideString& skssqz) = 0; // 24

protected:
    ~ISCJYHDXXManager() = default;
};

// The singleton; a refusal logs "[HDXXManager]创建核定信息系统管理接口失败！" and answers nil.
void GetHDXXManager(com::ComPtr<ISCJYHDXXManager>& manager);
