// The payment manager's registration, error information and helpers, the payment
// condition, and the operations on the payment table QOR_SCJY_JKZB: the load with its
// attachments, save, delete, the check before a payment and the status texts.
#include "f_QOR_SCJY_TaxPayMgrImpl.h"

#include <algorithm>
#include <utility>

#include "f_GlobalAccessIntf.h"
#include "f_KjywrInfoIntf.h"
#include "f_QOR_SCJY_HDXXMgrIntf.h"
#include "f_QOR_SCJY_TaxPayItemImpl.h"
#include "rtl/Format.h"

using rtl::W;

namespace {

constexpr char kClass[] = "TSCJYTaxPayManager.";

std::string OperationName(std::string_view operation) {
    return kClass + std::string(operation);
}
std::string OperationTag(std::string_view operation) {
    return "[" + OperationName(operation) + "]";
}

bool Holds(const std::vector<int32_t>& list, int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The columns of an open query, looked up by name once and read on every row.
class TRowReader {
public:
    TRowReader(IDBQuery* query, std::initializer_list<const char16_t*> names) {
        query->GetFields(&fields_);
        for (const char16_t* name : names) {
            com::ComPtr<IDBField> field;
            if (fields_) fields_->FieldByName(name, &field);
            columns_.push_back(field);
        }
    }
    WideString Text(size_t column) const {
        WideString text;
        if (columns_[column]) columns_[column]->AsString(text);
        return text;
    }
    int32_t Integer(size_t column) const { return columns_[column] ? columns_[column]->AsInteger() : 0; }
    rtl::Currency Amount(size_t column) const {
        return columns_[column] ? columns_[column]->AsCurrency() : rtl::Currency();
    }

private:
    com::ComPtr<IDBFields> fields_;
    std::vector<com::ComPtr<IDBField>> columns_;
};

// The agreement columns in the order of the item's fields (the table's order after KJYWRID).
constexpr std::initializer_list<const char16_t*> kSFXYColumns = {
    u"NSRID",  u"SFXYDJUUID", u"DJXH",     u"SKSSSWJGDM", u"SFXYH",  u"YHHBDM",
    u"YHHBMC", u"YHYYWDDM",   u"XZQHSZDM", u"QSYHHH",     u"KHYHHH", u"JKZH",
    u"JKZHMC", u"SFXYZTDM",   u"SFXYYZXX", u"SFXYYZTGRQ", u"PKBZ",   u"SJTBSJ"};

void FillAgreement(ISCJYSFXYItem* a, const TRowReader& row) {
    a->SetNSRID(row.Text(0));
    a->SetSFXYDJUUID(row.Text(1));
    a->SetDJXH(row.Text(2));
    a->SetSKSSSWJGDM(row.Text(3));
    a->SetSFXYH(row.Text(4));
    a->SetYHHBDM(row.Text(5));
    a->SetYHHBMC(row.Text(6));
    a->SetYHYYWDDM(row.Text(7));
    a->SetXZQHSZDM(row.Text(8));
    a->SetQSYHHH(row.Text(9));
    a->SetKHYHHH(row.Text(10));
    a->SetJKZH(row.Text(11));
    a->SetJKZHMC(row.Text(12));
    a->SetSFXYZTDM(row.Text(13));
    a->SetSFXYYZXX(row.Text(14));
    a->SetSFXYYZTGRQ(row.Text(15));
    a->SetPKBZ(row.Text(16));
    a->SetSJTBSJ(row.Text(17));
}

constexpr std::initializer_list<const char16_t*> kJKZBColumns = {
    u"NSRID", u"SKSSQQ", u"SKSSQZ", u"BBLB",  u"SBLX",       u"SBXH", u"JKLX",
    u"JKZT",  u"JKSJ",   u"JKFKXX", u"YBLSH", u"SFXYDJUUID", u"DYCS", u"YHDDZSPHM"};

void FillPayItem(ISCJYTaxPayItem* item, const TRowReader& row) {
    item->SetNSRID(row.Text(0));
    item->SetSKSSQQ(row.Text(1));
    item->SetSKSSQZ(row.Text(2));
    item->SetBBLB(row.Integer(3));
    item->SetSBLX(row.Integer(4));
    item->SetSBXH(row.Text(5));
    item->SetJKLX(row.Integer(6));
    item->SetJKZT(row.Integer(7));
    item->SetJKSJ(row.Text(8));
    item->SetJKFKXX(row.Text(9));
    item->SetYBLSH(row.Text(10));
    item->SetSFXYDJUUID(row.Text(11));
    item->SetDYCS(row.Integer(12));
    item->SetYHDDZSPHM(row.Text(13));
    scjy::RememberStoredPayState(item);
}

// The WHERE conditions that the payment condition adds after the agent's.
std::string ConditionFilter(ISCJYTaxPayCondition* condition) {
    std::string filter;
    WideString skssqq = condition->GetSKSSQQ();
    WideString skssqz = condition->GetSKSSQZ();
    if (!skssqq.empty() && !skssqz.empty()) {
        std::string part;
        FormatSQL(" and SKSSQQ >= %q and SKSSQZ <= %q", {skssqq, skssqz}, part);
        filter += part;
    }
    if (int32_t bblb = condition->GetBBLB(); bblb != 0) filter += rtl::Format(" and BBLB = %d", {bblb});
    std::vector<int32_t> channels = condition->GetJKLXList();
    if (!channels.empty()) {
        filter += " and JKLX in (";
        for (size_t i = 0; i < channels.size(); ++i)
            filter += (i ? "," : "") + std::to_string(channels[i]);
        filter += ")";
    }
    if (!condition->GetIncludeSettled()) filter += " and JKZT in (0,2,5,6)";
    return filter;
}

// Runs one nested loader: a failure of one never stops the load. `tag` is what an exception
// is logged under; with a sink the exception is also stored (code 1000001).
template <class Work> void RunLoader(std::string_view tag, Work&& work, const OperationErrorSink& sink = {}) {
    try {
        work();
    } catch (const std::exception& e) {
        std::string text = std::string(tag) + rtl::ExceptionMessage(e);
        LogError(text);
        if (sink) sink(kUnexpectedErrorCode, text);
    } catch (...) {
        std::string text = std::string(tag) + "unknown exception";
        LogError(text);
        if (sink) sink(kUnexpectedErrorCode, text);
    }
}

} // namespace

// ---- Unit start-up and registration ----

namespace scjy {

void InitializeTaxPayMgrUnit() {
    // Trivially destructible: the flag outlives every static destructor of the plug-in.
    static constinit bool added = false;
    if (added) return;
    added = true;
    AddServiceInitProc(&RegisterSCJYTaxPayManager);
    AddServiceFinalProc(&UnregisterSCJYTaxPayManager);
}

void FinalizeTaxPayMgrUnit() {}

} // namespace scjy

void RegisterSCJYTaxPayManager() {
    RegisterServiceClass(ISCJYTaxPayManager::IID, &TSCJYTaxPayManager::QorClass_);
}

void UnregisterSCJYTaxPayManager() {
    UnregisterServiceClass(ISCJYTaxPayManager::IID);
}

QOR_DEFINE_BUSINESS_CLASS(TSCJYTaxPayCondition)
QOR_DEFINE_BUSINESS_CLASS(TSCJYTaxPayManager)

TSCJYTaxPayManager::TSCJYTaxPayManager() {
    NewErrorInfo(FErrorInfo);
}

// ---- Shared helpers ----

int32_t TSCJYTaxPayManager::AgentId() {
    com::ComPtr<IKjywrInfo> info;
    GetKjywrInfo(info);
    return info->GetKJYWRID();
}

OperationErrorSink TSCJYTaxPayManager::ErrorSink() {
    return [this](int32_t code, const std::string& text) { SetError(code, text); };
}

void TSCJYTaxPayManager::SetError(int32_t code, const WideString& text) {
    if (FErrorInfo) FErrorInfo->SetError(code, text);
}
void TSCJYTaxPayManager::SetError(int32_t code, std::string_view utf8Text) {
    SetError(code, W(utf8Text));
}
void TSCJYTaxPayManager::SetErrorText(std::string_view utf8Text) {
    if (FErrorInfo) FErrorInfo->SetMessage(W(utf8Text));
}
void TSCJYTaxPayManager::ClearError() {
    if (FErrorInfo) FErrorInfo->Clear();
}
int32_t TSCJYTaxPayManager::ErrorCode() {
    return FErrorInfo ? FErrorInfo->GetCode() : 0;
}
WideString TSCJYTaxPayManager::ErrorText() {
    WideString text;
    if (FErrorInfo) FErrorInfo->GetMessage(text);
    return text;
}

bool TSCJYTaxPayManager::OpenQuery(const std::string& sql, com::ComPtr<IDBQuery>& query, std::string& error) {
    error.clear();
    com::ComPtr<IDBMechanism> db;
    GetDBMechanism(db);
    db->CreateQuery(0, &query);
    if (query->OpenSQL(W(sql))) return true;
    WideString text;
    query->GetLastError(text);
    error = rtl::U8(text);
    return false;
}

bool TSCJYTaxPayManager::ExecuteCommand(const std::string& sql, std::string& error) {
    error.clear();
    com::ComPtr<IDBMechanism> db;
    GetDBMechanism(db);
    com::ComPtr<IDBCommand> command;
    db->CreateCommand(nullptr, &command);
    if (command->ExecuteSQL(W(sql))) return true;
    WideString text;
    command->GetLastError(text);
    error = rtl::U8(text);
    return false;
}

com::ComPtr<ITaxNsrItem> TSCJYTaxPayManager::FindInvestor(const WideString& nsrid) {
    com::ComPtr<ITaxNsrManager> manager;
    GetTaxNsrManager(manager);
    com::ComPtr<ITaxNsrItems> investors;
    manager->GetNsrItems(&investors);
    com::ComPtr<ITaxNsrItem> investor;
    if (!investors) return investor;
    int32_t index = investors->IndexOfNSRID(nsrid);
    if (index >= 0) investors->GetItem(index, &investor);
    return investor;
}

// ---- Simple operations ----

void STDCALL TSCJYTaxPayManager::GetErrorInfo(IErrorInfo** info) {
    com::SetOut(info, FErrorInfo);
}

void STDCALL TSCJYTaxPayManager::CreateCondition(ISCJYTaxPayCondition** condition) {
    com::SetOut(condition, com::ComPtr<ISCJYTaxPayCondition>(new TSCJYTaxPayCondition()));
}

void STDCALL TSCJYTaxPayManager::CreateTaxPayItem(ISCJYTaxPayItem** item) {
    com::SetOut(item, com::ComPtr<ISCJYTaxPayItem>(new TSCJYTaxPayItem()));
}

void STDCALL TSCJYTaxPayManager::CreateTaxPayItems(ISCJYTaxPayItems** items) {
    com::SetOut(items, com::ComPtr<ISCJYTaxPayItems>(new TSCJYTaxPayItems()));
}

void STDCALL TSCJYTaxPayManager::CreateJKJLCXItems(ISCJYJKJLCXItems** items) {
    com::SetOut(items, com::ComPtr<ISCJYJKJLCXItems>(new TSCJYJKJLCXItems()));
}

WideString STDCALL TSCJYTaxPayManager::GetJKZTMC(int32_t jkzt) {
    static constexpr const char16_t* kTexts[] = {u"待缴款",     u"缴款成功",   u"缴款失败",    u"无需缴款",
                                                 u"缴款已冻结", u"缴款待反馈", u"缴款状态不明"};
    if (jkzt < 0 || jkzt >= static_cast<int32_t>(std::size(kTexts))) return {};
    return kTexts[jkzt];
}

// ---- The load ----

int32_t STDCALL TSCJYTaxPayManager::LoadTaxPayItems(com::ComPtr<ISCJYTaxPayItems>& items,
                                                    ISCJYTaxPayCondition* condition, IProgressView* view) {
    return GuardedOperation(
        OperationName("LoadTaxPayItems"), -1, [&] { return DoLoadTaxPayItems(items, condition); },
        ErrorSink());
}

int32_t TSCJYTaxPayManager::DoLoadTaxPayItems(com::ComPtr<ISCJYTaxPayItems>& items,
                                              ISCJYTaxPayCondition* condition) {
    if (!items) items = new TSCJYTaxPayItems();
    items->Clear();
    // Without a condition nothing narrows the load: every row of the agent, every status.
    com::ComPtr<ISCJYTaxPayCondition> cond(condition);
    if (!cond) {
        cond = new TSCJYTaxPayCondition();
        cond->SetIncludeSettled(true);
    }
    std::vector<int32_t> channels = cond->GetJKLXList();

    std::string sql;
    FormatSQL("select * from QOR_SCJY_JKZB where KJYWRID = %d", {AgentId()}, sql);
    sql += ConditionFilter(cond.Get()) + " order by rowid desc";

    com::ComPtr<IDBQuery> query;
    std::string error;
    if (!OpenQuery(sql, query, error)) {
        SetErrorText(error);
        LogError(OperationTag("LoadTaxPayItems") + error);
        return -1;
    }
    TRowReader row(query.Get(), kJKZBColumns);
    for (query->First(); !query->Eof(); query->Next()) {
        com::ComPtr<ISCJYTaxPayItem> item;
        items->AddNew(&item);
        FillPayItem(item.Get(), row);
        if (Holds(channels, SCJYJKLX::Agreement)) {
            LoadSFXYItemsOf(item.Get());
            LoadLastUsedSFXYOf(item.Get());
        }
        if (Holds(channels, SCJYJKLX::BankVoucher) && !item->GetYHDDZSPHM().empty())
            LoadYHDJKXXOf(item.Get());
        if (Holds(channels, SCJYJKLX::CardNetwork) && item->GetJKZT() == SCJYJKZT::NotPaid &&
            item->GetJKLX() != SCJYJKLX::None)
            LoadQSXXOf(item.Get());
        AttachInvestorRecord(item.Get());
    }
    return 0;
}

void TSCJYTaxPayManager::LoadSFXYItemsOf(ISCJYTaxPayItem* item) {
    const std::string tag = OperationTag("_LoadSFXYItems");
    RunLoader(
        tag,
        [&] {
            std::string sql;
            FormatSQL("select * from QOR_SCJY_SFXY where KJYWRID = %d and NSRID = %q",
                      {AgentId(), item->GetNSRID()}, sql);
            com::ComPtr<ISCJYSFXYItems> agreements;
            item->GetSCJYSFXYItems(&agreements);
            if (!agreements) {
                agreements = new TSCJYSFXYItems();
                item->SetSCJYSFXYItems(agreements.Get());
            }
            com::ComPtr<IDBQuery> query;
            std::string error;
            if (!OpenQuery(sql, query, error)) {
                SetErrorText(error);
                LogError(tag + error);
                return;
            }
            TRowReader row(query.Get(), kSFXYColumns);
            for (query->First(); !query->Eof(); query->Next()) {
                com::ComPtr<ISCJYSFXYItem> agreement;
                agreements->AddNew(&agreement);
                FillAgreement(agreement.Get(), row);
            }
        },
        ErrorSink());
}

void TSCJYTaxPayManager::LoadLastUsedSFXYOf(ISCJYTaxPayItem* item) {
    RunLoader("[_LoadLastUsedSFXY]", [&] {
        std::string sql;
        WideString nsrid = item->GetNSRID();
        int32_t agent = AgentId();
        // Among several rows of the latest period the newest one counts.
        FormatSQL(
            "select SFXYDJUUID from QOR_SCJY_JKZB where KJYWRID = %d and NSRID = %q and SKSSQZ = "
            "(select max(SKSSQZ) from QOR_SCJY_JKZB where KJYWRID = %d and NSRID = %q) order by rowid desc",
            {agent, nsrid, agent, nsrid}, sql);
        com::ComPtr<IDBQuery> query;
        std::string error;
        if (!OpenQuery(sql, query, error)) {
            SetErrorText(error);
            LogError(OperationTag("_LoadLastUsedSFXY") + error);
            return;
        }
        com::ComPtr<ISCJYSFXYItems> agreements;
        item->GetSCJYSFXYItems(&agreements);
        if (query->RecordCount() <= 0 || !agreements || agreements->Count() <= 0) return;
        query->First();
        com::ComPtr<IDBFields> fields;
        query->GetFields(&fields);
        com::ComPtr<IDBField> field;
        fields->GetField(0, &field);
        WideString used;
        field->AsString(used);
        com::ComPtr<ISCJYSFXYItem> found;
        agreements->FindBySFXYDJUUID(used, &found);
        if (found) item->SetSFXYDJUUID(found->GetSFXYDJUUID());
    });
}

void TSCJYTaxPayManager::LoadYHDJKXXOf(ISCJYTaxPayItem* item) {
    RunLoader("[_LoadYHDJKXX]", [&] {
        std::string sql;
        FormatSQL("select YBTSE, ZNJ from QOR_SCJY_YHDJKPZXX where KJYWRID = %d and YHDDZSPHM = %q",
                  {AgentId(), item->GetYHDDZSPHM()}, sql);
        com::ComPtr<IDBQuery> query;
        std::string error;
        if (!OpenQuery(sql, query, error)) {
            SetErrorText(error);
            LogError(OperationTag("_LoadYHDJKXX") + error);
            return;
        }
        query->First();
        if (query->Eof()) return;
        TRowReader row(query.Get(), {u"YBTSE", u"ZNJ"});
        com::ComPtr<ISCJYQSXXItem> arrears;
        item->GetSCJYQSXXItem(&arrears);
        arrears->SetYBTYE(row.Amount(0));
        arrears->SetZNJ(row.Amount(1));
    });
}

void TSCJYTaxPayManager::LoadQSXXOf(ISCJYTaxPayItem* item) {
    const std::string tag = OperationTag("_LoadQSXX");
    RunLoader(tag, [&] {
        std::string sql;
        FormatSQL("select * from QOR_SCJY_QSXX where KJYWRID = %d and SBXH = %q",
                  {AgentId(), item->GetSBXH()}, sql);
        com::ComPtr<IDBQuery> query;
        std::string error;
        if (!OpenQuery(sql, query, error)) {
            SetErrorText(error);
            LogError(tag + error);
            return;
        }
        query->First();
        if (query->Eof()) return;
        TRowReader row(query.Get(), {u"SBXH", u"YBTSKXH", u"YBTYE", u"ZNJ", u"SKSSSWJGDM", u"VERSION"});
        com::ComPtr<ISCJYQSXXItem> arrears;
        item->GetSCJYQSXXItem(&arrears);
        arrears->SetSBXH(row.Text(0));
        arrears->SetYBTSKXH(row.Text(1));
        arrears->SetYBTYE(row.Amount(2));
        arrears->SetZNJ(row.Amount(3));
        arrears->SetSKSSSWJGDM(row.Text(4));
        arrears->SetVERSION(row.Text(5));
        arrears->SetFetchState(0);
    });
}

void TSCJYTaxPayManager::AttachInvestorRecord(ISCJYTaxPayItem* item) {
    com::ComPtr<ISCJYHDXXManager> manager;
    GetHDXXManager(manager);
    // The getter has logged a missing manager; the item then shows the taxpayer manager's name.
    if (!manager) return;
    com::ComPtr<ISCJYHDXXItems> records;
    if (manager->LoadHDXXItems(item->GetSKSSQQ(), item->GetSKSSQZ(), AgentId(), 0, &records) != 0 || !records)
        return;
    com::ComPtr<ISCJYHDXXItem> record;
    records->FindByNSRID(item->GetNSRID(), &record);
    if (!record) return;
    com::ComPtr<IHDXXTZZItem> investor;
    record->GetTZZItem(&investor);
    item->SetTZZItem(investor.Get());
}

// ---- Save and delete ----

namespace {

// Runs one change of the payment table: a failure is the database code for the user, and the
// statement with the database's own words in the log.
int32_t RunTableChange(TSCJYTaxPayManager& manager, std::string_view operation, const std::string& sql,
                       std::string_view failText) {
    std::string error;
    if (manager.ExecuteCommand(sql, error)) return 0;
    manager.SetError(scjy::kDatabaseCode, scjy::kDatabaseFailText);
    LogError(OperationTag(operation) + std::string(failText) + sql);
    LogDetail(sql, error);
    return -1;
}

} // namespace

int32_t STDCALL TSCJYTaxPayManager::SaveTaxPayItem(ISCJYTaxPayItem* item, IProgressView* view) {
    // Guarded like every other slot: an exception of the host service must not reach the view.
    return GuardedOperation(
        OperationName("SaveTaxPayItem"), -1,
        [&] {
            com::ComPtr<ISCJYTaxPayItem> it(item);
            std::string sql;
            FormatSQL(
                "replace into QOR_SCJY_JKZB (KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH, JKLX, JKZT, "
                "JKSJ, JKFKXX, YBLSH, SFXYDJUUID, DYCS, YHDDZSPHM) values (%d, %q, %q, %q, %d, %d, %q, %d, "
                "%d, %q, %q, %q, %q, %d, %q)",
                {AgentId(), it->GetNSRID(), it->GetSKSSQQ(), it->GetSKSSQZ(), it->GetBBLB(), it->GetSBLX(),
                 it->GetSBXH(), it->GetJKLX(), it->GetJKZT(), it->GetJKSJ(), it->GetJKFKXX(), it->GetYBLSH(),
                 it->GetSFXYDJUUID(), it->GetDYCS(), it->GetYHDDZSPHM()},
                sql);
            const int32_t result = RunTableChange(*this, "SaveTaxPayItem", sql, "保存缴款信息失败。");
            if (result == 0) scjy::RememberStoredPayState(it.Get());
            return result;
        },
        ErrorSink());
}

int32_t STDCALL TSCJYTaxPayManager::DeleteTaxPayItem(ISCJYTaxPayItem* item) {
    return GuardedOperation(
        OperationName("DeleteTaxPayItem"), -1,
        [&] {
            com::ComPtr<ISCJYTaxPayItem> it(item);
            std::string sql;
            FormatSQL(
                "delete from QOR_SCJY_JKZB where KJYWRID = %d and NSRID = %q and SKSSQQ = %q and SKSSQZ = %q "
                "and BBLB = %d and SBLX = %d",
                {AgentId(), it->GetNSRID(), it->GetSKSSQQ(), it->GetSKSSQZ(), it->GetBBLB(), it->GetSBLX()},
                sql);
            return RunTableChange(*this, "DeleteTaxPayItem", sql, "删除缴款信息失败。");
        },
        ErrorSink());
}

// ---- The check before a payment ----

int32_t STDCALL TSCJYTaxPayManager::CheckCanPayTax(ISCJYTaxPayItem* item) {
    // An exception is only logged: the error information stays cleared.
    return GuardedOperation(OperationName("CheckCanPayTax"), -1, [&] {
        ClearError();
        if (!item) return -1;
        auto refuse = [&](const WideString& text) {
            SetError(scjy::kBusinessCode, text);
            return -1;
        };
        const int32_t jkzt = item->GetJKZT();
        switch (jkzt) {
        case SCJYJKZT::Paid:
            return refuse(item->GetXM() + u" 已经缴款成功！");
        case SCJYJKZT::AwaitingFeedback:
        case SCJYJKZT::Undetermined:
            return refuse(item->GetXM() + u" 缴款状态为：" + GetJKZTMC(jkzt) + u",请先获取缴款反馈。");
        default:
            break;
        }
        if (item->GetJKLX() != SCJYJKLX::Agreement) return 0;
        com::ComPtr<ISCJYSFXYItems> agreements;
        item->GetSCJYSFXYItems(&agreements);
        com::ComPtr<ISCJYSFXYItem> chosen;
        if (agreements) agreements->FindBySFXYDJUUID(item->GetSFXYDJUUID(), &chosen);
        if (chosen) return 0;
        bool none = !agreements || agreements->Count() == 0;
        return refuse(u"\n\r" + item->GetXM() +
                      (none ? u" 没有三方协议信息！" : u" 请先在三方协议账户所在列选择需要缴款的三方协议！"));
    });
}
