// The shared shapes of the later roads of the withholding manager (see the header).
#include "f_TaxPayG3Impl_Rest.h"

#include "f_BaseFuncsIntf.h"
#include "f_BusinessIntf_Text.h"
#include "f_GlobalAccessIntf.h"
#include "f_KjywrInfoIntf.h"
#include "f_NetIntf.h"
#include "f_QOR_DeclareInfoIntf.h"
#include "rtl/StrUtils.h"
#include "winapi/MessagePump.h"

using rtl::U8;
using rtl::W;

namespace g3 {

// Every later method calls through the view unchecked, so the constructor must leave a usable one
// in place. A caller without a window of its own may pass null.
TProgressGuard::TProgressGuard(IProgressView* view, const WideString& caption, int32_t maximum,
                               const WideString& title)
    : view_(view) {
    // Null is replaced before Show. The default view is held by the same ComPtr, so its lifetime
    // needs no separate handling.
    if (!view_) view_ = new TDefaultProgressView();
    view_->Show(caption, maximum, title);
}
TProgressGuard::~TProgressGuard() {
    view_->Close();
}
void TProgressGuard::Caption(const WideString& text) {
    view_->SetCaption(text);
}
void TProgressGuard::Step(int32_t position) {
    view_->SetPosition(position);
    // Pumping messages lets host handlers run in the middle of the caller's loop. State shared
    // with such handlers must be consistent before Step is called.
    winapi::ProcessMessages();
}
int32_t TProgressGuard::Position() {
    return view_->GetPosition();
}

TDbTransaction::TDbTransaction() {
    GetDBMechanism(db_);
    // When the begin fails the constructor throws, and C++ runs no destructor for a half-built
    // object. No rollback is therefore issued for a transaction that never started.
    if (!db_->BeginTrans()) {
        WideString text;
        db_->GetLastError(text);
        throw rtl::Exception("开启数据库事务失败：" + U8(text));
    }
    open_ = true;
}
TDbTransaction::~TDbTransaction() {
    // Reached with the flag still set when a scope is left by an exception or an early return
    // without End.
    if (open_) db_->Rollback();
}
int32_t TDbTransaction::End(int32_t result) {
    // Cleared before anything else, so the destructor does not roll back a second time, even when
    // the failed commit below throws.
    open_ = false;
    // Only -1 means rollback. Any other result is committed, nonzero ones included: End(8001)
    // commits and returns 8001.
    if (result == -1) {
        db_->Rollback();
        return -1;
    }
    if (db_->Commit()) return result;
    db_->Rollback();
    throw rtl::Exception("提交数据库事务失败");
}

TJsonExchange SendJson(TTaxPayG3Manager& manager, const WideString& code, const std::string& body) {
    com::ComPtr<INetManager> net;
    GetNetManager(net);
    com::ComPtr<INetRequest> request;
    net->NewRequest(code, &request);
    request->SetRequestText(W(body));
    TJsonExchange exchange;
    exchange.result = net->Send(request.Get());
    WideString answer;
    request->GetResponseText(answer);
    exchange.answer = U8(answer);
    // Any nonzero result counts as a failure here, whereas SendFilePackage asks IsFileSendFailure.
    // The raw result still goes back to the caller in the exchange.
    if (exchange.result != 0) {
        com::ComPtr<IErrorInfo> error;
        net->GetLastError(&error);
        manager.AssignError(error.Get());
    }
    return exchange;
}

int32_t SendFilePackage(TTaxPayG3Manager& manager, const WideString& code, const std::string& file,
                        com::ComPtr<INetRequest>& request, int32_t* sentResult) {
    // Preset before any other work, so an exception on the way to Send leaves -1 with the caller
    // rather than an old value.
    if (sentResult) *sentResult = -1;
    com::ComPtr<INetManager> net;
    GetFileNetManager(net);
    // The request lands in the caller's pointer, so it outlives this call and can still be queried
    // after the send.
    net->NewRequest(code, &request);
    com::ComPtr<INetFileItems> files;
    request->GetFiles(&files);
    com::ComPtr<INetFileItem> package;
    files->NewItem(&package);
    com::ComPtr<IBaseFuncs> funcs;
    GetBaseFuncs(funcs);
    package->SetName(u"CompressedFile_" + funcs->NewID() + u".zip");
    package->AddFile(W(file));
    files->Add(package.Get());
    const int32_t sent = net->Send(request.Get());
    if (sentResult) *sentResult = sent;
    // The two outputs differ on failure: a send of 8001 stores 8001 in sentResult while the
    // function returns -1. A nonzero code that is not in the failure set is returned as it is.
    if (!IsFileSendFailure(sent)) return sent;
    com::ComPtr<IErrorInfo> error;
    net->GetLastError(&error);
    manager.AssignError(error.Get());
    return -1;
}

// Claims a batch for sending, to "sent, awaiting feedback": a compare and set on the stored
// row from the state the batch was loaded with (exactly one row changed), or, for a batch that
// no row holds yet, its insert under the table's key. A batch that was paid or sent meanwhile,
// or whose feedback never came, is therefore never debited twice. Inside the payment's
// transaction, so a failing send takes the claim back with everything else.
namespace {
// Tells a known code from an unknown one, not whether the batch may be sent; ClaimBatch decides
// that. An empty code counts as known.
bool IsDebitCode(const WideString& code) {
    return code.empty() || code == kDebited || code == kPartlyDebited || code == kNotDebited ||
           code == kSentAwaiting || code == kUndetermined;
}
} // namespace

namespace {

// The name is the placeholder without its colon: "TO" fills :TO in the statement.
struct TClaimValue {
    const char16_t* name;
    uint8_t dataType;
    TDBValue value;
};

// One statement of the claim with its values bound: its text is the same for every batch, so
// it is compiled once for all of them.
bool RunClaimStatement(IDBCommand* command, const char16_t* sql, std::initializer_list<TClaimValue> values,
                       const WideString& wysbh) {
    com::ComPtr<IDBParams> params;
    command->GetParams(&params);
    // ClaimBatch may run a second statement on the same command, so the values bound for the first
    // must go.
    params->Clear();
    for (const auto& v : values)
        params->AddParam(v.name, v.dataType, v.value, nullptr);
    if (command->ExecuteSQL(sql)) return true;
    WideString text;
    command->GetLastError(text);
    // The SQL text holds only placeholders, so the WYSBH is added to show which batch failed.
    LogDetail(U8(sql) + " (WYSBH=" + U8(wysbh) + ")", U8(text));
    return false;
}

} // namespace

// A batch with a stored code takes the UPDATE, one without takes the INSERT, and an INSERT that
// hits an existing row falls back to a read and a second compare and set. Failed means a statement
// did not run; Lost means it ran, or was not needed, and the batch is not ours to send.
EClaim ClaimBatch(int32_t agent, ITaxPayG3PCItem* batch, const WideString& sfxyh,
                  std::optional<WideString>* replaced) {
    const std::optional<WideString> from = StoredKKFHDM(batch);
    // Written before the outcome is known, so the value describes a replaced code only when the
    // result is Claimed.
    if (replaced) *replaced = from;
    if (from && !IsDebitCode(*from)) return EClaim::Invalid;
    // What passes is no row, an empty code, kPartlyDebited or kNotDebited.
    if (from && (*from == kDebited || *from == kSentAwaiting || *from == kUndetermined)) return EClaim::Lost;
    using namespace DBDataType;
    const WideString wysbh = batch->GetWYSBH();
    com::ComPtr<IDBMechanism> db;
    GetDBMechanism(db);
    com::ComPtr<IDBCommand> command;
    db->CreateCommand(nullptr, &command);
    // The WHERE clause carries the loaded code, so check and change are one step. If the batch was
    // loaded as kNotDebited and the row has since become kSentAwaiting, no row matches, the count
    // is 0 and the claim ends as Lost.
    const bool ran =
        from ? RunClaimStatement(command.Get(),
                                 u"UPDATE JKZB SET KKFHDM=:TO WHERE KJYWRID=:KJYWRID AND WYSBH=:WYSBH AND "
                                 u"KKFHDM=:FROM",
                                 {{u"TO", Text, kSentAwaiting},
                                  {u"KJYWRID", Integer, agent},
                                  {u"WYSBH", Text, wysbh},
                                  {u"FROM", Text, *from}},
                                 wysbh)
             : RunClaimStatement(command.Get(),
                                 u"INSERT INTO JKZB(KJYWRID, WYSBH, YZPZXH, SDYF, BBLB, KKFHDM, SFXYH) "
                                 u"VALUES(:KJYWRID, :WYSBH, :YZPZXH, :SDYF, :BBLB, :KKFHDM, :SFXYH) "
                                 u"ON CONFLICT (WYSBH, KJYWRID) DO NOTHING",
                                 {{u"KJYWRID", Integer, agent},
                                  {u"WYSBH", Text, wysbh},
                                  {u"YZPZXH", Text, batch->GetYZPZXH()},
                                  {u"SDYF", Text, batch->GetSDYF()},
                                  {u"BBLB", Text, batch->GetBBLB()},
                                  {u"KKFHDM", Text, kSentAwaiting},
                                  {u"SFXYH", Text, sfxyh}},
                                 wysbh);
    if (!ran) return EClaim::Failed;
    // ON CONFLICT DO NOTHING succeeds with 0 rows when the key exists, so the count, not the
    // return value, reveals the existing row.
    if (command->RowsAffected() != 1 && !from) {
        // A new batch (a fresh download) of a declaration whose row exists: claimed only from a
        // state that may be paid again, so a row sent or paid meanwhile is never taken.
        std::string read;
        FormatSQL("SELECT KKFHDM FROM JKZB WHERE KJYWRID=%d AND WYSBH=%q", {agent, wysbh}, read);
        com::ComPtr<IDBQuery> query;
        db->CreateQuery(0, &query);
        if (!query->OpenSQL(W(read))) {
            WideString text;
            query->GetLastError(text);
            LogDetail(read, U8(text));
            return EClaim::Failed;
        }
        query->First();
        // The row that blocked the insert is no longer found; nothing was claimed, so the batch is
        // not sent.
        if (query->Eof()) return EClaim::Lost;
        com::ComPtr<IDBFields> fields;
        query->GetFields(&fields);
        com::ComPtr<IDBField> field;
        fields->FieldByName(u"KKFHDM", &field);
        WideString code;
        if (field) field->AsString(code);
        if (!IsDebitCode(code)) return EClaim::Invalid;
        // The same three states as on the direct road may be claimed: empty, kPartlyDebited and
        // kNotDebited.
        if (!code.empty() && code != kPartlyDebited && code != kNotDebited) return EClaim::Lost;
        // The code just read becomes the compare value, so a change between the read and this
        // update still yields 0 rows. IFNULL is needed because NULL equals nothing in SQL, and
        // such a row would never match the empty code.
        if (!RunClaimStatement(command.Get(),
                               u"UPDATE JKZB SET KKFHDM=:TO WHERE KJYWRID=:KJYWRID AND WYSBH=:WYSBH AND "
                               u"IFNULL(KKFHDM, '')=:FROM",
                               {{u"TO", Text, kSentAwaiting},
                                {u"KJYWRID", Integer, agent},
                                {u"WYSBH", Text, wysbh},
                                {u"FROM", Text, code}},
                               wysbh))
            return EClaim::Failed;
        // Replaces the nullopt stored at the start, since a row did exist and its code is what the
        // claim overwrote.
        if (replaced) *replaced = code;
    }
    // Judges whichever statement ran last on this command; the SELECT above used a separate query
    // object.
    if (command->RowsAffected() != 1) return EClaim::Lost;
    // The loaded batch follows only after the row is won. A later rollback of the transaction
    // reverts the row, not this object.
    batch->SetKKFHDM(kSentAwaiting);
    return EClaim::Claimed;
}

WideString MonthText(const WideString& sdyf) {
    com::ComPtr<IBaseFuncs> funcs;
    GetBaseFuncs(funcs);
    return funcs->FormatDateStr(sdyf, u"yyyy年MM月");
}

WideString TitleOf(const WideString& bblb) {
    WideString title;
    GetDeclareTableTitle(bblb, title);
    return title;
}

namespace {
// The agent is fetched anew on each call and not cached, so the three getters below hold no state
// between calls.
com::ComPtr<IKjywrInfo> Agent() {
    com::ComPtr<IKjywrInfo> info;
    GetKjywrInfo(info);
    return info;
}
} // namespace

WideString AgentDJXH() {
    return Agent()->GetDJXH();
}
WideString AgentNSRSBH() {
    return Agent()->GetNSRSBH();
}
WideString AgentSWJGDM() {
    return Agent()->GetSWJGDM();
}

std::string SafeFileName(const std::string& text) {
    std::string out;
    // Works byte by byte on unsigned values, because isalnum is undefined for negative ones.
    // Distinct texts can give one name: "a/b" and "a?b" both become "a_b", so uniqueness must come
    // from elsewhere.
    for (unsigned char c : text)
        out += std::isalnum(c) || c == '-' || c == '_' ? static_cast<char>(c) : '_';
    return out.empty() ? std::string("_") : out;
}

std::string Trimmed(const json::Value& object, const char* key) {
    return rtl::Trim(object[key].AsText());
}

std::vector<com::ComPtr<ITaxPayG3PCItem>> BatchesOf(ITaxPayG3PCItems* items) {
    std::vector<com::ComPtr<ITaxPayG3PCItem>> batches;
    // A null list gives an empty vector.
    for (int32_t i = 0; items && i < items->Count(); ++i) {
        com::ComPtr<ITaxPayG3PCItem> batch;
        items->GetItem(i, &batch);
        // Null entries are dropped, so a position in the result need not equal the index in the
        // list.
        if (batch) batches.push_back(batch);
    }
    return batches;
}

void MergeLevyDetail(ITaxPayG3PCItem* batch, const TDetailReader& text) {
    com::ComPtr<ITaxPayG3ZSPMItems> zspms;
    batch->GetZSPMs(&zspms);
    int32_t number = 0;
    // A missing line number stays 0 and an unreadable one becomes -1; " 12 " is trimmed to 12. The
    // number then selects the item to merge into.
    if (auto n = text("yzpzmxxh")) number = rtl::StrToIntDef(rtl::Trim(*n), -1);
    com::ComPtr<ITaxPayG3ZSPMItem> item;
    // An existing item is updated in place, so members absent from the detail keep their earlier
    // values.
    if (int32_t index = zspms->IndexOfYZPZMXXH(number); index >= 0) {
        zspms->GetItem(index, &item);
    } else {
        zspms->AddNew(&item);
        item->SetWYSBH(batch->GetWYSBH());
    }
    item->SetYZPZMXXH(number);
    // Absent and empty differ: an absent member is skipped, while one present with empty text
    // overwrites the stored value.
    auto set = [&](const char* name, void (STDCALL ITaxPayG3ZSPMItem::*setter)(const WideString&)) {
        if (auto v = text(name)) (item.Get()->*setter)(W(rtl::Trim(*v)));
    };
    auto date = [&](const char* name, void (STDCALL ITaxPayG3ZSPMItem::*setter)(rtl::TDate)) {
        // A date that is present but unreadable is stored as MinDateTime, replacing what the item
        // held.
        if (auto v = text(name)) (item.Get()->*setter)(StrToDateDefEx(rtl::Trim(*v), rtl::MinDateTime));
    };
    set("yzpzxh", &ITaxPayG3ZSPMItem::SetYZPZXH);
    if (auto v = text("ybtse")) {
        item->SetYBTSE(BureauAmount(*v));
        // SJSE is copied from the amount just stored, so both agree after a merge that carries
        // ybtse; without it neither is touched.
        item->SetSJSE(item->GetYBTSE());
    }
    set("skgkDm", &ITaxPayG3ZSPMItem::SetSKGKDM);
    set("zsswjgDm", &ITaxPayG3ZSPMItem::SetZSSWJGDM);
    set("zspmDm", &ITaxPayG3ZSPMItem::SetZSPMDM);
    set("zspmMc", &ITaxPayG3ZSPMItem::SetZSPMMC);
    if (auto v = text("sl")) item->SetSL(BureauAmount(*v));
    date("skssqq", &ITaxPayG3ZSPMItem::SetSKSSQ_Q);
    date("skssqz", &ITaxPayG3ZSPMItem::SetSKSSQ_Z);
}

} // namespace g3
