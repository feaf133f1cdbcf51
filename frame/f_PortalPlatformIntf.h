// The host portal service: report printing from templates, the tax bureau's payment
// address, and the payment-state update of the host's declaration table.
#pragma once

#include <cstdint>

#include "com/ComPtr.h"
#include "f_ListIntf.h"
#include "rtl/WideString.h"

using rtl::WideString;

struct IMemDataSet;

// The host portal: report printing, the payment address and declaration-table updates.
struct IPortalPlatform : com::IInterface {
    QOR_INTERFACE_ID("{644D3FE1-3F3E-47E4-A51C-8FC1179C5494}");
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
    // The tax bureau's payment address for the application key.
    virtual bool STDCALL GetProxyAddress(WideString& host, WideString& second, int32_t& port, int32_t& fourth,
                                         const WideString& key) = 0; // 15
    QOR_RESERVED_SLOT(16)
    QOR_RESERVED_SLOT(17)
    QOR_RESERVED_SLOT(18)
    QOR_RESERVED_SLOT(19)
    QOR_RESERVED_SLOT(20)
    QOR_RESERVED_SLOT(21)
    QOR_RESERVED_SLOT(22)
    QOR_RESERVED_SLOT(23)
    // Writes the payment state of a declaration into a host table.
    virtual void STDCALL UpdateTableField(const WideString& table, const WideString& djxh,
                                          const WideString& keyValue, const WideString& keyField,
                                          const WideString& extra, int32_t agentId) = 0; // 24
    // Not numbered by the contract; placed after the highest numbered slot.
    // Prints a report from a template with a data set and name=value parameters; the
    // options are the host's (the system passes 1 and 1, or 1 and 0). False with the reason
    // in errorText; pictureParams may be nil.
    virtual bool STDCALL PrintReport(const WideString& reportFile, const WideString& dataFile,
                                     const WideString& printerSettings, int32_t option1, int32_t option2,
                                     intptr_t appHandle, IMemDataSet* dataSet, IStringList* params,
                                     WideString& errorText, IStringList* pictureParams) = 0; // 25

protected:
    ~IPortalPlatform() = default;
};

// The named instance "Default"; raises "创建门户代理平台组件接口失败！".
void GetPortalPlatform(com::ComPtr<IPortalPlatform>& platform);
