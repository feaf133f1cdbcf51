// The business-income payment manager TSCJYTaxPayManager and the payment condition. The
// class is defined across several sources: the payment table and the load
// (f_QOR_SCJY_TaxPayMgrImpl.cpp), the arrears and agreement download (_Download.cpp), the
// agreement payment with its feedback (_Pay.cpp), the payment results (_Result.cpp), the
// bank-side vouchers (_Voucher.cpp), the card-network payment (_YL.cpp), the payment records
// and certificates (_Record.cpp) and the record export (_Export.cpp). The helpers below are
// shared by all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "com/ComPtr.h"
#include "f_BusinessIntf.h"
#include "f_BusinessIntf_Manager.h"
#include "f_BusinessIntf_ObjectProps.h"
#include "f_DBIntf.h"
#include "f_NetIntf.h"
#include "f_QOR_SCJY_TaxPayItemIntf.h"
#include "f_QOR_SCJY_TaxPayMgrImpl_Claim.h"
#include "f_QOR_SCJY_TaxPayMgrIntf.h"
#include "f_TaxNsrIntf.h"
#include "rtl/WideString.h"

namespace scjy {

// Error codes of the manager's error information.
inline constexpr int32_t kBusinessCode = 1;
inline constexpr int32_t kUnexpectedCode = 1000001;
inline constexpr int32_t kDatabaseCode = 1000002;
inline constexpr char kDatabaseFailText[] = "执行数据库操作失败，请联系主管税务机关。";
// Message lines of this subsystem end with CR LF unless an operation says otherwise.
inline constexpr char kLineEnd[] = "\r\n";

// On every way out of a long operation: position 100, pending window messages processed,
// the progress view closed (defined in _Pay.cpp).
class TProgressFinish {
public:
    explicit TProgressFinish(IProgressView* view) : view_(view) {}
    ~TProgressFinish();
    TProgressFinish(const TProgressFinish&) = delete;
    TProgressFinish& operator=(const TProgressFinish&) = delete;

private:
    IProgressView* view_;
};

// The line for an entry of a list that is no item of the list's kind (nil, or an object of
// another kind put in by a caller), which is skipped (our wording; `index` from 0).
std::string SkippedEntryLine(int32_t index);

// The entry at `index` of a list of payment items or records, taken the one way every walk
// over a list takes it: nil for an entry that is none, with `skipped` then holding the line
// for the user (empty otherwise). The caller skips the entry.
template <class Item, class List> com::ComPtr<Item> EntryAt(List* list, int32_t index, std::string& skipped) {
    com::ComPtr<Item> item;
    list->GetItem(index, item.ClearAndGetAddressOf());
    skipped = item ? std::string() : SkippedEntryLine(index);
    return item;
}

// Another host's claim on an item (our wording, the investor description as "%s"): nothing
// was sent for it.
inline constexpr char kPaidElsewhere[] =
    "%s 该笔税款正在其他地方缴款，本次未发送缴款请求，请重新加载后再操作。";

// Starts the manager's unit: adds the start and stop procedures (first call only).
void InitializeTaxPayMgrUnit();
// Unit shut-down (nothing is held between calls; kept for the fixed order of the plug-in).
void FinalizeTaxPayMgrUnit();

} // namespace scjy

void RegisterSCJYTaxPayManager();
void UnregisterSCJYTaxPayManager();

class TSCJYTaxPayCondition : public TBusinessObjectOf<ISCJYTaxPayCondition> {
public:
    QOR_BUSINESS_CLASS(TSCJYTaxPayCondition, TBusinessObjectOf<ISCJYTaxPayCondition>)

    int32_t STDCALL GetBBLB() override { return BBLB; }
    std::vector<int32_t> STDCALL GetJKLXList() override { return JKLXList; }
    WideString STDCALL GetSKSSQQ() override { return SKSSQQ; }
    WideString STDCALL GetSKSSQZ() override { return SKSSQZ; }
    void STDCALL SetBBLB(int32_t value) override { BBLB = value; }
    void STDCALL SetJKLXList(const std::vector<int32_t>& value) override { JKLXList = value; }
    void STDCALL SetSKSSQQ(const WideString& value) override { SKSSQQ = value; }
    void STDCALL SetSKSSQZ(const WideString& value) override { SKSSQZ = value; }
    bool STDCALL GetIncludeSettled() override { return IncludeSettled; }
    void STDCALL SetIncludeSettled(bool value) override { IncludeSettled = value; }

    WideString SKSSQQ;
    WideString SKSSQZ;
    int32_t BBLB = 0;
    std::vector<int32_t> JKLXList;
    bool IncludeSettled = false;

protected:
    ~TSCJYTaxPayCondition() override = default;
};

class TSCJYTaxPayManager : public TBusinessObjectOf<ISCJYTaxPayManager>, public TManagerSupport {
public:
    QOR_BUSINESS_CLASS(TSCJYTaxPayManager, TBusinessObjectOf<ISCJYTaxPayManager>)

    TSCJYTaxPayManager();

    // ---- ISCJYTaxPayManager, in slot order ----
    void STDCALL GetErrorInfo(IErrorInfo** info) override;                   // 19
    void STDCALL CreateCondition(ISCJYTaxPayCondition** condition) override; // 20
    int32_t STDCALL LoadTaxPayItems(com::ComPtr<ISCJYTaxPayItems>& items, ISCJYTaxPayCondition* condition,
                                    IProgressView* view) override;                                       // 21
    int32_t STDCALL DownLoadQSXX(com::ComPtr<ISCJYTaxPayItems>& items, IProgressView* view) override;    // 22
    int32_t STDCALL DownloadSFXY(com::ComPtr<ISCJYTaxPayItems>& items, IProgressView* view) override;    // 23
    int32_t STDCALL PayTax_SFXY(ISCJYTaxPayItems* items, IProgressView* view) override;                  // 24
    int32_t STDCALL FeedBack_SFXY(ISCJYTaxPayItems* items, IProgressView* view) override;                // 25
    int32_t STDCALL PayTax_YL(ISCJYTaxPayItem* item, WideString& content, IProgressView* view) override; // 26
    int32_t STDCALL PrintYHDJKPZ(ISCJYTaxPayItems* items, IProgressView* view) override;                 // 27
    int32_t STDCALL CancelYHJKPZ(ISCJYTaxPayItems* items, IProgressView* view) override;                 // 28
    int32_t STDCALL GetTaxPaymentResult(ISCJYTaxPayItem* item, IProgressView* view) override;            // 29
    int32_t STDCALL GetTaxPaymentResultsWithThread(ISCJYTaxPayItems* items,
                                                   IProgressView* view) override;        // 30
    int32_t STDCALL SaveTaxPayItem(ISCJYTaxPayItem* item, IProgressView* view) override; // 31
    WideString STDCALL GetJKZTMC(int32_t jkzt) override;                                 // 32
    void STDCALL CreateTaxPayItem(ISCJYTaxPayItem** item) override;                      // 33
    void STDCALL CreateTaxPayItems(ISCJYTaxPayItems** items) override;                   // 34
    int32_t STDCALL CheckCanPayTax(ISCJYTaxPayItem* item) override;                      // 35
    int32_t STDCALL DeleteTaxPayItem(ISCJYTaxPayItem* item) override;                    // 36
    int32_t STDCALL DownLoadJKJLCXItems(com::ComPtr<ISCJYJKJLCXItems>& records,
                                        ISCJYTaxPayCondition* condition,
                                        IProgressView* view) override;                    // 37
    int32_t STDCALL ExportObjects(IExportJob* job, IProgressView* view) override;         // 38
    int32_t STDCALL WSZMOpening(ISCJYJKJLCXItems* records, IProgressView* view) override; // 39
    int32_t STDCALL ExportWSZM(IExportJob* job, IProgressView* view) override;            // 40
    void STDCALL CreateJKJLCXItems(ISCJYJKJLCXItems** items) override;                    // 41

    // ---- The record download's local items (f_QOR_SCJY_TaxPayMgrImpl.cpp) ----
    // What the record download takes of a payment row: its identity and its investor record.
    struct TRecordKey {
        WideString NSRID, SKSSQQ, SKSSQZ, SBXH;
        int32_t BBLB = 0;
        com::ComPtr<IHDXXTZZItem> TZZItem;
    };
    // The rows LoadTaxPayItems would give for the condition, in its order, with the investor
    // records it attaches and nothing else: 0, or -1 as LoadTaxPayItems fails.
    int32_t LoadRecordKeys(ISCJYTaxPayCondition* condition, std::vector<TRecordKey>& keys);

    // ---- Arrears and agreement download (_Download.cpp) ----
    // The J099 exchange of one item: 0 arrears returned, -1 otherwise (reason in the error info).
    int32_t DoDownLoadQSXX(ISCJYTaxPayItem* item);
    // The J120 exchange of one item: 0 agreements returned, -1 otherwise.
    int32_t DoDownLoadSFXY(ISCJYTaxPayItem* item);
    // Replaces the stored agreements of one investor: 0 or -1.
    int32_t SaveSFXYItems(ISCJYSFXYItems* agreements, const WideString& nsrid, IProgressView* view);
    // Stores the item's arrears record: 0 or -1.
    int32_t DoSaveQSXX(ISCJYTaxPayItem* item);

    // ---- Agreement payment and feedback (_Pay.cpp) ----
    // The J100 body of one item, or empty text with the reason in the error info (code 1). The
    // bodies are UTF-8, the form the request service sends.
    std::string DoPayTax_SFXY(ISCJYTaxPayItem* item);
    // The J101 body of one item.
    std::string BuildFeedbackRequest(ISCJYTaxPayItem* item);
    // Maps one finished J101 request onto its item: 0 paid, 1 not yet finished, 6 undetermined,
    // -1 failed or no item.
    int32_t ParseSFXYFeedbackResponse(ISCJYTaxPayItems* items, INetRequest* request);
    // The investor description "%s[%s：%s]" (name, ID type name, ID number); empty text with
    // code 1 in the error info when the investor is not found.
    WideString GetNsrInfoStr(ISCJYTaxPayItem* item);
    // The first item whose RequestId equals the request's identifier (case ignored), or nil.
    com::ComPtr<ISCJYTaxPayItem> FindItemByRequestId(ISCJYTaxPayItems* items, INetRequest* request);
    // JKLX 0, JKZT 2, JKFKXX := text.
    void MarkPayFailed(ISCJYTaxPayItem* item, const WideString& text);

    // ---- Claim of a payment item (_Claim.cpp) ----
    // Claims one item before its payment is sent: in one statement its row of QOR_SCJY_JKZB
    // takes the item's columns with the channel, status and serial number of `to`, but only
    // while the stored row still holds `from` (the state the item was loaded with, see
    // scjy::StoredPayState); with no `from`, only a declaration without a row is taken.
    // Claimed: exactly one row changed, the item holds `to`. Lost: another host has the item
    // (nothing written, the item unchanged). Failed: nothing written, the database's reason in
    // `error` and in the log; the error information is not touched.
    scjy::EClaim ClaimTaxPayItem(ISCJYTaxPayItem* item, const std::optional<scjy::TPayState>& from,
                                 const scjy::TPayState& to, std::string& error);

    // ---- Shared helpers (the error information and plain statements: TManagerSupport) ----
    using TManagerSupport::ExecuteCommand;
    // A change with named parameters (":NAME" in the SQL), so that the statement is compiled
    // once and kept: `bind` gives the values, then the statement runs; rowsAffected, when
    // given, receives the rows its last statement changed.
    template <class Bind>
    bool ExecuteCommand(const WideString& sql, Bind&& bind, std::string& error,
                        int32_t* rowsAffected = nullptr) {
        com::ComPtr<IDBParams> params;
        com::ComPtr<IDBCommand> command = NewCommand(params);
        scjy::TParamBinder binder(params.Get());
        bind(binder);
        return RunCommand(command.Get(), sql, error, rowsAffected);
    }
    // A new command of the database and its parameter list.
    com::ComPtr<IDBCommand> NewCommand(com::ComPtr<IDBParams>& params);
    // Runs the statement with the values bound to the command.
    bool RunCommand(IDBCommand* command, const WideString& sql, std::string& error, int32_t* rowsAffected);
    // The investor with that identifier among the agent's investors, or nil.
    com::ComPtr<ITaxNsrItem> FindInvestor(const WideString& nsrid);
    // The same; when absent, code 1 with "在纳税人信息找不到投资人。NSRID:<id>", logged under
    // the operation's tag (defined in _Pay.cpp).
    com::ComPtr<ITaxNsrItem> FindInvestorOrReport(ISCJYTaxPayItem* item, std::string_view operation);

protected:
    ~TSCJYTaxPayManager() override = default;

private:
    // What one load attaches, each kind read once for all of the agent's rows (in the source).
    struct TLoadAttachments;
    // The nested loaders of LoadTaxPayItems; their log tags keep the names
    // "_LoadSFXYItems", "_LoadLastUsedSFXY", "_LoadYHDJKXX" and "_LoadQSXX".
    void LoadSFXYItemsOf(ISCJYTaxPayItem* item, TLoadAttachments& loaded);
    void LoadLastUsedSFXYOf(ISCJYTaxPayItem* item, TLoadAttachments& loaded);
    void LoadYHDJKXXOf(ISCJYTaxPayItem* item, TLoadAttachments& loaded);
    void LoadQSXXOf(ISCJYTaxPayItem* item, TLoadAttachments& loaded);
    void AttachInvestorRecord(ISCJYTaxPayItem* item, TLoadAttachments& loaded);
    // The investor record of that investor in that period, or nil.
    com::ComPtr<IHDXXTZZItem> InvestorRecordOf(const WideString& skssqq, const WideString& skssqz,
                                               const WideString& nsrid, TLoadAttachments& loaded);
    // The load's select of the agent's payment rows for the condition, of those columns.
    std::string LoadSQL(ISCJYTaxPayCondition* condition, std::string_view columns);
    int32_t DoLoadTaxPayItems(com::ComPtr<ISCJYTaxPayItems>& items, ISCJYTaxPayCondition* condition);
};
