// The business-income payment manager that Brisco offers to the host, with the payment
// condition it hands out, and the getter through which Brisco and Orvane reach it. Orvane
// calls the manager by position, so the order below is the contract.
//
// Results are 0 success, -1 failure and 1 partly failed or nothing to do; the reason stays in
// the manager's error information. A "var" list is passed as a counted reference that the
// operation may replace; a progress view may be nil.
#pragma once

#include <cstdint>
#include <vector>

#include "com/ComPtr.h"
#include "f_BusinessIntf_Object.h"
#include "f_CommonIntf.h"
#include "f_ExportJobIntf.h"
#include "f_QOR_SCJY_TaxPayItemIntf.h"
#include "f_UIIntf.h"
#include "rtl/WideString.h"

using rtl::WideString;

// Payment status JKZT.
namespace SCJYJKZT {
inline constexpr int32_t NotPaid = 0;
inline constexpr int32_t Paid = 1;
inline constexpr int32_t Failed = 2;
inline constexpr int32_t NothingToPay = 3;
inline constexpr int32_t Frozen = 4;
inline constexpr int32_t AwaitingFeedback = 5;
inline constexpr int32_t Undetermined = 6;
} // namespace SCJYJKZT

// Payment channel JKLX.
namespace SCJYJKLX {
inline constexpr int32_t None = 0;
inline constexpr int32_t Agreement = 1;
inline constexpr int32_t CardNetwork = 2;
inline constexpr int32_t BankVoucher = 3;
} // namespace SCJYJKLX

// What LoadTaxPayItems loads and attaches.
struct ISCJYTaxPayCondition : IBusinessObject {
    QOR_INTERFACE_ID("{66097346-27E0-4FCB-85E6-E6EAB8FC5469}");
    virtual int32_t STDCALL GetBBLB() = 0;                                   // 19
    virtual std::vector<int32_t> STDCALL GetJKLXList() = 0;                  // 20
    virtual WideString STDCALL GetSKSSQQ() = 0;                              // 21
    virtual WideString STDCALL GetSKSSQZ() = 0;                              // 22
    virtual void STDCALL SetBBLB(int32_t value) = 0;                         // 23
    virtual void STDCALL SetJKLXList(const std::vector<int32_t>& value) = 0; // 24
    virtual void STDCALL SetSKSSQQ(const WideString& value) = 0;             // 25
    virtual void STDCALL SetSKSSQZ(const WideString& value) = 0;             // 26
    virtual bool STDCALL GetIncludeSettled() = 0;                            // 27
    virtual void STDCALL SetIncludeSettled(bool value) = 0;                  // 28

protected:
    ~ISCJYTaxPayCondition() = default;
};

struct ISCJYTaxPayManager : IBusinessObject {
    QOR_INTERFACE_ID("{CBEED2B9-B0FB-4C57-9B38-74DB4493E08E}");
    // The manager's own error information, never a copy.
    virtual void STDCALL GetErrorInfo(IErrorInfo** info) = 0;                   // 19
    virtual void STDCALL CreateCondition(ISCJYTaxPayCondition** condition) = 0; // 20
    virtual int32_t STDCALL LoadTaxPayItems(com::ComPtr<ISCJYTaxPayItems>& items,
                                            ISCJYTaxPayCondition* condition,
                                            IProgressView* view) = 0; // 21
    // Arrears of each item (J099).
    virtual int32_t STDCALL DownLoadQSXX(com::ComPtr<ISCJYTaxPayItems>& items, IProgressView* view) = 0; // 22
    // Agreements of each item's investor (J120), stored.
    virtual int32_t STDCALL DownloadSFXY(com::ComPtr<ISCJYTaxPayItems>& items, IProgressView* view) = 0; // 23
    // Payment by tripartite agreement (J100).
    virtual int32_t STDCALL PayTax_SFXY(ISCJYTaxPayItems* items, IProgressView* view) = 0; // 24
    // Feedback of agreement payments (J101).
    virtual int32_t STDCALL FeedBack_SFXY(ISCJYTaxPayItems* items, IProgressView* view) = 0; // 25
    // Card-network payment order (J128).
    virtual int32_t STDCALL PayTax_YL(ISCJYTaxPayItem* item, WideString& content,
                                      IProgressView* view) = 0; // 26
    // Fetch (J140) and print bank-side payment vouchers.
    virtual int32_t STDCALL PrintYHDJKPZ(ISCJYTaxPayItems* items, IProgressView* view) = 0; // 27
    // Void bank-side payment vouchers (J141).
    virtual int32_t STDCALL CancelYHJKPZ(ISCJYTaxPayItems* items, IProgressView* view) = 0; // 28
    // Settlement state of one item (J147), saved.
    virtual int32_t STDCALL GetTaxPaymentResult(ISCJYTaxPayItem* item, IProgressView* view) = 0; // 29
    // Settlement states of a list (J147).
    virtual int32_t STDCALL GetTaxPaymentResultsWithThread(ISCJYTaxPayItems* items,
                                                           IProgressView* view) = 0; // 30
    // Writes one item to the payment table.
    virtual int32_t STDCALL SaveTaxPayItem(ISCJYTaxPayItem* item, IProgressView* view) = 0; // 31
    // The text of a payment status; empty for an unknown one.
    virtual WideString STDCALL GetJKZTMC(int32_t jkzt) = 0;               // 32
    virtual void STDCALL CreateTaxPayItem(ISCJYTaxPayItem** item) = 0;    // 33
    virtual void STDCALL CreateTaxPayItems(ISCJYTaxPayItems** items) = 0; // 34
    // Whether an item may be paid now; a refusal leaves code 1 and the reason.
    virtual int32_t STDCALL CheckCanPayTax(ISCJYTaxPayItem* item) = 0; // 35
    // Deletes an item's row from the payment table.
    virtual int32_t STDCALL DeleteTaxPayItem(ISCJYTaxPayItem* item) = 0; // 36
    // Payment records of the tax bureau (J160).
    virtual int32_t STDCALL DownLoadJKJLCXItems(com::ComPtr<ISCJYJKJLCXItems>& records,
                                                ISCJYTaxPayCondition* condition,
                                                IProgressView* view) = 0; // 37
    // Payment records to a spreadsheet file.
    virtual int32_t STDCALL ExportObjects(IExportJob* job, IProgressView* view) = 0; // 38
    // Issue tax-payment certificates (J148).
    virtual int32_t STDCALL WSZMOpening(ISCJYJKJLCXItems* records, IProgressView* view) = 0; // 39
    // Certificate images to files.
    virtual int32_t STDCALL ExportWSZM(IExportJob* job, IProgressView* view) = 0; // 40
    virtual void STDCALL CreateJKJLCXItems(ISCJYJKJLCXItems** items) = 0;         // 41

protected:
    ~ISCJYTaxPayManager() = default;
};

// The singleton of the host factory; a refusal logs "[SCJYTaxPayManager]" followed by
// "创建生产经营网上缴款接口失败！" and answers nil.
void GetSCJYTaxPayManager(com::ComPtr<ISCJYTaxPayManager>& manager);
