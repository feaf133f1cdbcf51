/*
 * Keeps declarations as rows of the SBZB table and serves them to callers as detached copies.
 * ReadRecords turns rows into TDeclareRecord values, LoadDeclareInfos wraps each in a
 * THostDeclareInfo, and a change made there reaches the table only through SaveDeclareInfo.
 * Manager operations turn exceptions into -1 with a text in their error record, whereas
 * THostDeclarations lets rtl::Exception reach its caller. The portal works on the same table but
 * reports nothing back except in its own call list.
 */
#include "HostDeclare.h"

#include "HostTempFolder.h"
#include "f_BusinessIntf_Text.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/Format.h"

QOR_DEFINE_BUSINESS_CLASS(host::THostDeclareInfo)

namespace host {
namespace {

using rtl::U8;
using rtl::W;

com::ComPtr<IDBCommand> NewCommand(IDBMechanism* db, const std::string& sql) {
    com::ComPtr<IDBCommand> command;
    db->CreateCommand(nullptr, &command);
    command->SetSQL(W(sql));
    return command;
}

// Every value travels as text, so callers convert numbers with std::to_string first.
void Bind(IDBCommand* command, const char16_t* name, const std::string& value) {
    com::ComPtr<IDBParams> params;
    command->GetParams(&params);
    params->AddTextParam(name, value, nullptr);
}

// Ask the very command whose Execute returned false, since the text is read from that object.
std::string CommandError(IDBCommand* command) {
    WideString text;
    command->GetLastError(text);
    return U8(text);
}

// The order matters: ReadRecords addresses these columns by position, from 0 for KJYWRID to 13 for
// ACTIVE. A name put in the middle shifts every index after it.
constexpr std::initializer_list<const char16_t*> kColumns = {
    u"KJYWRID", u"DJXH", u"WYSBH", u"BBLB",   u"SDYF",    u"DECLARESTATE", u"REPORTSTATE",
    u"JKZT",    u"JKXX", u"FLAGS", u"DZSPHM", u"ISCLOUD", u"SBXH",         u"ACTIVE"};

// Reads the whole result before returning, so no caller works with an open query. No rows gives an
// empty vector; a query that does not open raises rtl::Exception with the database's text.
std::vector<TDeclareRecord> ReadRecords(IDBMechanism* db, const std::string& sql) {
    com::ComPtr<IDBQuery> query;
    db->CreateQuery(0, &query);
    if (!query->OpenSQL(W(sql))) {
        WideString text;
        query->GetLastError(text);
        throw rtl::Exception(U8(text));
    }
    com::ComPtr<IDBFields> fields;
    query->GetFields(&fields);
    std::vector<com::ComPtr<IDBField>> columns;
    // The field objects are looked up once, before the loop, and then read again for each row the
    // query moves to.
    for (const char16_t* name : kColumns) {
        com::ComPtr<IDBField> field;
        fields->FieldByName(name, &field);
        columns.push_back(field);
    }
    auto text = [&](size_t i) { return columns[i]->AsUtf8Text(); };
    auto number = [&](size_t i) { return columns[i]->AsInteger(); };
    std::vector<TDeclareRecord> records;
    for (query->First(); !query->Eof(); query->Next()) {
        TDeclareRecord r;
        r.KJYWRID = number(0);
        r.DJXH = text(1);
        r.WYSBH = text(2);
        r.BBLB = text(3);
        r.SDYF = text(4);
        r.DECLARESTATE = number(5);
        r.REPORTSTATE = number(6);
        r.JKZT = number(7);
        r.JKXX = text(8);
        // The cast wraps a negative number into the unsigned range: -1 becomes 4294967295.
        r.FLAGS = static_cast<uint32_t>(number(9));
        r.DZSPHM = text(10);
        r.ISCLOUD = number(11) != 0;
        r.SBXH = text(12);
        r.ACTIVE = number(13) != 0;
        records.push_back(std::move(r));
    }
    return records;
}

} // namespace

// ---- Declaration manager ----

bool THostDeclareManager::Failing(const std::string& operation) {
    // Each operation asks this before doing anything else, so an injected fault leaves table and
    // lists untouched.
    auto it = faults_.find(operation);
    if (it == faults_.end()) return false;
    // With after = 2 the first two calls count down 2, 1, 0 and go on; the third fails and removes
    // the fault, so the fourth works again.
    if (it->second.after > 0) {
        --it->second.after;
        return false;
    }
    // The fault is copied into the error record before the erase, which destroys the entry that
    // `it` points to.
    error_->SetError(it->second.code, W(it->second.text));
    faults_.erase(it);
    return true;
}

// Returns -1 so that a caller can report and leave in one statement. A later success does not
// clear the record, so its content counts only after a failed call.
int32_t THostDeclareManager::Fail(const std::string& text) {
    error_->SetError(-1, W(text));
    return -1;
}

int32_t STDCALL THostDeclareManager::LoadDeclareInfos(const WideString& filter, IQOR_DeclareInfos** infos) {
    if (!infos) return -1;
    *infos = nullptr;
    try {
        if (Failing("Load")) return -1;
        std::string sql;
        FormatSQL("SELECT * FROM SBZB WHERE KJYWRID=%d AND BBLB=%q ORDER BY rowid",
                  {agent_->GetKJYWRID(), bblb_}, sql);
        // The list is filled completely before it is handed out. If a read fails halfway, the
        // caller's pointer is still nil and the part already built is released.
        com::ComPtr<TQOR_DeclareInfos> list(new TQOR_DeclareInfos());
        for (const TDeclareRecord& r : ReadRecords(db_.Get(), sql))
            list->Add(static_cast<IQOR_DeclareInfo*>(new THostDeclareInfo(r)));
        com::SetOut(infos, static_cast<IQOR_DeclareInfos*>(list.Get()));
        return 0;
    } catch (const std::exception& e) {
        return Fail(std::string("读取申报信息失败：") + e.what());
    }
}

int32_t STDCALL THostDeclareManager::SaveDeclareInfo(IQOR_DeclareInfo* info) {
    try {
        if (Failing("Save")) return -1;
        // Only the host's own class has a Record to store, so an object of another implementation
        // is refused; a nil info ends in the same error.
        auto* own = info ? dynamic_cast<THostDeclareInfo*>(info->GetInstance()) : nullptr;
        if (!own) return Fail("申报信息不是由本模块提供的");
        const TDeclareRecord& r = own->Record;
        // Only these four columns are stored; a change to another member of Record stays in
        // memory. The row is found by the KJYWRID in the record, not by the manager's current
        // agent.
        auto command =
            NewCommand(db_.Get(), "UPDATE SBZB SET JKZT=:JKZT, JKXX=:JKXX, DZSPHM=:DZSPHM, FLAGS=:FLAGS "
                                  "WHERE KJYWRID=:KJYWRID AND WYSBH=:WYSBH");
        Bind(command.Get(), u"JKZT", std::to_string(r.JKZT));
        Bind(command.Get(), u"JKXX", r.JKXX);
        Bind(command.Get(), u"DZSPHM", r.DZSPHM);
        Bind(command.Get(), u"FLAGS", std::to_string(r.FLAGS));
        Bind(command.Get(), u"KJYWRID", std::to_string(r.KJYWRID));
        Bind(command.Get(), u"WYSBH", r.WYSBH);
        if (!command->Execute()) return Fail("保存申报信息失败：" + CommandError(command.Get()));
        return 0;
    } catch (const std::exception& e) {
        return Fail(std::string("保存申报信息失败：") + e.what());
    }
}

int32_t STDCALL THostDeclareManager::FeedBack(IQOR_DeclareInfo* info, int32_t) {
    try {
        if (Failing("FeedBack")) return -1;
        if (!info) return Fail("申报信息为空");
        // Nothing is read or written in the database: the request is only noted, and asking twice
        // for one declaration notes it twice.
        feedBackAsked_.push_back(U8(info->GetWYSBH()));
        return 0;
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}

// ---- The four modules ----

THostDeclarations::THostDeclarations(IDBMechanism* db, IKjywrInfo* agent) : db_(db), agent_(agent) {
    // The managers must exist before the lines below, because operator[] on a missing code would
    // quietly insert a nil pointer. Each category manager shares the object in the map, so a fault
    // set through Manager("SB0701") also hits calls that come in through YKYJ.
    for (const char* code : {"SB0701", "SB0702", "SB0703", "SB0636"})
        managers_[code] = new THostDeclareManager(code, db, agent);
    YKYJ = new THostYKYJCategoryManager(managers_["SB0701"].Get());
    FLSD = new THostFLSDCategoryManager(managers_["SB0702"].Get());
    FJM = new THostFJMCategoryManager(managers_["SB0703"].Get());
    XSGZR = managers_["SB0636"];
}

THostDeclareManager* THostDeclarations::Manager(const std::string& bblb) {
    // find, unlike operator[], adds no entry for an unknown code. The pointer returned is
    // borrowed; the map keeps the reference.
    auto it = managers_.find(bblb);
    return it == managers_.end() ? nullptr : it->second.Get();
}

void THostDeclarations::Add(const TDeclareRecord& r) {
    // No lookup comes first: OR IGNORE lets SQLite skip, without an error, a row that a uniqueness
    // constraint of the table rejects.
    auto command = NewCommand(
        db_.Get(), "INSERT OR IGNORE INTO SBZB (KJYWRID, DJXH, WYSBH, BBLB, SDYF, DECLARESTATE, "
                   "REPORTSTATE, JKZT, JKXX, FLAGS, DZSPHM, ISCLOUD, SBXH, ACTIVE) VALUES (:KJYWRID, "
                   ":DJXH, :WYSBH, :BBLB, :SDYF, :DECLARESTATE, :REPORTSTATE, :JKZT, :JKXX, :FLAGS, "
                   ":DZSPHM, :ISCLOUD, :SBXH, :ACTIVE)");
    Bind(command.Get(), u"KJYWRID", std::to_string(r.KJYWRID));
    Bind(command.Get(), u"DJXH", r.DJXH);
    Bind(command.Get(), u"WYSBH", r.WYSBH);
    Bind(command.Get(), u"BBLB", r.BBLB);
    Bind(command.Get(), u"SDYF", r.SDYF);
    Bind(command.Get(), u"DECLARESTATE", std::to_string(r.DECLARESTATE));
    Bind(command.Get(), u"REPORTSTATE", std::to_string(r.REPORTSTATE));
    Bind(command.Get(), u"JKZT", std::to_string(r.JKZT));
    Bind(command.Get(), u"JKXX", r.JKXX);
    Bind(command.Get(), u"FLAGS", std::to_string(r.FLAGS));
    Bind(command.Get(), u"DZSPHM", r.DZSPHM);
    Bind(command.Get(), u"ISCLOUD", r.ISCLOUD ? "1" : "0");
    Bind(command.Get(), u"SBXH", r.SBXH);
    Bind(command.Get(), u"ACTIVE", r.ACTIVE ? "1" : "0");
    if (!command->Execute()) throw rtl::Exception("写入申报信息失败：" + CommandError(command.Get()));
}

std::optional<TDeclareRecord> THostDeclarations::Find(const std::string& wysbh) {
    std::string sql;
    FormatSQL("SELECT * FROM SBZB WHERE KJYWRID=%d AND WYSBH=%q", {agent_->GetKJYWRID(), wysbh}, sql);
    auto records = ReadRecords(db_.Get(), sql);
    // An empty optional means that the row is absent; a failed query has already raised in
    // ReadRecords.
    if (records.empty()) return std::nullopt;
    return records.front();
}

// ---- Portal ----

void STDCALL THostPortal::UpdateTableField(const WideString& table, const WideString& djxh,
                                           const WideString& keyValue, const WideString& keyField,
                                           const WideString& extra, int32_t agentId) {
    // Starts as not written; only a successful Execute below changes that. The method returns
    // nothing and swallows exceptions, so this flag is the one trace of the outcome.
    TCall call{U8(table), U8(djxh), U8(keyValue), U8(keyField), U8(extra), agentId, false};
    try {
        // Names cannot be bound: only the declaration table and its key columns are taken.
        static const char* const kKeyFields[] = {"SDYF", "WYSBH"};
        bool known = call.table == "SBZB";
        bool field = false;
        for (const char* name : kKeyFields)
            field = field || call.keyField == name;
        // The key field becomes part of the SQL text, so this check must come before the command
        // is built. An unknown table or field runs no SQL, yet the call is still recorded.
        if (known && field) {
            auto command =
                NewCommand(db_.Get(), "UPDATE SBZB SET LASTUPDATE=:STAMP WHERE KJYWRID=:KJYWRID AND "
                                      "DJXH=:DJXH AND " +
                                          call.keyField + "=:KEYVALUE");
            Bind(command.Get(), u"STAMP", rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", rtl::Now()));
            Bind(command.Get(), u"KJYWRID", std::to_string(agentId));
            Bind(command.Get(), u"DJXH", call.djxh);
            Bind(command.Get(), u"KEYVALUE", call.keyValue);
            call.written = command->Execute();
        }
    } catch (...) {
        call.written = false;
    }
    if (keepCalls_) calls_.push_back(std::move(call));
}

// ---- Settings ----

void STDCALL THostSettings::ReadString(const WideString& section, const WideString& key,
                                       const WideString& defaultValue, WideString& value) {
    // A missing key yields the caller's default without storing it, so a later read may pass a
    // different one.
    auto it = values_.find({section, key});
    value = it == values_.end() ? defaultValue : it->second;
}

void STDCALL THostSettings::WriteString(const WideString& section, const WideString& key,
                                        const WideString& value) {
    values_[{section, key}] = value;
}

// ---- Folders ----

THostFolders::THostFolders() : temp_(MakePrivateFolder({}, "qortmp") + "/") {}

THostFolders::~THostFolders() {
    RemoveFolder(temp_);
}

} // namespace host
