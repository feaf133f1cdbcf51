// The withholding payment manager TTaxPayG3Manager. The class is defined across sources by
// topic: registration, helpers and the local tables (f_TaxPayG3Impl.cpp), the declarations
// and the payment-state write-back (_Declare.cpp), and the synchronous payment over the file
// exchange (_Pay.cpp). The helpers below are shared by all of them and by later roads.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "com/ComPtr.h"
#include "f_BusinessIntf.h"
#include "f_BusinessIntf_Guard.h"
#include "f_BusinessIntf_Manager.h"
#include "f_BusinessIntf_ObjectProps.h"
#include "f_DBIntf.h"
#include "f_ListIntf.h"
#include "f_MemDataSetIntf.h"
#include "f_NetIntf.h"
#include "f_QOR_DeclareInfoIntf.h"
#include "f_TaxPayG3Intf.h"
#include "rtl/WideString.h"
#include "xml/Document.h"

namespace g3 {

inline constexpr int32_t kBusinessCode = 1;
inline constexpr int32_t kUnexpectedCode = 1000001;
inline constexpr int32_t kDatabaseCode = 1000002;
inline constexpr int32_t kQueryCode = 2002007;
inline constexpr char kDatabaseFailText[] = "执行数据库操作失败，请联系主管税务机关。";
inline constexpr char kQueryFailText[] = "查询数据库信息失败！";

// Debit return codes KKFHDM.
inline constexpr char16_t kDebited[] = u"000";
inline constexpr char16_t kPartlyDebited[] = u"001";
inline constexpr char16_t kNotDebited[] = u"002";
inline constexpr char16_t kSentAwaiting[] = u"003";
inline constexpr char16_t kUndetermined[] = u"004";

// The status texts of GetJKZTMC; empty for an unknown status.
WideString JKZTText(int32_t jkzt);
// JKZT of a stored batch from its KKFHDM (the loader's table).
int32_t JKZTOfStoredCode(const WideString& kkfhdm);

// Whether a send result of the file exchange is a failure (-1, 8001, 9001, 9002, 9999).
bool IsFileSendFailure(int32_t result);
// A 6043 request for the comma-joined WYSBH, sent over the file exchange: the send's result,
// with the request service's error information in error when it failed.
int32_t SendArrearsRequest(const WideString& wysbhList, com::ComPtr<INetRequest>& request,
                           com::ComPtr<IErrorInfo>& error);

// The response files of a file exchange: "SB_HEAD.xml" (without folder, case ignored) is the
// head, every other file is the data file (the last one counts).
struct TResponseFiles {
    int32_t count = 0;
    bool headFound = false;
    std::string dataFile; // local path, UTF-8
    bool Usable() const { return headFound && count >= 2; }
};
TResponseFiles ChooseResponseFiles(INetRequest* request);

// What a debit voucher element (yzxxGridlb) of the feedback says, read out of the file: the
// texts of its own elements and of its levy details (each child of its szmxGrid), nullopt
// where the element is absent. The feedback is read one voucher at a time, so that a file of
// tens of thousands of vouchers is never held as one tree.
struct TVoucherFeedback {
    // The elements of a levy detail (szmxGridlb) that the batch's levy item takes.
    static constexpr std::array<const char*, 10> kLevyNames{
        "yzpzmxxh", "yzpzxh", "ybtse", "skgkDm", "zsswjgDm", "zspmDm", "zspmMc", "sl", "skssqq", "skssqz"};
    using TLevyLine = std::array<std::optional<std::string>, kLevyNames.size()>;

    std::optional<std::string> yzpzxh, dzsphm, kkfhmc, kkfhDm, sjse;
    bool hasLevyRow = false; // a szmxGridlb in its szmxGrid
    std::vector<TLevyLine> levyLines;

    static TVoucherFeedback Read(const xml::Node& voucher);
    // The text of a levy line's element `name` (one of kLevyNames), nullopt when absent.
    static std::optional<std::string> LevyText(const TLevyLine& line, const char* name);
};
// A debit voucher applied to a batch: receipt number, result text, the debit flag appended
// to KKFHDM, the debited amount, the feedback flag and the levy lines, each merged into the
// batch's levy item of the same line number, or a new one with the batch's WYSBH (absent
// elements leave the item's values).
void ApplyVoucherFeedback(ITaxPayG3PCItem* batch, const TVoucherFeedback& voucher);
// The debit flag of one voucher's result code: "1" debited ("000"), "0" not debited (only the
// explicit "002"), "2" for anything else (also an absent code), which says nothing sure.
char16_t DebitFlagOf(const std::string& code);
// A receipt number of a debit added to the batch's numbers, joined with ","; a debit paid with
// several tickets keeps them all.
void AddReceiptNumber(ITaxPayG3PCItem* batch, const WideString& number);
// The debit result code of a batch from its flags: "000", "001" or "002", and "004"
// (undetermined) as soon as one voucher's result was unclear; 0, 2, -1 and 2 as the batch
// result. Empty flags: empty code and result 0.
struct TDebitOutcome {
    WideString code;
    int32_t result = 0;
};
TDebitOutcome DebitOutcomeOf(const WideString& flags);

// An amount of the bureau as a plain non-negative decimal ("151.5", " 0.00 "): nothing for
// any other text (a sign, an exponent, hex, NaN, more digits than an amount holds).
std::optional<rtl::Currency> PlainAmount(const std::string& text);
// Whether a text is a negative amount ("-5"): a bureau file holding one is illegal.
bool IsNegativeAmount(const std::string& text);
// An amount of a bureau file brought to two decimals; 0 when it is not a plain decimal.
rtl::Currency BureauAmount(const std::string& text);

// The stored debit code that a batch of this plug-in remembers (none for another object).
std::optional<WideString> StoredKKFHDM(ITaxPayG3PCItem* batch);
void RememberStoredKKFHDM(ITaxPayG3PCItem* batch);
void SetStoredKKFHDM(ITaxPayG3PCItem* batch, const std::optional<WideString>& stored);

// Starts the manager's unit: adds the start and stop procedures (first call only).
void InitializeTaxPayG3Unit();
void FinalizeTaxPayG3Unit();

} // namespace g3

void RegisterTaxPayG3Manager();
void UnregisterTaxPayG3Manager();

class TTaxPayG3Manager : public TBusinessObjectOf<ITaxPayG3Manager>, public TManagerSupport {
public:
    QOR_BUSINESS_CLASS(TTaxPayG3Manager, TBusinessObjectOf<ITaxPayG3Manager>)

    TTaxPayG3Manager();

    // ---- ITaxPayG3Manager, in slot order ----
    void STDCALL GetErrorInfo(IErrorInfo** info) override; // 19
    int32_t STDCALL LoadObjects(ITaxPayG3PCQueryCondition* cond, com::ComPtr<ITaxPayG3PCItems>& items,
                                IProgressView* view) override;                                      // 20
    int32_t STDCALL DownLoadXY(com::ComPtr<ITaxPayG3XYItems>& items, IProgressView* view) override; // 21
    int32_t STDCALL LoadXYObjects(com::ComPtr<ITaxPayG3XYItems>& items, ITaxPayG3XYQueryCondition* cond,
                                  IProgressView* view) override; // 22
    int32_t STDCALL DownLoadMX(com::ComPtr<ITaxPayG3PCItems>& items, ITaxPayG3PCQueryCondition* cond,
                               IProgressView* view) override; // 23
    int32_t STDCALL PayTax(ITaxPayG3XYItem* agreement, com::ComPtr<ITaxPayG3PCItems>& items,
                           IProgressView* view) override;                                     // 24
    int32_t STDCALL FeedBack(ITaxPayG3PCQueryCondition* cond, IProgressView* view) override;  // 25
    bool STDCALL CanFeedBack() override;                                                      // 26
    int32_t STDCALL ExprotObjects(IQOR_ExportInfo* info, IProgressView* view) override;       // 27
    void STDCALL CreatePCQueryCondition(ITaxPayG3PCQueryCondition** cond) override;           // 28
    void STDCALL CreateXYItems(ITaxPayG3XYItems** items) override;                            // 29
    void STDCALL CreatePCItems(ITaxPayG3PCItems** items) override;                            // 30
    int32_t STDCALL PrintYHJKPZ(ITaxPayYHDJKPZItems* vouchers, IProgressView* view) override; // 31
    void STDCALL CreateYHDJKPZItems(ITaxPayYHDJKPZItems** items) override;                    // 32
    int32_t STDCALL LoadTaxPayYHDJKPZObject(ITaxPayG3PCQueryCondition* cond,
                                            com::ComPtr<ITaxPayYHDJKPZItems>& vouchers,
                                            IProgressView* view) override; // 33
    int32_t STDCALL CompareYkjseWithHisDeclareInfo() override;             // 34
    int32_t STDCALL AutoFeedBack(ITaxPayG3PCQueryCondition* cond, bool& needPay,
                                 IProgressView* view) override; // 35
    int32_t STDCALL ExportYHJKPZ(ITaxPayYHDJKPZItems* vouchers, const WideString& fileName,
                                 IProgressView* view) override;                                // 36
    int32_t STDCALL CancelYHJKPZ(ITaxPayYHDJKPZItems* vouchers, IProgressView* view) override; // 37
    int32_t STDCALL PayTax_YB(ITaxPayG3XYItem* agreement, com::ComPtr<ITaxPayG3PCItems>& items,
                              IProgressView* view) override; // 38
    int32_t STDCALL FeedBack_YB(ITaxPayG3PCQueryCondition* cond, ITaxPayG3PCItems* items,
                                IProgressView* view) override; // 39
    int32_t STDCALL LoadXYObjectsEx(const WideString& agentId, com::ComPtr<ITaxPayG3XYItems>& items,
                                    ITaxPayG3XYQueryCondition* cond, IProgressView* view) override; // 40
    void STDCALL GetPayTaxModel(WideString& model) override;                                        // 41
    void STDCALL SetPayTaxModel(const WideString& model) override;                                  // 42
    int32_t STDCALL PrintYHJKPZ_Cloud(ITaxPayYHDJKPZItems* vouchers, ITaxPayG3PCItems* batches,
                                      IProgressView* view) override;                                 // 43
    int32_t STDCALL CancelYHJKPZ_Cloud(ITaxPayYHDJKPZItems* vouchers, IProgressView* view) override; // 44
    int32_t STDCALL GetTaxPaymentResult(ITaxPayYHDJKPZItem* voucher, IProgressView* view) override;  // 45
    int32_t STDCALL ExportYHJKPZ_Cloud(ITaxPayYHDJKPZItems* vouchers, ITaxPayG3PCItems* batches,
                                       const WideString& fileName, IProgressView* view) override; // 46
    int32_t STDCALL DownLoadYHXX(com::ComPtr<ITaxPayG3YHXXItems>& accounts,
                                 IProgressView* view) override; // 47

    // ---- Local tables (f_TaxPayG3Impl.cpp) ----
    int32_t GetLoadSQL(std::string& sql, ITaxPayG3PCQueryCondition* cond);
    int32_t GetSQLCondition(ITaxPayG3PCQueryCondition* cond, std::string& condition);
    int32_t GetSQLCondition(ITaxPayG3XYQueryCondition* cond, std::string& condition);
    int32_t GetZSPMs(ITaxPayG3PCItem* batch);
    // Every levy item of the agent by its batch's WYSBH, each batch's in row order.
    int32_t
    LoadAgentZSPMs(std::unordered_map<WideString, std::vector<com::ComPtr<ITaxPayG3ZSPMItem>>>& byBatch);
    // Raises on an unexpected failure; the caller guards it.
    void LoadYHDObjects(ITaxPayG3PCQueryCondition* cond, ITaxPayG3PCItems* items,
                        const WideString& wysbhList);
    int32_t UpdateJKZB(ITaxPayG3PCItems* items, ITaxPayG3XYItem* agreement);
    int32_t UpdateZSPM(ITaxPayG3PCItem* batch, ITaxPayG3ZSPMItems* zspms);
    // The statements of the write-back, prepared once for all the batches of one call.
    struct TWriteBackCommands;
    // UpdateZSPM's work with the given statements; raises on an unexpected failure.
    int32_t WriteLevies(ITaxPayG3PCItem* batch, ITaxPayG3ZSPMItems* zspms, TWriteBackCommands& commands);
    int32_t UpdateSFXY(ITaxPayG3XYItems* items);

    // ---- Declarations (_Declare.cpp) ----
    int32_t LoadDeclareInfos(ITaxPayG3PCQueryCondition* cond, com::ComPtr<IQOR_DeclareInfos>& infos);
    int32_t SaveDeclareInfo(IQOR_DeclareInfo* info);
    int32_t DoFeedBack(IQOR_DeclareInfos* infos);
    int32_t UpadteJKZT(ITaxPayG3PCItems* items);

    // ---- Synchronous payment (_Pay.cpp) ----
    // handedOver: whether the request left the host (a failure after that must not free it).
    int32_t DoPayTax(ITaxPayG3XYItem* agreement, ITaxPayG3PCItems* items, std::string& feedbackFile,
                     IProgressView* view, bool* handedOver = nullptr);
    int32_t BuildKKQQFile(std::string& fileName, ITaxPayG3XYItem* agreement, ITaxPayG3PCItems* items);
    std::string GetKKQQFileName() const { return "kkqq.xml"; }
    // unread: the file was read but its batches could not be stored, so it may be read again.
    int32_t DealKKFK(ITaxPayG3PCItems* items, const std::string& fileName, IProgressView* view,
                     bool* unread = nullptr);

    // ---- The verdict of debits over the file exchange left waiting (_Verdict.cpp) ----
    // 1 none waits; 0 each got its verdict; 2 some still wait; -1 the bureau could not be
    // asked. `text` has a line per batch decided (the write-back's) and per batch still waiting.
    int32_t FeedBackKKFK(ITaxPayG3PCQueryCondition* cond, WideString& text);

    // ---- Bank-side vouchers over the file exchange (_VoucherFile.cpp) ----
    int32_t BuildYHJKPZFile(ITaxPayYHDJKPZItem* voucher, std::string& fileName);
    int32_t DoDownLoadYHJKPZ(WideString& voucherFile, ITaxPayYHDJKPZItem* voucher, IProgressView* view);
    int32_t DoPrintYHJKPZ(const WideString& voucherFile, ITaxPayYHDJKPZItem* voucher);
    int32_t InitYHJKPZPrintQRCode(IStringList* pictures, ITaxPayYHDJKPZItem* voucher, const xml::Node& row);
    int32_t InitYHJKPZPrintParams(IStringList* params, ITaxPayYHDJKPZItem* voucher, const xml::Node& row);
    int32_t InitYHJKPZPrintDataSet(IMemDataSet* dataSet, const xml::Node& row);
    int32_t DoSaveYHDZSPHM(const WideString& voucherFile, ITaxPayYHDJKPZItem* voucher);
    int32_t DoExportYHJKPZ(const WideString& voucherFile, ITaxPayYHDJKPZItem* voucher,
                           const WideString& target);
    int32_t DoCancelYHJKPZ(ITaxPayYHDJKPZItems* vouchers);

    // ---- Shared helpers (the error information and plain statements: TManagerSupport) ----
    // Runs an operation of this manager inside the convention (trace, -1, code 1000001).
    template <class Work> int32_t Guarded(std::string_view operation, Work&& work) {
        return GuardedOperation(OperationName(operation), -1, std::forward<Work>(work), ErrorSink());
    }
    static std::string OperationName(std::string_view operation) {
        return "TTaxPayG3Manager." + std::string(operation);
    }

protected:
    ~TTaxPayG3Manager() override = default;

private:
    // The frame of PrintYHJKPZ and ExportYHJKPZ: each voucher downloaded, put out, stored.
    int32_t HandleYHJKPZ(ITaxPayYHDJKPZItems* vouchers, IProgressView* view, const WideString& caption,
                         const std::function<int32_t(const WideString&, ITaxPayYHDJKPZItem*)>& output);
    int32_t DoPayTaxBracket(ITaxPayG3XYItem* agreement, com::ComPtr<ITaxPayG3PCItems>& items,
                            IProgressView* view);
    // Debit feedback files of this run that were read but not stored: the verdict reads them
    // again first, as they hold the receipt numbers.
    std::vector<std::string> unreadFeedback_;
};
