// The host's declaration modules of the four withholding reports over its declaration table
// SBZB: one declaration manager per report type (SB0701, SB0702 and SB0703 through their
// category managers, SB0636 directly), the declaration records they hand out, and the
// portal's table-field update. Every write runs on the host database's one connection, so it
// joins the caller's open transaction.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HostBooks.h"
#include "HostErrorInfo.h"
#include "HostGlobalAccess.h"
#include "com/ComPtr.h"
#include "f_BusinessIntf_ObjectProps.h"
#include "f_DBIntf.h"
#include "f_KjywrInfoIntf.h"
#include "f_QOR_DeclareInfoIntf.h"
#include "f_QOR_DeclareMgrIntf.h"

namespace host {

class THostDeclareInfo : public TBusinessObjectOf<IQOR_DeclareInfo> {
public:
    QOR_BUSINESS_CLASS(THostDeclareInfo, TBusinessObjectOf<IQOR_DeclareInfo>)

    THostDeclareInfo() = default;
    explicit THostDeclareInfo(const TDeclareRecord& record) : Record(record) {}

    WideString STDCALL GetWYSBH() override { return rtl::W(Record.WYSBH); }
    WideString STDCALL GetBBLB() override { return rtl::W(Record.BBLB); }
    WideString STDCALL GetSDYF() override { return rtl::W(Record.SDYF); }
    int32_t STDCALL GetDeclareState() override { return Record.DECLARESTATE; }
    int32_t STDCALL GetReportState() override { return Record.REPORTSTATE; }
    int32_t STDCALL GetJKZT() override { return Record.JKZT; }
    uint32_t STDCALL GetFlags() override { return Record.FLAGS; }
    void STDCALL SetJKZT(int32_t value) override { Record.JKZT = value; }
    void STDCALL SetJKXX(const WideString& value) override { Record.JKXX = rtl::U8(value); }
    bool STDCALL GetActive() override { return Record.ACTIVE; }
    bool STDCALL GetIsCloud() override { return Record.ISCLOUD; }
    WideString STDCALL GetSBXH() override { return rtl::W(Record.SBXH); }
    void STDCALL SetDZSPHM(const WideString& value) override { Record.DZSPHM = rtl::U8(value); }

    TDeclareRecord Record;

protected:
    ~THostDeclareInfo() override = default;
};

// What a test makes a module's operation answer: -1 with this error.
struct TDeclareFault {
    int32_t code = 0;
    std::string text;
    int32_t after = 0; // calls that still succeed before this one fails
};

// The declarations of one report type of the current agent.
class THostDeclareManager : public com::Implements<IQOR_XSGZR_DeclareManager> {
public:
    THostDeclareManager(std::string bblb, IDBMechanism* db, IKjywrInfo* agent)
        : bblb_(std::move(bblb)), db_(db), agent_(agent), error_(new TErrorInfo()) {}

    void STDCALL GetErrorInfo(IErrorInfo** error) override { com::SetOut(error, error_); }
    int32_t STDCALL SaveDeclareInfo(IQOR_DeclareInfo* info) override;
    int32_t STDCALL LoadDeclareInfos(const WideString& filter, IQOR_DeclareInfos** infos) override;
    int32_t STDCALL FeedBack(IQOR_DeclareInfo* info, int32_t reserved) override;

    // Test hooks: the next call of the operation ("Load", "Save", "FeedBack") fails once.
    void FailNext(const std::string& operation, TDeclareFault fault) {
        faults_[operation] = std::move(fault);
    }
    // Declarations whose payment result a FeedBack asked for, in order.
    const std::vector<std::string>& FeedBackAsked() const { return feedBackAsked_; }
    const std::string& ReportType() const { return bblb_; }

private:
    bool Failing(const std::string& operation);
    int32_t Fail(const std::string& text);

    std::string bblb_;
    com::ComPtr<IDBMechanism> db_;
    com::ComPtr<IKjywrInfo> agent_;
    com::ComPtr<TErrorInfo> error_;
    std::map<std::string, TDeclareFault> faults_;
    std::vector<std::string> feedBackAsked_;
};

class THostYKYJCategoryManager : public com::Implements<IQOR_YKYJ_CategoryManager> {
public:
    explicit THostYKYJCategoryManager(IQOR_DeclareManager* manager) : manager_(manager) {}
    void STDCALL GetDeclareManager(IQOR_DeclareManager** manager) override { com::SetOut(manager, manager_); }

private:
    com::ComPtr<IQOR_DeclareManager> manager_;
};

class THostFLSDCategoryManager : public com::Implements<IQOR_FLSD_CategoryManager> {
public:
    explicit THostFLSDCategoryManager(IQOR_DeclareManager* manager) : manager_(manager) {}
    void STDCALL GetDeclareManager(IQOR_DeclareManager** manager) override { com::SetOut(manager, manager_); }

private:
    com::ComPtr<IQOR_DeclareManager> manager_;
};

class THostFJMCategoryManager : public com::Implements<IQOR_FJM_CategoryManager> {
public:
    explicit THostFJMCategoryManager(IQOR_DeclareManager* manager) : manager_(manager) {}
    void STDCALL GetDeclareManager(IQOR_DeclareManager** manager) override { com::SetOut(manager, manager_); }

private:
    com::ComPtr<IQOR_DeclareManager> manager_;
};

// The four modules of one host, and the rows behind them.
class THostDeclarations {
public:
    THostDeclarations(IDBMechanism* db, IKjywrInfo* agent);

    // The module of a report type; nil for any other code.
    THostDeclareManager* Manager(const std::string& bblb);
    com::ComPtr<THostYKYJCategoryManager> YKYJ;
    com::ComPtr<THostFLSDCategoryManager> FLSD;
    com::ComPtr<THostFJMCategoryManager> FJM;
    com::ComPtr<THostDeclareManager> XSGZR;

    // Host side: a declaration row added, or left as it is when its WYSBH is already there.
    // Raises rtl::Exception when the row cannot be written.
    void Add(const TDeclareRecord& record);
    // The stored row of a declaration of the current agent.
    std::optional<TDeclareRecord> Find(const std::string& wysbh);

private:
    com::ComPtr<IDBMechanism> db_;
    com::ComPtr<IKjywrInfo> agent_;
    std::map<std::string, com::ComPtr<THostDeclareManager>> managers_;
};

// The portal's update of the declaration table: the payment state of a declaration, stamped
// on the rows of the agent's month. Table and key field must be known names; values are bound.
class THostPortal : public THostPortalPlatform {
public:
    explicit THostPortal(IDBMechanism* db) : db_(db) {}

    void STDCALL UpdateTableField(const WideString& table, const WideString& djxh, const WideString& keyValue,
                                  const WideString& keyField, const WideString& extra,
                                  int32_t agentId) override;

    struct TCall {
        std::string table, djxh, keyValue, keyField, extra;
        int32_t agentId = 0;
        bool written = false;
    };
    // Kept while the portal keeps them (from its start on); a host that runs for long keeps none.
    void KeepCalls(bool keep) { keepCalls_ = keep; }
    const std::vector<TCall>& Calls() const { return calls_; }

private:
    com::ComPtr<IDBMechanism> db_;
    std::vector<TCall> calls_;
    bool keepCalls_ = true;
};

// The settings store, kept in memory for the host's run.
class THostSettings : public THostUserSettings {
public:
    void STDCALL ReadString(const WideString& section, const WideString& key, const WideString& defaultValue,
                            WideString& value) override;
    void STDCALL WriteString(const WideString& section, const WideString& key,
                             const WideString& value) override;

private:
    std::map<std::pair<WideString, WideString>, WideString> values_;
};

// The folders of the host: temporary files go to a private folder that goes with the host.
class THostFolders : public THostSysConfig {
public:
    THostFolders();
    ~THostFolders() override;
    WideString STDCALL GetTempDir() override { return rtl::W(temp_); }

private:
    std::string temp_; // with a trailing "/"
};

} // namespace host
