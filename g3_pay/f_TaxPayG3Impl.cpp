// The withholding payment manager's registration, error information and helpers, the simple
// operations, the payment-mode setting, and the readers and writers of the local tables JKZB
// (batches), JKMX (levy items) and SFXY (agreements).
#include "f_TaxPayG3Impl.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

#include "f_GlobalAccessIntf.h"
#include "f_KjywrInfoIntf.h"
#include "f_TaxPayG3Impl_Items.h"
#include "f_UserSettingsIntf.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/Format.h"
#include "rtl/StrUtils.h"

using rtl::U8;
using rtl::W;

namespace {

// "yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss", as the writers below store dates.
bool ReadStoredDate(const WideString& t, rtl::TDateTime& value) {
    // The length picks the form, 10 for a date and 19 for a date with time, and it is tested first
    // so that the fixed positions read below lie inside the text.
    if (t.size() != 10 && t.size() != 19) return false;
    // Reads a fixed run of decimal digits; a sign, a blank or any other character makes it fail.
    // The longest run asked for is four digits, so the sum cannot overflow an int.
    auto digits = [&](size_t from, size_t count, int& out) {
        out = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (t[i] < u'0' || t[i] > u'9') return false;
            out = out * 10 + (t[i] - u'0');
        }
        return true;
    };
    // The time parts start at 0 because the short form never sets them: "2021-03-07" is read as
    // midnight of that day.
    int y, m, d, hh = 0, nn = 0, ss = 0;
    if (!digits(0, 4, y) || t[4] != u'-' || !digits(5, 2, m) || t[7] != u'-' || !digits(8, 2, d))
        return false;
    if (t.size() == 19 && (t[10] != u' ' || !digits(11, 2, hh) || t[13] != u':' || !digits(14, 2, nn) ||
                           t[16] != u':' || !digits(17, 2, ss)))
        return false;
    rtl::TDateTime date = 0, time = 0;
    // The shape alone is not enough: "2021-02-30" passes every test above and is refused here,
    // since no such day exists.
    if (!rtl::TryEncodeDate(y, m, d, date) || !rtl::TryEncodeTime(hh, nn, ss, 0, time)) return false;
    // The only place that writes the caller's value, so it is unchanged whenever the answer is
    // false.
    value = rtl::ComposeDateTime(date, time);
    return true;
}

// The columns of an open query, looked up by name once and read on every row.
class TRowReader {
public:
    // The order of the names fixes the column numbers used by the readers below. A name that
    // yields no field still gets a null entry, so the numbers after it do not shift. The fields
    // follow the query's cursor, which is why one reader made before the loop serves every row.
    TRowReader(IDBQuery* query, std::initializer_list<const char16_t*> names) {
        query->GetFields(&fields_);
        for (const char16_t* name : names) {
            com::ComPtr<IDBField> field;
            if (fields_) fields_->FieldByName(name, &field);
            columns_.push_back(field);
        }
    }
    // A column without a field reads as empty text, and in the two methods below as 0. The column
    // number itself is not checked and must be below the count of names given to the constructor.
    WideString Text(size_t column) const {
        WideString text;
        if (columns_[column]) columns_[column]->AsString(text);
        return text;
    }
    int32_t Integer(size_t column) const { return columns_[column] ? columns_[column]->AsInteger() : 0; }
    rtl::Currency Amount(size_t column) const {
        return columns_[column] ? columns_[column]->AsCurrency() : rtl::Currency();
    }
    // Dates are stored as text and read tolerantly; the form this service writes is read
    // directly, every other one through the tolerant reading.
    rtl::TDateTime Date(size_t column) const {
        // Text that ReadStoredDate refuses, empty text included, goes on to StrToDateTimeEx, so
        // that function decides what a missing date becomes.
        const WideString text = Text(column);
        rtl::TDateTime value = 0;
        if (ReadStoredDate(text, value)) return value;
        return StrToDateTimeEx(U8(text));
    }

private:
    com::ComPtr<IDBFields> fields_;
    std::vector<com::ComPtr<IDBField>> columns_;
};

// Drops the time of day: a value of 14:30 on 2021-03-07 is stored as "2021-03-07" and comes back
// as midnight. The ten characters are the short form that ReadStoredDate accepts.
std::string DateText(rtl::TDateTime value) {
    return rtl::FormatDateTime("yyyy-mm-dd", value);
}
// Fixed width with the largest unit first, so comparing two such texts gives the same order as
// comparing the times. The GXSJ condition of the agreement query depends on this.
std::string DateTimeText(rtl::TDateTime value) {
    return rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", value);
}

// A name's position here is the number used in FillBatch, and LoadYHDObjects also reads WYSBH as
// column 1. Add new names at the end, or renumber both places.
constexpr std::initializer_list<const char16_t*> kJKZBColumns = {
    u"YZPZXH", u"WYSBH", u"DZSPHM", u"KKFHDM", u"KKFHMC", u"SDYF", u"BBLB",
    u"JKXX",   u"SFXYH", u"YBLSH",  u"SBXH",   u"JKQX",   u"JKRQ", u"SJSE"};

// The columns both batch loaders read; SJSE only when withAmount.
void FillBatch(ITaxPayG3PCItem* batch, const TRowReader& row, bool withAmount) {
    // Sets only what the row holds. The payment status and the tax due are not among the columns;
    // LoadObjects derives the status from KKFHDM, and AttachLevyItems sums the tax due.
    batch->SetYZPZXH(row.Text(0));
    batch->SetWYSBH(row.Text(1));
    batch->SetDZSPHM(row.Text(2));
    batch->SetKKFHDM(row.Text(3));
    batch->SetKKFHMC(row.Text(4));
    batch->SetSDYF(row.Text(5));
    batch->SetBBLB(row.Text(6));
    batch->SetJKXX(row.Text(7));
    batch->SetSFXYH(row.Text(8));
    batch->SetYBLSH(row.Text(9));
    batch->SetSBXH(row.Text(10));
    batch->SetJKQX(row.Date(11));
    batch->SetJKRQ(row.Date(12));
    // Without the amount the batch keeps the SJSE it had before the call.
    if (withAmount) batch->SetSJSE(row.Amount(13));
}

// The positions are the column numbers in FillLevyItem; the two must change together.
constexpr std::initializer_list<const char16_t*> kJKMXColumns = {
    u"YZPZXH", u"WYSBH", u"SKGKDM", u"ZSSWJGDM", u"ZSPMDM", u"ZSPMMC",  u"VERSION", u"YZPZMXXH",
    u"YBTSE",  u"SL",    u"SJSE",   u"ZNJ",      u"ZNTS",   u"SKSSQ_Q", u"SKSSQ_Z", u"JKQX"};

// YZPZMXXH is a whole number, while ZNTS is read as an amount like the money columns, matching the
// two-decimal form in which WriteLevies stores it.
void FillLevyItem(ITaxPayG3ZSPMItem* item, const TRowReader& row) {
    item->SetYZPZXH(row.Text(0));
    item->SetWYSBH(row.Text(1));
    item->SetSKGKDM(row.Text(2));
    item->SetZSSWJGDM(row.Text(3));
    item->SetZSPMDM(row.Text(4));
    item->SetZSPMMC(row.Text(5));
    item->SetVERSION(row.Text(6));
    item->SetYZPZMXXH(row.Integer(7));
    item->SetYBTSE(row.Amount(8));
    item->SetSL(row.Amount(9));
    item->SetSJSE(row.Amount(10));
    item->SetZNJ(row.Amount(11));
    item->SetZNTS(row.Amount(12));
    item->SetSKSSQ_Q(row.Date(13));
    item->SetSKSSQ_Z(row.Date(14));
    item->SetJKQX(row.Date(15));
}

// The positions are the column numbers in FillAgreement; the two must change together.
constexpr std::initializer_list<const char16_t*> kSFXYColumns = {
    u"SFXYDJUUID", u"DJXH",     u"SKSSSWJGDM", u"SFXYH",  u"YHHBDM", u"YHHBMC",
    u"YHYYWDDM",   u"XZQHSZDM", u"QSYHHH",     u"KHYHHH", u"JKZH",   u"JKZHMC",
    u"SFXYZTDM",   u"SFXYYZXX", u"SFXYYZTGRQ", u"PKBZ",   u"SJTBSJ", u"GXSJ"};

// GXSJ alone is turned into a date. SFXYYZTGRQ and SJTBSJ stay the text that was stored, so
// UpdateSFXY writes them back unchanged.
void FillAgreement(ITaxPayG3XYItem* a, const TRowReader& row) {
    a->SetSFXYDJUUID(row.Text(0));
    a->SetDJXH(row.Text(1));
    a->SetSKSSSWJGDM(row.Text(2));
    a->SetSFXYH(row.Text(3));
    a->SetYHHBDM(row.Text(4));
    a->SetYHHBMC(row.Text(5));
    a->SetYHYYWDDM(row.Text(6));
    a->SetXZQHSZDM(row.Text(7));
    a->SetQSYHHH(row.Text(8));
    a->SetKHYHHH(row.Text(9));
    a->SetJKZH(row.Text(10));
    a->SetJKZHMC(row.Text(11));
    a->SetSFXYZTDM(row.Text(12));
    a->SetSFXYYZXX(row.Text(13));
    a->SetSFXYYZTGRQ(row.Text(14));
    a->SetPKBZ(row.Text(15));
    a->SetSJTBSJ(row.Text(16));
    a->SetGXSJ(row.Date(17));
}

// Asked for on each call rather than kept, so the payment mode is read and written under the
// number of the agent that is current at that moment.
WideString AgentNSRSBH() {
    com::ComPtr<IKjywrInfo> info;
    GetKjywrInfo(info);
    return info->GetNSRSBH();
}

} // namespace

// ---- Shared rules ----

namespace g3 {

// The status number is the index into the table, so the order of the texts is part of the meaning:
// 1 gives "缴款成功" and 6 gives "状态不明".
WideString JKZTText(int32_t jkzt) {
    static constexpr const char16_t* kTexts[] = {u"未缴款",     u"缴款成功",     u"缴款失败", u"无需缴款",
                                                 u"缴款已冻结", u"已缴款未反馈", u"状态不明"};
    // Numbers outside 0 to 6 give an empty text instead of reading past the table.
    if (jkzt < 0 || jkzt >= static_cast<int32_t>(std::size(kTexts))) return {};
    return kTexts[jkzt];
}

// Every code other than the three known ones, an empty one included, counts as failed. A status
// derived here is therefore never "not paid".
int32_t JKZTOfStoredCode(const WideString& kkfhdm) {
    if (kkfhdm == kSentAwaiting) return G3JKZT::AwaitingFeedback;
    if (kkfhdm == kDebited) return G3JKZT::Paid;
    if (kkfhdm == kUndetermined) return G3JKZT::Undetermined;
    return G3JKZT::Failed;
}

// No value means either that the batch is null or of another class, or that no code has been
// remembered for it. That differs from an empty text, which is a remembered code that was empty.
std::optional<WideString> StoredKKFHDM(ITaxPayG3PCItem* batch) {
    auto* own = dynamic_cast<TTaxPayG3PCItem*>(batch);
    return own ? own->StoredKKFHDM : std::nullopt;
}

// Called after a row has been read and after it has been written, so the remembered code is the
// one in the table even when the batch's own KKFHDM is changed later. A null batch or one of
// another class is passed over.
void RememberStoredKKFHDM(ITaxPayG3PCItem* batch) {
    if (auto* own = dynamic_cast<TTaxPayG3PCItem*>(batch)) own->StoredKKFHDM = batch->GetKKFHDM();
}

// Sets the remembered code without touching the batch's KKFHDM; passing no value forgets it.
void SetStoredKKFHDM(ITaxPayG3PCItem* batch, const std::optional<WideString>& stored) {
    if (auto* own = dynamic_cast<TTaxPayG3PCItem*>(batch)) own->StoredKKFHDM = stored;
}

// The results for which SendArrearsRequest fetches the error details. Any other non-zero result is
// not a send failure by this rule and is left for the caller to judge.
bool IsFileSendFailure(int32_t result) {
    return result == -1 || result == 8001 || result == 9001 || result == 9002 || result == 9999;
}

// Returns the raw send result. The request is handed out whether or not the sending worked, and
// error is filled only for the codes of IsFileSendFailure, otherwise it keeps what the caller had
// in it.
int32_t SendArrearsRequest(const WideString& wysbhList, com::ComPtr<INetRequest>& request,
                           com::ComPtr<IErrorInfo>& error) {
    com::ComPtr<INetManager> net;
    GetFileNetManager(net);
    net->NewRequest(u"6043", &request);
    com::ComPtr<INetParams> params;
    request->GetParams(&params);
    // The list has to be in the parameters before Send is called.
    params->SetWYSBHList(wysbhList);
    const int32_t sent = net->Send(request.Get());
    // The details are asked of the same manager object that did the sending, before it goes out of
    // scope.
    if (IsFileSendFailure(sent)) net->GetLastError(&error);
    return sent;
}

void InitializeTaxPayG3Unit() {
    // Trivially destructible: the flag outlives every static destructor of the plug-in.
    static constinit bool added = false;
    // A repeated call adds nothing, so the two procedures are not queued twice. The service class
    // itself is registered only when the added procedure runs.
    if (added) return;
    added = true;
    AddServiceInitProc(&RegisterTaxPayG3Manager);
    AddServiceFinalProc(&UnregisterTaxPayG3Manager);
}

// Nothing to undo here: the class is withdrawn by the final procedure added above. The flag also
// stays set, so a later initialization adds nothing.
void FinalizeTaxPayG3Unit() {}

} // namespace g3

void RegisterTaxPayG3Manager() {
    // Registration and removal must use the same interface id, otherwise the class would stay
    // registered.
    RegisterServiceClass(ITaxPayG3Manager::IID, &TTaxPayG3Manager::QorClass_);
}

void UnregisterTaxPayG3Manager() {
    UnregisterServiceClass(ITaxPayG3Manager::IID);
}

QOR_DEFINE_BUSINESS_CLASS(TTaxPayG3Manager)

TTaxPayG3Manager::TTaxPayG3Manager() = default;

// ---- Simple operations ----

void STDCALL TTaxPayG3Manager::GetErrorInfo(IErrorInfo** info) {
    // Hands out the object the manager holds at this moment, unlike the Create methods below,
    // which make a new one on each call.
    com::SetOut(info, FErrorInfo);
}
void STDCALL TTaxPayG3Manager::CreatePCQueryCondition(ITaxPayG3PCQueryCondition** cond) {
    com::SetOut(cond, com::ComPtr<ITaxPayG3PCQueryCondition>(new TTaxPayG3PCQueryCondition()));
}
void STDCALL TTaxPayG3Manager::CreateXYItems(ITaxPayG3XYItems** items) {
    com::SetOut(items, com::ComPtr<ITaxPayG3XYItems>(new TTaxPayG3XYItems()));
}
void STDCALL TTaxPayG3Manager::CreatePCItems(ITaxPayG3PCItems** items) {
    com::SetOut(items, com::ComPtr<ITaxPayG3PCItems>(new TTaxPayG3PCItems()));
}
void STDCALL TTaxPayG3Manager::CreateYHDJKPZItems(ITaxPayYHDJKPZItems** items) {
    com::SetOut(items, com::ComPtr<ITaxPayYHDJKPZItems>(new TTaxPayYHDJKPZItems()));
}

// ---- Payment mode ----

void STDCALL TTaxPayG3Manager::GetPayTaxModel(WideString& model) {
    // Guarded although the contract has no trace: a slot never lets an exception out.
    model = u"SFXY";
    try {
        com::ComPtr<IUserSettings> settings;
        GetUserSettings(settings);
        // The setting is kept per agent, under the agent's tax number. "SFXY" is also the answer
        // when nothing has been stored. The text read is not checked here; SetPayTaxModel limits
        // what gets written.
        settings->ReadString(AgentNSRSBH(), u"PayTaxModel", u"SFXY", model);
    } catch (const std::exception& e) {
        LogError("[TTaxPayG3Manager.GetPayTaxModel]" + rtl::ExceptionMessage(e));
        // Set again because the call that raised may already have changed model.
        model = u"SFXY";
    } catch (...) {
        LogError("[TTaxPayG3Manager.GetPayTaxModel]unknown exception");
        model = u"SFXY";
    }
}

void STDCALL TTaxPayG3Manager::SetPayTaxModel(const WideString& model) {
    try {
        // Only the exact texts "SFXY" and "YHD" are kept. Anything else, such as "yhd" or an empty
        // text, is stored as "SFXY".
        const WideString value = model == u"SFXY" || model == u"YHD" ? model : WideString(u"SFXY");
        com::ComPtr<IUserSettings> settings;
        GetUserSettings(settings);
        settings->WriteString(AgentNSRSBH(), u"PayTaxModel", value);
    } catch (const std::exception& e) {
        // The method has no result, so a setting that could not be written shows up only in the
        // log.
        LogError("[TTaxPayG3Manager.SetPayTaxModel]" + rtl::ExceptionMessage(e));
    } catch (...) {
        LogError("[TTaxPayG3Manager.SetPayTaxModel]unknown exception");
    }
}

namespace {

using TLevyItems = std::vector<com::ComPtr<ITaxPayG3ZSPMItem>>;

// The levy items of a query's rows, in row order.
void ReadLevyItems(IDBQuery* query, const std::function<void(com::ComPtr<ITaxPayG3ZSPMItem>)>& take) {
    // Each row becomes a new item that is passed to take, which decides where it goes: GetZSPMs
    // collects into one list, LoadAgentZSPMs sorts by batch.
    TRowReader row(query, kJKMXColumns);
    const int32_t count = query->RecordCount();
    query->First();
    for (int32_t i = 0; i < count; ++i) {
        com::ComPtr<ITaxPayG3ZSPMItem> item(new TTaxPayG3ZSPMItem());
        // The reader returns the values of the query's current row, so the item must be filled
        // before Next moves on.
        FillLevyItem(item.Get(), row);
        take(std::move(item));
        query->Next();
    }
}

// The items appended to the batch's own list (kept items stay), the tax due from them and,
// for a paid batch whose amount differs, the amount paid on them.
void AttachLevyItems(ITaxPayG3PCItem* batch, const TLevyItems& items) {
    com::ComPtr<ITaxPayG3ZSPMItems> zspms;
    batch->GetZSPMs(&zspms);
    rtl::Currency due;
    // Items of 100.00 with ZNJ 2.50 and of 50.00 with ZNJ 0 give a tax due of 152.50. Items that
    // were already in the batch's list are not part of this sum.
    for (const auto& item : items) {
        zspms->Add(item.Get());
        due = due + item->GetYBTSE() + item->GetZNJ();
    }
    // Overwrites the earlier value even when no items were passed, in which case the tax due
    // becomes 0.
    batch->SetYBTSE(due);
    // The status must be set before this method is called, or a paid batch is not recognized. The
    // count test keeps the stored amount of a paid batch that has no levy items; without it the
    // empty sum would replace that amount with 0.
    if (batch->GetSJSE() != batch->GetYBTSE() && batch->GetJKZT() == G3JKZT::Paid && zspms->Count() > 0) {
        rtl::Currency paid;
        // Runs over the whole list, kept items included, unlike the sum of the tax due. Two items
        // with SJSE 100.00 and 50.00 set the batch to 150.00.
        for (int32_t i = 0; i < zspms->Count(); ++i) {
            com::ComPtr<ITaxPayG3ZSPMItem> item;
            zspms->GetItem(i, &item);
            paid = paid + item->GetSJSE();
        }
        batch->SetSJSE(paid);
    }
}

} // namespace

// ---- Batch load ----

int32_t TTaxPayG3Manager::GetSQLCondition(ITaxPayG3PCQueryCondition* cond, std::string& condition) {
    // Appends to condition without clearing it, so the caller must pass an empty string. Each part
    // starts with AND because the text follows an existing WHERE term. The condition object is
    // used at once and must not be null.
    return Guarded("GetSQLCondition", [&] {
        com::ComPtr<ITaxPayG3PCQueryCondition> c(cond);
        std::string part;
        if (!c->GetSDYF_Q().empty()) {
            FormatSQL(" AND SDYF>=%q ", {c->GetSDYF_Q()}, part);
            condition += part;
        }
        if (!c->GetSDYF_Z().empty()) {
            FormatSQL(" AND SDYF<=%q ", {c->GetSDYF_Z()}, part);
            condition += part;
        }
        const int32_t jkzt = c->GetJKZT();
        // Only these two statuses narrow the query. For any other one no term is added, and the
        // result holds batches of every status.
        if (jkzt == G3JKZT::Paid || jkzt == G3JKZT::AwaitingFeedback) {
            FormatSQL(" AND KKFHDM=%q ", {jkzt == G3JKZT::Paid ? "000" : "003"}, part);
            condition += part;
        }
        return 0;
    });
}

int32_t TTaxPayG3Manager::GetLoadSQL(std::string& sql, ITaxPayG3PCQueryCondition* cond) {
    return Guarded("GetLoadSQL", [&] {
        std::string condition;
        if (int32_t r = GetSQLCondition(cond, condition); r != 0) return r;
        // The condition goes in as ready SQL through %s, so its values must already have been
        // formatted with %q, as GetSQLCondition does. An empty condition selects all batches of
        // the agent.
        FormatSQL("SELECT * FROM JKZB WHERE KJYWRID=%d %s", {AgentId(), condition}, sql);
        return 0;
    });
}

int32_t STDCALL TTaxPayG3Manager::LoadObjects(ITaxPayG3PCQueryCondition* cond,
                                              com::ComPtr<ITaxPayG3PCItems>& items, IProgressView* view) {
    return Guarded("LoadObjects", [&] {
        std::string sql;
        if (int32_t r = GetLoadSQL(sql, cond); r != 0) return r;
        com::ComPtr<IDBQuery> query;
        std::string error;
        if (!OpenQuery(sql, query, error)) {
            SetError(g3::kQueryCode, g3::kQueryFailText);
            return -1;
        }
        // Both queries run before the list changes: a failing one leaves it as it was.
        std::unordered_map<WideString, TLevyItems> levyItems;
        if (int32_t r = LoadAgentZSPMs(levyItems); r != 0) return r;
        // A list passed in is emptied and reused, so other holders of it see the new content; a
        // new one is made only when the caller has none.
        if (!items) items = new TTaxPayG3PCItems();
        items->Clear();
        // A lasting empty list lets the choice below yield a reference in both cases, so no vector
        // is copied per batch.
        static const TLevyItems kNone;
        TRowReader row(query.Get(), kJKZBColumns);
        const int32_t count = query->RecordCount();
        query->First();
        for (int32_t i = 0; i < count; ++i) {
            com::ComPtr<ITaxPayG3PCItem> batch(new TTaxPayG3PCItem());
            FillBatch(batch.Get(), row, true);
            // The order counts: FillBatch supplies the KKFHDM from which the status is derived,
            // and AttachLevyItems further down needs that status to decide about the amount paid.
            batch->SetJKZT(g3::JKZTOfStoredCode(batch->GetKKFHDM()));
            g3::RememberStoredKKFHDM(batch.Get());
            // A batch without levy rows gets the empty list, which sets its tax due to 0 and
            // leaves its SJSE alone.
            auto found = levyItems.find(batch->GetWYSBH());
            AttachLevyItems(batch.Get(), found == levyItems.end() ? kNone : found->second);
            items->Add(batch.Get());
            query->Next();
        }
        return 0;
    });
}

// Reads the levy items of one batch and appends them to its list. The list is not emptied first,
// so a second call on the same batch would list every item twice; call it on a batch that has none
// yet.
int32_t TTaxPayG3Manager::GetZSPMs(ITaxPayG3PCItem* batch) {
    return Guarded("GetZSPMs", [&] {
        com::ComPtr<ITaxPayG3PCItem> b(batch);
        std::string sql;
        FormatSQL("SELECT * FROM JKMX WHERE KJYWRID=%d and WYSBH=%q", {AgentId(), b->GetWYSBH()}, sql);
        com::ComPtr<IDBQuery> query;
        std::string error;
        if (!OpenQuery(sql, query, error)) {
            SetError(g3::kQueryCode, g3::kQueryFailText);
            return -1;
        }
        TLevyItems items;
        ReadLevyItems(query.Get(),
                      [&](com::ComPtr<ITaxPayG3ZSPMItem> item) { items.push_back(std::move(item)); });
        AttachLevyItems(b.Get(), items);
        return 0;
    });
}

int32_t TTaxPayG3Manager::LoadAgentZSPMs(
    std::unordered_map<WideString, std::vector<com::ComPtr<ITaxPayG3ZSPMItem>>>& byBatch) {
    // The agent's levy items in one query rather than one per batch: the same rows in the
    // same order within a batch, and a load that stays linear.
    return Guarded("GetZSPMs", [&] {
        std::string sql;
        FormatSQL("SELECT * FROM JKMX WHERE KJYWRID=%d ORDER BY rowid", {AgentId()}, sql);
        com::ComPtr<IDBQuery> query;
        std::string error;
        if (!OpenQuery(sql, query, error)) {
            SetError(g3::kQueryCode, g3::kQueryFailText);
            return -1;
        }
        ReadLevyItems(query.Get(), [&](com::ComPtr<ITaxPayG3ZSPMItem> item) {
            // Groups by batch number: rows of A, B, A give two items under A and one under B. The
            // key is read while the pointer is still filled, since std::move is only a cast and
            // the pointer is emptied inside push_back.
            byBatch[item->GetWYSBH()].push_back(std::move(item));
        });
        return 0;
    });
}

// Adds stored batches to the caller's list without clearing it. The batch numbers come from
// wysbhList when it is given, otherwise from the declarations that still need payment. There is no
// result: a failed query sets the error and leaves the list as it was.
void TTaxPayG3Manager::LoadYHDObjects(ITaxPayG3PCQueryCondition* cond, ITaxPayG3PCItems* items,
                                      const WideString& wysbhList) {
    WideString model;
    GetPayTaxModel(model);
    // GetPayTaxModel also answers "SFXY" when the setting cannot be read, so nothing is added in
    // that case either.
    if (model == u"SFXY") return;
    std::vector<WideString> numbers;
    if (!wysbhList.empty()) {
        size_t start = 0;
        const WideString& list = wysbhList;
        // The test includes the end of the text so that the last part is taken: "A,B" gives A at 0
        // and B at 2, then start becomes 4 and the loop ends. Parts are not trimmed, and "A,"
        // gives A and an empty number.
        while (start <= list.size()) {
            size_t comma = list.find(u',', start);
            if (comma == WideString::npos) comma = list.size();
            numbers.push_back(list.substr(start, comma - start));
            start = comma + 1;
        }
    } else {
        com::ComPtr<IQOR_DeclareInfos> infos;
        if (LoadDeclareInfos(nullptr, infos) == -1) return;
        const WideString low = cond ? cond->GetSDYF_Q() : WideString();
        const WideString high = cond ? cond->GetSDYF_Z() : WideString();
        for (int32_t i = 0; i < infos->Count(); ++i) {
            com::ComPtr<IQOR_DeclareInfo> info;
            infos->GetItem(i, &info);
            // Only declarations in report state 3 count, and of those only the ones not paid or
            // whose payment failed.
            if (!info || info->GetReportState() != 3) continue;
            const int32_t jkzt = info->GetJKZT();
            if (jkzt != G3JKZT::NotPaid && jkzt != G3JKZT::Failed) continue;
            const WideString month = info->GetSDYF();
            // Months are compared as text, which matches their order in time only while both sides
            // have the same width, as "202101" and "202112" do. An empty lower limit excludes
            // nothing.
            if (!low.empty() && month < low) continue;
            if (month > high) continue;
            numbers.push_back(info->GetWYSBH());
        }
    }
    // Stops before a query with an empty IN list would be built.
    if (numbers.empty()) return;
    // Limited to the current agent like every other query of the manager.
    std::string sql;
    FormatSQL("SELECT * FROM JKZB WHERE KJYWRID=%d AND WYSBH IN (", {AgentId()}, sql);
    for (size_t i = 0; i < numbers.size(); ++i) {
        std::string quoted;
        // Each number is formatted on its own and the commas are added outside, so a number cannot
        // spill over into the next one.
        FormatSQL("%q", {numbers[i]}, quoted);
        sql += (i ? "," : "") + quoted;
    }
    sql += ")";
    com::ComPtr<IDBQuery> query;
    std::string error;
    if (!OpenQuery(sql, query, error)) {
        SetError(g3::kQueryCode, g3::kQueryFailText);
        return;
    }
    TRowReader row(query.Get(), kJKZBColumns);
    const int32_t count = query->RecordCount();
    query->First();
    // Next stands in the loop header so that the continue below also moves the cursor; in the body
    // it would be skipped, and the same row would be read again.
    for (int32_t i = 0; i < count; ++i, query->Next()) {
        // A batch already in the list wins over the stored row. Batches added in this loop count
        // too, so a number stored twice is added once.
        if (items->IndexOfWYSBH(row.Text(1)) >= 0) continue;
        com::ComPtr<ITaxPayG3PCItem> batch;
        items->NewItem(&batch);
        // Unlike LoadObjects, this path takes neither the amount paid nor a status from the row;
        // both stay as the new item has them.
        FillBatch(batch.Get(), row, false);
        g3::RememberStoredKKFHDM(batch.Get());
        GetZSPMs(batch.Get());
        items->Add(batch.Get());
    }
}

// ---- Agreements ----

int32_t TTaxPayG3Manager::GetSQLCondition(ITaxPayG3XYQueryCondition* cond, std::string& condition) {
    return Guarded("GetSQLCondition", [&] {
        // This overload clears the text first, unlike the one for batches. Without a condition
        // object it stays empty, and all agreements of the agent are loaded.
        condition.clear();
        if (!cond) return 0;
        const rtl::TDateTime since = cond->GetGXSJ_Q();
        // A time at or below the minimum means no limit was set. The limit is written in the form
        // in which UpdateSFXY stores GXSJ, seconds included, so the two texts compare correctly.
        if (since > rtl::MinDateTime) FormatSQL(" AND GXSJ>=%q ", {DateTimeText(since)}, condition);
        return 0;
    });
}

int32_t STDCALL TTaxPayG3Manager::LoadXYObjects(com::ComPtr<ITaxPayG3XYItems>& items,
                                                ITaxPayG3XYQueryCondition* cond, IProgressView* view) {
    return Guarded("LoadXYObjects", [&] {
        // Runs the general loader for the current agent and reduces its result to two values: -1
        // stays -1, everything else becomes 0.
        return LoadXYObjectsEx(W(std::to_string(AgentId())), items, cond, view) == -1 ? -1 : 0;
    });
}

int32_t STDCALL TTaxPayG3Manager::LoadXYObjectsEx(const WideString& agentId,
                                                  com::ComPtr<ITaxPayG3XYItems>& items,
                                                  ITaxPayG3XYQueryCondition* cond, IProgressView* view) {
    return Guarded("LoadXYObjectsEx", [&] {
        // Rejected before the list is touched, and without setting an error.
        if (agentId.empty()) return -1;
        if (!items) items = new TTaxPayG3XYItems();
        // The list is emptied before the query runs, so after a failed query it is empty, whereas
        // LoadObjects keeps the old content.
        items->Clear();
        std::string condition;
        GetSQLCondition(cond, condition);
        std::string sql;
        FormatSQL("SELECT * FROM SFXY WHERE KJYWRID=%d %s", {rtl::StrToInt(U8(agentId)), condition}, sql);
        com::ComPtr<IDBQuery> query;
        std::string error;
        if (!OpenQuery(sql, query, error)) {
            SetError(g3::kQueryCode, g3::kQueryFailText);
            return -1;
        }
        TRowReader row(query.Get(), kSFXYColumns);
        const int32_t count = query->RecordCount();
        query->First();
        for (int32_t i = 0; i < count; ++i) {
            com::ComPtr<ITaxPayG3XYItem> agreement;
            items->NewItem(&agreement);
            FillAgreement(agreement.Get(), row);
            items->Add(agreement.Get());
            query->Next();
        }
        return 0;
    });
}

// ---- Writers ----

namespace {

// A statement run once per batch or levy line: prepared once, its values bound for each run.
class TBoundCommand {
public:
    // Keeps the pointer to the SQL text, not a copy, so the text must outlive the object; the
    // statements used here are string literals.
    TBoundCommand(IDBMechanism* db, const char16_t* sql) : sql_(sql) {
        db->CreateCommand(nullptr, &command_);
        // Raised here so that the lines below, and every later run, can use the command without
        // testing it.
        if (!command_) throw rtl::Exception("the database gave no command");
        command_->SetSQL(sql);
        command_->GetParams(&params_);
    }
    // The values of the next run; the previous run's are gone.
    IDBParams& Values() {
        // The same parameter set is handed out each time, so all values must be bound between this
        // call and Run, and a second call discards what was bound before.
        params_->Clear();
        return *params_;
    }
    // error is empty after a successful run. rows is written only on success, so a caller that
    // passes it should start it at a known value.
    bool Run(std::string& error, int32_t* rows = nullptr) {
        error.clear();
        if (command_->Execute()) {
            if (rows) *rows = command_->RowsAffected();
            return true;
        }
        WideString reason;
        command_->GetLastError(reason);
        error = rtl::U8(reason);
        return false;
    }
    // The statement with its placeholders, not the bound values, which is why UpdateJKZB adds the
    // batch number to its log entry.
    std::string Text() const { return rtl::U8(sql_); }

private:
    const char16_t* sql_;
    com::ComPtr<IDBCommand> command_;
    com::ComPtr<IDBParams> params_;
};

} // namespace

// The four statements of a write-back, made together and shared by all batches of one call, so
// each is set up once however many rows are written.
struct TTaxPayG3Manager::TWriteBackCommands {
    explicit TWriteBackCommands(IDBMechanism* db)
        : updateBatch(db, u"UPDATE JKZB SET SDYF=:SDYF, BBLB=:BBLB, DZSPHM=:DZSPHM, KKFHDM=:KKFHDM, "
                          u"KKFHMC=:KKFHMC, JKRQ=:JKRQ, JKQX=:JKQX, JKXX=:JKXX, YBLSH=:YBLSH, SJSE=:SJSE, "
                          u"SBXH = :SBXH WHERE KJYWRID=:KJYWRID AND WYSBH=:WYSBH"),
          insertBatch(db, u"INSERT INTO JKZB(KJYWRID, WYSBH, YZPZXH, SDYF, BBLB, DZSPHM, KKFHDM, KKFHMC, "
                          u"JKRQ, JKQX, JKXX, SFXYH, YBLSH, SJSE, SBXH) VALUES(:KJYWRID, :WYSBH, :YZPZXH, "
                          u":SDYF, :BBLB, :DZSPHM, :KKFHDM, :KKFHMC, :JKRQ, :JKQX, :JKXX, :SFXYH, :YBLSH, "
                          u":SJSE, :SBXH)"),
          deleteLevies(db, u"DELETE FROM JKMX WHERE KJYWRID=:KJYWRID AND WYSBH=:WYSBH"),
          insertLevy(db,
                     u"INSERT INTO JKMX(KJYWRID, YZPZXH, WYSBH, YZPZMXXH, YBTSE, SKGKDM, ZSSWJGDM, ZSPMDM, "
                     u"ZSPMMC, SL, SKSSQ_Q, SKSSQ_Z, JKQX, SJSE, ZNJ, ZNTS, VERSION, SKSSSWJGDM) "
                     u"VALUES(:KJYWRID, :YZPZXH, :WYSBH, :YZPZMXXH, :YBTSE, :SKGKDM, :ZSSWJGDM, :ZSPMDM, "
                     u":ZSPMMC, :SL, :SKSSQ_Q, :SKSSQ_Z, :JKQX, :SJSE, :ZNJ, :ZNTS, :VERSION, "
                     u":SKSSSWJGDM)") {}

    // The constructor initializes these in the order declared here; keep its initializer list in
    // the same order.
    TBoundCommand updateBatch, insertBatch, deleteLevies, insertLevy;
};

namespace {

// Amounts as the formatted statements wrote them: two decimals.
TDBValue TwoDecimals(rtl::Currency c) {
    // Bound as text, so 12.5 is sent as "12.50" and further decimals never reach the table.
    return TDBValue(rtl::W(rtl::FormatMoney(c, 2)));
}

// The batch's values that its update and its insert both write, by name.
void BindBatchValues(IDBParams& values, int32_t agent, const WideString& wysbh, ITaxPayG3PCItem* b) {
    using namespace DBDataType;
    // The agent and WYSBH find the row in the update and are ordinary columns in the insert. The
    // names must match the placeholders of both statements; YZPZXH and SFXYH are missing because
    // only the insert has them.
    values.AddParam(u"KJYWRID", Integer, agent, nullptr);
    values.AddParam(u"WYSBH", Text, wysbh, nullptr);
    values.AddParam(u"SDYF", Text, b->GetSDYF(), nullptr);
    values.AddParam(u"BBLB", Text, b->GetBBLB(), nullptr);
    values.AddParam(u"DZSPHM", Text, b->GetDZSPHM(), nullptr);
    values.AddParam(u"KKFHDM", Text, b->GetKKFHDM(), nullptr);
    values.AddParam(u"KKFHMC", Text, b->GetKKFHMC(), nullptr);
    values.AddParam(u"JKRQ", Text, rtl::W(DateText(b->GetJKRQ())), nullptr);
    values.AddParam(u"JKQX", Text, rtl::W(DateText(b->GetJKQX())), nullptr);
    values.AddParam(u"JKXX", Text, b->GetJKXX(), nullptr);
    values.AddParam(u"YBLSH", Text, b->GetYBLSH(), nullptr);
    values.AddParam(u"SJSE", Amount, TwoDecimals(b->GetSJSE()), nullptr);
    values.AddParam(u"SBXH", Text, b->GetSBXH(), nullptr);
}

} // namespace

// Writes each batch and then replaces its levy rows, stopping at the first failure. Batches
// written before that point are not undone here.
int32_t TTaxPayG3Manager::UpdateJKZB(ITaxPayG3PCItems* items, ITaxPayG3XYItem* agreement) {
    return Guarded("UpdateJKZB", [&] {
        const int32_t agent = AgentId();
        // Used only for batches that are inserted; an update leaves the stored SFXYH alone,
        // whichever agreement is passed.
        const WideString sfxyh = agreement ? agreement->GetSFXYH() : WideString();
        if (items->Count() == 0) return 0;
        com::ComPtr<IDBMechanism> db;
        GetDBMechanism(db);
        TWriteBackCommands commands(db.Get());
        // Logs the statement with the batch number, sets the general database error and yields the
        // -1 with which the whole operation ends.
        auto fail = [&](const TBoundCommand& command, const WideString& wysbh) {
            LogDetail(command.Text() + " (WYSBH=" + rtl::U8(wysbh) + ")",
                      "[TTaxPayG3Manager.UpdateJKZB]执行SQL失败", "", 0);
            SetError(g3::kDatabaseCode, g3::kDatabaseFailText);
            return -1;
        };
        using namespace DBDataType;
        std::string error;
        for (int32_t i = 0; i < items->Count(); ++i) {
            com::ComPtr<ITaxPayG3PCItem> b;
            items->GetItem(i, &b);
            if (!b) continue;
            const WideString wysbh = b->GetWYSBH();
            // A stored batch is updated (its YZPZXH and SFXYH stay); one that changed no row
            // was not stored, and is inserted.
            BindBatchValues(commands.updateBatch.Values(), agent, wysbh, b.Get());
            int32_t rows = 0;
            if (!commands.updateBatch.Run(error, &rows)) return fail(commands.updateBatch, wysbh);
            // With three batches of which one is new, this makes three updates and one insert. It
            // needs a count of the rows matched, even if their values did not change; otherwise an
            // unchanged batch would be inserted a second time.
            if (rows == 0) {
                IDBParams& add = commands.insertBatch.Values();
                // The insert is a separate command with its own parameters, so the common values
                // have to be bound again.
                BindBatchValues(add, agent, wysbh, b.Get());
                add.AddParam(u"YZPZXH", Text, b->GetYZPZXH(), nullptr);
                add.AddParam(u"SFXYH", Text, sfxyh, nullptr);
                if (!commands.insertBatch.Run(error)) return fail(commands.insertBatch, wysbh);
            }
            // The row now holds this code, whatever happens to the levy rows next, so it is
            // remembered before they are written.
            g3::RememberStoredKKFHDM(b.Get());
            com::ComPtr<ITaxPayG3ZSPMItems> zspms;
            b->GetZSPMs(&zspms);
            // Reuses the commands prepared above instead of calling UpdateZSPM, which would
            // prepare a new set for every batch. Any non-zero result ends the operation with -1.
            if (Guarded("UpdateZSPM", [&] { return WriteLevies(b.Get(), zspms.Get(), commands); }) != 0)
                return -1;
        }
        return 0;
    });
}

int32_t TTaxPayG3Manager::UpdateZSPM(ITaxPayG3PCItem* batch, ITaxPayG3ZSPMItems* zspms) {
    // The entry for a single batch: it prepares its own commands and leaves the work to
    // WriteLevies.
    return Guarded("UpdateZSPM", [&] {
        com::ComPtr<IDBMechanism> db;
        GetDBMechanism(db);
        TWriteBackCommands commands(db.Get());
        return WriteLevies(batch, zspms, commands);
    });
}

int32_t TTaxPayG3Manager::WriteLevies(ITaxPayG3PCItem* batch, ITaxPayG3ZSPMItems* zspms,
                                      TWriteBackCommands& commands) {
    // Replaces rather than merges: all levy rows of the batch are deleted, then the given items
    // are inserted. A null or empty list therefore just removes the stored rows.
    const int32_t agent = AgentId();
    std::string error;
    auto fail = [&] {
        SetError(g3::kDatabaseCode, g3::kDatabaseFailText);
        return -1;
    };
    using namespace DBDataType;
    IDBParams& gone = commands.deleteLevies.Values();
    gone.AddParam(u"KJYWRID", Integer, agent, nullptr);
    gone.AddParam(u"WYSBH", Text, batch->GetWYSBH(), nullptr);
    if (!commands.deleteLevies.Run(error)) return fail();
    const int32_t count = zspms ? zspms->Count() : 0;
    auto date = [](rtl::TDateTime d) { return TDBValue(rtl::W(DateText(d))); };
    for (int32_t i = 0; i < count; ++i) {
        com::ComPtr<ITaxPayG3ZSPMItem> z;
        zspms->GetItem(i, &z);
        if (!z) continue;
        // Taken anew for each item, which clears the previous item's values.
        IDBParams& params = commands.insertLevy.Values();
        params.AddParam(u"KJYWRID", Integer, agent, nullptr);
        params.AddParam(u"YZPZXH", Text, z->GetYZPZXH(), nullptr);
        // The item's own number is stored, while the delete above used the batch's. The two must
        // be equal, or the rows land under another batch and the next write does not remove them.
        params.AddParam(u"WYSBH", Text, z->GetWYSBH(), nullptr);
        params.AddParam(u"YZPZMXXH", Integer, z->GetYZPZMXXH(), nullptr);
        params.AddParam(u"YBTSE", Amount, TwoDecimals(z->GetYBTSE()), nullptr);
        params.AddParam(u"SKGKDM", Text, z->GetSKGKDM(), nullptr);
        params.AddParam(u"ZSSWJGDM", Text, z->GetZSSWJGDM(), nullptr);
        params.AddParam(u"ZSPMDM", Text, z->GetZSPMDM(), nullptr);
        params.AddParam(u"ZSPMMC", Text, z->GetZSPMMC(), nullptr);
        params.AddParam(u"SL", Amount, TwoDecimals(z->GetSL()), nullptr);
        params.AddParam(u"SKSSQ_Q", Text, date(z->GetSKSSQ_Q()), nullptr);
        params.AddParam(u"SKSSQ_Z", Text, date(z->GetSKSSQ_Z()), nullptr);
        params.AddParam(u"JKQX", Text, date(z->GetJKQX()), nullptr);
        params.AddParam(u"SJSE", Amount, TwoDecimals(z->GetSJSE()), nullptr);
        params.AddParam(u"ZNJ", Amount, TwoDecimals(z->GetZNJ()), nullptr);
        params.AddParam(u"ZNTS", Amount, TwoDecimals(z->GetZNTS()), nullptr);
        params.AddParam(u"VERSION", Text, z->GetVERSION(), nullptr);
        params.AddParam(u"SKSSSWJGDM", Text, z->GetSKSSSWJGDM(), nullptr);
        // Stops at the first failing row; the delete and the inserts before it are not undone
        // here.
        if (!commands.insertLevy.Run(error)) return fail();
    }
    return 0;
}

int32_t TTaxPayG3Manager::UpdateSFXY(ITaxPayG3XYItems* items) {
    return Guarded("UpdateSFXY", [&] {
        const int32_t agent = AgentId();
        std::string sql, error;
        auto fail = [&] {
            SetError(g3::kDatabaseCode, g3::kDatabaseFailText);
            return -1;
        };
        // The agent's stored agreements are replaced as a whole, so items must hold the complete
        // set: an agreement missing from it is gone afterwards, and an empty list leaves none.
        FormatSQL("DELETE FROM SFXY WHERE KJYWRID=%d", {agent}, sql);
        if (!ExecuteCommand(sql, error)) return fail();
        for (int32_t i = 0; i < items->Count(); ++i) {
            com::ComPtr<ITaxPayG3XYItem> a;
            items->GetItem(i, &a);
            if (!a) continue;
            // The values are matched by position, so the column names, the placeholders and the
            // argument list must change together. GXSJ is written with its time, which the
            // condition of LoadXYObjectsEx compares against.
            FormatSQL(
                "INSERT INTO SFXY(KJYWRID, SFXYDJUUID, DJXH, SKSSSWJGDM, SFXYH, YHHBDM, YHHBMC, YHYYWDDM, "
                "XZQHSZDM, QSYHHH, KHYHHH, JKZH, JKZHMC, SFXYZTDM, SFXYYZXX, SFXYYZTGRQ, PKBZ, SJTBSJ, GXSJ) "
                "VALUES(%d, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q)",
                {agent, a->GetSFXYDJUUID(), a->GetDJXH(), a->GetSKSSSWJGDM(), a->GetSFXYH(), a->GetYHHBDM(),
                 a->GetYHHBMC(), a->GetYHYYWDDM(), a->GetXZQHSZDM(), a->GetQSYHHH(), a->GetKHYHHH(),
                 a->GetJKZH(), a->GetJKZHMC(), a->GetSFXYZTDM(), a->GetSFXYYZXX(), a->GetSFXYYZTGRQ(),
                 a->GetPKBZ(), a->GetSJTBSJ(), DateTimeText(a->GetGXSJ())},
                sql);
            if (!ExecuteCommand(sql, error)) return fail();
        }
        return 0;
    });
}

int32_t STDCALL TTaxPayG3Manager::CompareYkjseWithHisDeclareInfo() {
    return 0;
}
