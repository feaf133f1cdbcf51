// The host declaration modules of the four withholding reports: a category manager per
// report type hands out the declaration manager of its declarations.
#pragma once

#include <cstdint>

#include "com/ComPtr.h"
#include "rtl/WideString.h"

using rtl::WideString;

struct IErrorInfo;
struct IQOR_DeclareInfo;
struct IQOR_DeclareInfos;

// The declarations of one report type.
struct IQOR_DeclareManager : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    // The last error.
    virtual void STDCALL GetErrorInfo(IErrorInfo** error) = 0; // 5
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    // -1 = failure.
    virtual int32_t STDCALL SaveDeclareInfo(IQOR_DeclareInfo* info) = 0; // 10
    QOR_RESERVED_SLOT(11)
    // The system passes an empty filter. -1 = failure.
    virtual int32_t STDCALL LoadDeclareInfos(const WideString& filter, IQOR_DeclareInfos** infos) = 0; // 12
    QOR_RESERVED_SLOT(13)
    // Refreshes the payment result of one declaration; reserved is 0. -1 = failure.
    virtual int32_t STDCALL FeedBack(IQOR_DeclareInfo* info, int32_t reserved) = 0; // 14

protected:
    ~IQOR_DeclareManager() = default;
};

// Report "SB0701".
struct IQOR_YKYJ_CategoryManager : com::IInterface {
    QOR_INTERFACE_ID("{0688C2F6-B7AE-4D0F-9565-F680E8C8BF2E}");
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
    QOR_RESERVED_SLOT(23)
    QOR_RESERVED_SLOT(24)
    QOR_RESERVED_SLOT(25)
    QOR_RESERVED_SLOT(26)
    QOR_RESERVED_SLOT(27)
    QOR_RESERVED_SLOT(28)
    virtual void STDCALL GetDeclareManager(IQOR_DeclareManager** manager) = 0; // 29

protected:
    ~IQOR_YKYJ_CategoryManager() = default;
};

// Report "SB0702".
struct IQOR_FLSD_CategoryManager : com::IInterface {
    QOR_INTERFACE_ID("{C08742A4-FBF6-4C21-909F-2BF5A2AAF5A4}");
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_DECADE(1) // 10-19
    QOR_RESERVED_SLOT(20)
    virtual void STDCALL GetDeclareManager(IQOR_DeclareManager** manager) = 0; // 21

protected:
    ~IQOR_FLSD_CategoryManager() = default;
};

// Report "SB0703".
struct IQOR_FJM_CategoryManager : com::IInterface {
    QOR_INTERFACE_ID("{9C4607D7-F45C-45F6-932D-9F5899968B93}");
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_DECADE(1) // 10-19
    QOR_RESERVED_SLOT(20)
    virtual void STDCALL GetDeclareManager(IQOR_DeclareManager** manager) = 0; // 21

protected:
    ~IQOR_FJM_CategoryManager() = default;
};

// Report "SB0636": the service is its own declaration manager.
struct IQOR_XSGZR_DeclareManager : IQOR_DeclareManager {
    QOR_INTERFACE_ID("{41D260D2-8DB8-4EE0-A282-1BB7B621013A}");

protected:
    ~IQOR_XSGZR_DeclareManager() = default;
};

// The singletons. A refusal of a tagged one logs its tag followed by the failure text and
// answers nil: "[QOR_YKYJ_CategoryManager]创建所得项目管理接口失败！",
// "[CategoryManager]创建填写报表模式管理接口失败！",
// "[QOR_FJM_CategoryManager]创建填写报表模式管理接口失败！". GetXSGZRDeclareManager raises
// "创建限售股转让所得扣缴管理接口失败！".
void GetYKYJCategoryManager(com::ComPtr<IQOR_YKYJ_CategoryManager>& manager);
void GetCategoryManager(com::ComPtr<IQOR_FLSD_CategoryManager>& manager);
void GetFJMCategoryManager(com::ComPtr<IQOR_FJM_CategoryManager>& manager);
void GetXSGZRDeclareManager(com::ComPtr<IQOR_XSGZR_DeclareManager>& manager);
