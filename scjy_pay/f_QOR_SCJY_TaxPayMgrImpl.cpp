// The payment manager's registration, error information and helpers, the payment
// condition, and the operations on the payment table QOR_SCJY_JKZB: the load with its
// attachments, save, delete, the check before a payment and the status texts.
#include "f_QOR_SCJY_TaxPayMgrImpl.h"

#include <algorithm>
#include <exception>
#include <map>
#include <stdexcept>
#include <string_view>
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
    TRowReader(IDBQuery* query, std::initializer_list<const char16_t*> names) : names_(names) {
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
    // The same text in a buffer of the reader, valid until the next call: for a value that is
    // copied at once, it saves making a string per column and row.
    const WideString& TextNow(size_t column) const {
        scratch_.clear();
        if (columns_[column]) columns_[column]->AsString(scratch_);
        return scratch_;
    }
    int32_t Integer(size_t column) const {
        if (!columns_[column]) return 0;
        int32_t value = columns_[column]->AsInteger();
        RaiseIfUnread(column);
        return value;
    }
    rtl::Currency Amount(size_t column) const {
        if (!columns_[column]) return {};
        rtl::Currency value = columns_[column]->AsCurrency();
        RaiseIfUnread(column);
        return value;
    }

private:
    // A stored value that is not of its column's kind fails its row rather than reading as 0;
    // the column is named, as the database's text names only the value.
    void RaiseIfUnread(size_t column) const {
        WideString error;
        columns_[column]->GetLastError(error);
        if (!error.empty()) throw rtl::EConvertError(rtl::U8(names_[column]) + ": " + rtl::U8(error));
    }

    std::vector<const char16_t*> names_;
    com::ComPtr<IDBFields> fields_;
    std::vector<com::ComPtr<IDBField>> columns_;
    mutable WideString scratch_;
};

// The agreement columns in the order of the item's fields (the table's order after KJYWRID).
constexpr std::initializer_list<const char16_t*> kSFXYColumns = {
    u"NSRID",  u"SFXYDJUUID", u"DJXH",     u"SKSSSWJGDM", u"SFXYH",  u"YHHBDM",
    u"YHHBMC", u"YHYYWDDM",   u"XZQHSZDM", u"QSYHHH",     u"KHYHHH", u"JKZH",
    u"JKZHMC", u"SFXYZTDM",   u"SFXYYZXX", u"SFXYYZTGRQ", u"PKBZ",   u"SJTBSJ"};

using TAgreementTexts = decltype(TSCJYSFXYItem::Texts);

TAgreementTexts AgreementTexts(const TRowReader& row) {
    static_assert(kSFXYColumns.size() == TSCJYSFXYItem::TextCount);
    return TAgreementTexts::Make([&](size_t i) { return std::u16string_view(row.TextNow(i)); });
}

// An agreement of its own with the texts read; it shares their buffer until it changes one.
com::ComPtr<ISCJYSFXYItem> AgreementOf(const TAgreementTexts& texts) {
    com::ComPtr<TSCJYSFXYItem> a(new TSCJYSFXYItem());
    a->Texts = texts;
    return a;
}

constexpr std::initializer_list<const char16_t*> kJKZBColumns = {
    u"NSRID", u"SKSSQQ", u"SKSSQZ", u"BBLB",  u"SBLX",       u"SBXH", u"JKLX",
    u"JKZT",  u"JKSJ",   u"JKFKXX", u"YBLSH", u"SFXYDJUUID", u"DYCS", u"YHDDZSPHM"};

void FillPayItem(ISCJYTaxPayItem* item, const TRowReader& row) {
    item->SetNSRID(row.TextNow(0));
    item->SetSKSSQQ(row.TextNow(1));
    item->SetSKSSQZ(row.TextNow(2));
    item->SetBBLB(row.Integer(3));
    item->SetSBLX(row.Integer(4));
    item->SetSBXH(row.TextNow(5));
    item->SetJKLX(row.Integer(6));
    item->SetJKZT(row.Integer(7));
    item->SetJKSJ(row.TextNow(8));
    item->SetJKFKXX(row.TextNow(9));
    item->SetYBLSH(row.TextNow(10));
    item->SetSFXYDJUUID(row.TextNow(11));
    item->SetDYCS(row.Integer(12));
    item->SetYHDDZSPHM(row.TextNow(13));
    scjy::RememberStoredPayState(item);
}

// Names a payment-table row by the texts of its identity, which always read.
std::string UnreadRowText(const TRowReader& row) {
    return rtl::Format("NSRID:%s SKSSQQ:%s SKSSQZ:%s SBXH:%s ",
                       {row.Text(0), row.Text(1), row.Text(2), row.Text(5)});
}

// A row the load leaves out: logged, and a line of the load's error text.
void AddUnreadRow(const TRowReader& row, const std::exception& e, std::string& unreadRows) {
    const std::string line = OperationTag("LoadTaxPayItems") + UnreadRowText(row) + rtl::ExceptionMessage(e);
    LogError(line);
    unreadRows += line + scjy::kLineEnd;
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

// A key text of a loaded item where it lies (the load's items are ours), else a copy of it.
std::u16string_view NsridOf(ISCJYTaxPayItem* item, WideString& copy) {
    if (auto* own = dynamic_cast<TSCJYTaxPayItem*>(item)) return own->NSRID;
    return copy = item->GetNSRID();
}
std::u16string_view SbxhOf(ISCJYTaxPayItem* item, WideString& copy) {
    if (auto* own = dynamic_cast<TSCJYTaxPayItem*>(item)) return own->SBXH;
    return copy = item->GetSBXH();
}

// Texts of one load and the first value stored under each: the texts lie in one buffer and the
// slots in one array (open addressing), so a look-up touches few places in memory and the whole
// goes in a few frees, where a map of strings makes and frees blocks for every entry.
class TTextIndex {
public:
    struct TSpan {
        uint32_t offset = 0, length = 0;
    };
    void Reserve(size_t count) {
        Grow(count);
        entries_.reserve(count);
    }
    // Keeps text in the buffer; its place stays valid for the index's life.
    TSpan Keep(std::u16string_view text) {
        if (text.size() > kNoSlot || texts_.size() > kNoSlot - text.size())
            throw std::length_error("The texts of the load are too large.");
        TSpan span{static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(text.size())};
        texts_.append(text);
        return span;
    }
    std::u16string_view View(TSpan span) const {
        return std::u16string_view(texts_).substr(span.offset, span.length);
    }
    // Stores value under key unless the key has one already; answers whether it was stored.
    bool Insert(std::u16string_view key, uint32_t value) {
        if ((entries_.size() + 1) * 2 > slots_.size()) Grow(entries_.size() + 1);
        const uint32_t hash = Hash(key);
        for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            TSlot& slot = slots_[i];
            if (slot.entry == kNoSlot) {
                slot = {hash, static_cast<uint32_t>(entries_.size())};
                entries_.push_back({Keep(key), value});
                return true;
            }
            if (slot.hash == hash && View(entries_[slot.entry].key) == key) return false;
        }
    }
    // A key kept ahead of its storing, with its hash.
    struct TKept {
        TSpan key;
        uint32_t hash;
    };
    TKept KeepKey(std::u16string_view key) { return {Keep(key), Hash(key)}; }
    // Asks for the slot of a key that is stored soon: past some 10,000 keys the slots no longer
    // lie in the caches, and a store would wait for its slot.
    void Fetch(const TKept& key) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[key.hash & (slots_.size() - 1)]);
    }
    // Stores value under the kept key unless the key has one already; answers the value stored
    // under the key (valid until the next store) and whether it is value.
    std::pair<uint32_t*, bool> Emplace(const TKept& kept, uint32_t value) {
        if ((entries_.size() + 1) * 2 > slots_.size()) Grow(entries_.size() + 1);
        const std::u16string_view key = View(kept.key);
        for (size_t i = kept.hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            TSlot& slot = slots_[i];
            if (slot.entry == kNoSlot) {
                slot = {kept.hash, static_cast<uint32_t>(entries_.size())};
                entries_.push_back({kept.key, value});
                return {&entries_.back().value, true};
            }
            if (slot.hash == kept.hash && View(entries_[slot.entry].key) == key)
                return {&entries_[slot.entry].value, false};
        }
    }
    // The value stored under key, or nullptr; valid until the next Insert.
    const uint32_t* Find(std::u16string_view key) const {
        if (entries_.empty()) return nullptr;
        // The rows of a load mostly come in or against the order the keys were stored in (an
        // investor's rows follow each other, and tables are read newest or oldest first), so
        // the keys beside the last one found are tried first: memory read in order, where
        // the slots of 100,000 keys are read at random.
        for (size_t at : {last_, last_ + 1, last_ - 1}) {
            if (at < entries_.size() && View(entries_[at].key) == key) {
                last_ = at;
                return &entries_[at].value;
            }
        }
        const uint32_t hash = Hash(key);
        for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const TSlot& slot = slots_[i];
            if (slot.entry == kNoSlot) return nullptr;
            if (slot.hash == hash && View(entries_[slot.entry].key) == key) {
                last_ = slot.entry;
                return &entries_[slot.entry].value;
            }
        }
    }

private:
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
    // Eight bytes: the slots of 100,000 keys take 2 MiB.
    struct TSlot {
        uint32_t hash = 0;
        uint32_t entry = kNoSlot; // in entries_; kNoSlot: a free slot
    };
    struct TEntry {
        TSpan key;
        uint32_t value;
    };
    static uint32_t Hash(std::u16string_view key) {
        const size_t hash = std::hash<std::u16string_view>()(key);
        return static_cast<uint32_t>(hash ^ (hash >> 32));
    }
    // At most half the slots used, a power of two of them.
    void Grow(size_t count) {
        size_t size = 16;
        while (size < count * 2)
            size *= 2;
        if (size <= slots_.size()) return;
        std::vector<TSlot> old(size);
        old.swap(slots_);
        for (const TSlot& slot : old) {
            if (slot.entry == kNoSlot) continue;
            size_t i = slot.hash & (size - 1);
            while (slots_[i].entry != kNoSlot)
                i = (i + 1) & (size - 1);
            slots_[i] = slot;
        }
    }

    std::vector<TSlot> slots_;
    std::vector<TEntry> entries_; // in the order stored
    std::u16string texts_;
    mutable size_t last_ = 0; // the entry found last
};

// Walks the rows of query twice: first keeping the text of the key column of every row in
// index, then storing each key in the order of the rows, with the slots of the keys a few rows
// ahead asked for meanwhile. On every row each(stored, isNew) is called with the value stored
// under the row's key: valueIfNew() for the first row of a key, stored earlier for the others.
template <class ValueIfNew, class Each>
void IndexRows(IDBQuery* query, const TRowReader& row, size_t column, TTextIndex& index,
               ValueIfNew&& valueIfNew, Each&& each) {
    constexpr size_t kAhead = 16;
    const auto count = static_cast<size_t>(std::max(query->RecordCount(), 0));
    index.Reserve(count);
    std::vector<TTextIndex::TKept> keys;
    keys.reserve(count);
    for (query->First(); !query->Eof(); query->Next())
        keys.push_back(index.KeepKey(row.TextNow(column)));
    for (size_t k = 0; k < kAhead && k < keys.size(); ++k)
        index.Fetch(keys[k]);
    size_t k = 0;
    for (query->First(); !query->Eof() && k < keys.size(); query->Next(), ++k) {
        if (k + kAhead < keys.size()) index.Fetch(keys[k + kAhead]);
        auto [stored, isNew] = index.Emplace(keys[k], valueIfNew());
        each(*stored, isNew);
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

TSCJYTaxPayManager::TSCJYTaxPayManager() = default;

// ---- Shared helpers ----

com::ComPtr<IDBCommand> TSCJYTaxPayManager::NewCommand(com::ComPtr<IDBParams>& params) {
    com::ComPtr<IDBMechanism> db;
    GetDBMechanism(db);
    com::ComPtr<IDBCommand> command;
    db->CreateCommand(nullptr, &command);
    command->GetParams(params.ClearAndGetAddressOf());
    return command;
}

bool TSCJYTaxPayManager::RunCommand(IDBCommand* command, const WideString& sql, std::string& error,
                                    int32_t* rowsAffected) {
    error.clear();
    if (rowsAffected) *rowsAffected = 0;
    command->SetSQL(sql);
    if (command->Execute()) {
        if (rowsAffected) *rowsAffected = command->RowsAffected();
        return true;
    }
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

// The attachments of one load. Each kind is read with one query over the agent's rows the
// first time an item needs it and handed to the items from memory, so a load runs a fixed
// number of statements at any size and the texts repeat from load to load. Every item gets
// what its own select would have given: the same rows in the same order, and a failed read
// is reported for each item that needed it.
struct TSCJYTaxPayManager::TLoadAttachments {
    // How a read went: not yet run, failed with the database's text, or raised.
    struct TRead {
        bool done = false;
        std::string error;
        std::exception_ptr raised;
        // Rethrows what the read raised, for the item's own loader to report; false when it failed.
        bool Usable() const {
            if (raised) std::rethrow_exception(raised);
            return error.empty();
        }
    };
    template <class Fill> static void Run(TRead& read, Fill&& fill) {
        if (read.done) return;
        read.done = true;
        try {
            fill(read.error);
        } catch (...) {
            read.raised = std::current_exception();
        }
    }

    // The agreements are read once, as texts. Each item gets agreements of its own, since a
    // caller may change one item's agreement through its list; they share the texts read,
    // which nobody changes.
    struct TAgreementRange {
        size_t first, end; // in agreementRows
    };
    TRead agreementsRead;
    std::vector<TAgreementTexts> agreementRows; // by NSRID, then rowid
    std::vector<TAgreementRange> agreementRanges;
    TTextIndex agreementsOf; // NSRID: its entry in agreementRanges

    TRead lastUsedRead;
    std::vector<TTextIndex::TSpan> lastUsed; // SFXYDJUUID texts among lastUsedOf's
    TTextIndex lastUsedOf;                   // NSRID: its entry in lastUsed

    struct TVoucher {
        rtl::Currency ybtse, znj;
    };
    TRead vouchersRead;
    std::vector<TVoucher> vouchers;
    TTextIndex voucherOf;                           // YHDDZSPHM: the first row's amounts in vouchers
    std::map<uint32_t, std::string> unreadVouchers; // an entry of vouchers: why it could not be read

    // The SBXH is the key itself, so only the other columns are kept.
    struct TArrears {
        TTextIndex::TSpan ybtskxh, skssswjgdm, version;
        rtl::Currency ybtye, znj;
    };
    TRead arrearsRead;
    std::vector<TArrears> arrears;
    TTextIndex arrearsOf;                          // SBXH: its row in arrears, texts among the index's
    std::map<uint32_t, std::string> unreadArrears; // an entry of arrears: why it could not be read

    // The assessed-information records of each period the items name, asked for once; nil
    // when the manager could not be had or refused that period.
    bool recordsManagerFetched = false;
    com::ComPtr<ISCJYHDXXManager> recordsManager;
    std::map<std::pair<WideString, WideString>, com::ComPtr<ISCJYHDXXItems>> recordsOfPeriod;
    decltype(recordsOfPeriod)::iterator lastPeriod = recordsOfPeriod.end();

    WideString scratch; // a text handed to an item's setter, which copies it
};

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

    com::ComPtr<IDBQuery> query;
    std::string error;
    if (!OpenQuery(LoadSQL(cond.Get(), "*"), query, error)) {
        SetErrorText(error);
        LogError(OperationTag("LoadTaxPayItems") + error);
        return -1;
    }
    TLoadAttachments loaded;
    TRowReader row(query.Get(), kJKZBColumns);
    std::string unreadRows;
    for (query->First(); !query->Eof(); query->Next()) {
        com::ComPtr<ISCJYTaxPayItem> item(new TSCJYTaxPayItem());
        // A row that cannot be read is left out alone: filled half, it could show a paid
        // declaration as payable, and failing the load would hide every other payment.
        try {
            FillPayItem(item.Get(), row);
        } catch (const std::exception& e) {
            AddUnreadRow(row, e, unreadRows);
            SetErrorText(unreadRows);
            continue;
        }
        items->Add(item.Get());
        if (Holds(channels, SCJYJKLX::Agreement)) {
            LoadSFXYItemsOf(item.Get(), loaded);
            LoadLastUsedSFXYOf(item.Get(), loaded);
        }
        if (Holds(channels, SCJYJKLX::BankVoucher) && !item->GetYHDDZSPHM().empty())
            LoadYHDJKXXOf(item.Get(), loaded);
        if (Holds(channels, SCJYJKLX::CardNetwork) && item->GetJKZT() == SCJYJKZT::NotPaid &&
            item->GetJKLX() != SCJYJKLX::None)
            LoadQSXXOf(item.Get(), loaded);
        AttachInvestorRecord(item.Get(), loaded);
    }
    return 0;
}

void TSCJYTaxPayManager::LoadSFXYItemsOf(ISCJYTaxPayItem* item, TLoadAttachments& loaded) {
    // Named once, not made for every item.
    static constexpr std::string_view tag = "[TSCJYTaxPayManager._LoadSFXYItems]";
    RunLoader(
        tag,
        [&] {
            TLoadAttachments::Run(loaded.agreementsRead, [&](std::string& error) {
                std::string sql;
                // The order of the index that a select of one investor's rows walks.
                FormatSQL("select * from QOR_SCJY_SFXY where KJYWRID = %d order by NSRID, rowid", {AgentId()},
                          sql);
                com::ComPtr<IDBQuery> query;
                if (!OpenQuery(sql, query, error)) return;
                TRowReader row(query.Get(), kSFXYColumns);
                loaded.agreementRows.reserve(static_cast<size_t>(std::max(query->RecordCount(), 0)));
                IndexRows(
                    query.Get(), row, TSCJYSFXYItem::NSRID, loaded.agreementsOf,
                    [&] { return static_cast<uint32_t>(loaded.agreementRanges.size()); },
                    [&](uint32_t range, bool isNew) {
                        loaded.agreementRows.push_back(AgreementTexts(row));
                        const size_t end = loaded.agreementRows.size();
                        if (isNew)
                            loaded.agreementRanges.push_back({end - 1, end});
                        else
                            loaded.agreementRanges[range].end = end;
                    });
            });
            com::ComPtr<ISCJYSFXYItems> agreements;
            item->GetSCJYSFXYItems(&agreements);
            if (!agreements) {
                agreements = new TSCJYSFXYItems();
                item->SetSCJYSFXYItems(agreements.Get());
            }
            if (!loaded.agreementsRead.Usable()) {
                SetErrorText(loaded.agreementsRead.error);
                LogError(std::string(tag) + loaded.agreementsRead.error);
                return;
            }
            WideString copy;
            const uint32_t* found = loaded.agreementsOf.Find(NsridOf(item, copy));
            if (!found) return;
            const auto& range = loaded.agreementRanges[*found];
            for (size_t r = range.first; r < range.end; ++r)
                agreements->Add(AgreementOf(loaded.agreementRows[r]).Get());
        },
        ErrorSink());
}

void TSCJYTaxPayManager::LoadLastUsedSFXYOf(ISCJYTaxPayItem* item, TLoadAttachments& loaded) {
    RunLoader("[_LoadLastUsedSFXY]", [&] {
        TLoadAttachments::Run(loaded.lastUsedRead, [&](std::string& error) {
            std::string sql;
            // Each investor's rows of the latest period, the newest first: the first one counts.
            FormatSQL("select NSRID, SFXYDJUUID from QOR_SCJY_JKZB as J where KJYWRID = %d and SKSSQZ = "
                      "(select max(SKSSQZ) from QOR_SCJY_JKZB where KJYWRID = J.KJYWRID and NSRID = J.NSRID) "
                      "order by rowid desc",
                      {AgentId()}, sql);
            com::ComPtr<IDBQuery> query;
            if (!OpenQuery(sql, query, error)) return;
            TRowReader row(query.Get(), {u"NSRID", u"SFXYDJUUID"});
            IndexRows(
                query.Get(), row, 0, loaded.lastUsedOf,
                [&] { return static_cast<uint32_t>(loaded.lastUsed.size()); },
                [&](uint32_t, bool isNew) {
                    // The newest row of the latest period counts.
                    if (isNew) loaded.lastUsed.push_back(loaded.lastUsedOf.Keep(row.TextNow(1)));
                });
        });
        if (!loaded.lastUsedRead.Usable()) {
            SetErrorText(loaded.lastUsedRead.error);
            LogError(OperationTag("_LoadLastUsedSFXY") + loaded.lastUsedRead.error);
            return;
        }
        com::ComPtr<ISCJYSFXYItems> agreements;
        item->GetSCJYSFXYItems(&agreements);
        WideString copy;
        const uint32_t* used = loaded.lastUsedOf.Find(NsridOf(item, copy));
        if (!used || !agreements || agreements->Count() <= 0) return;
        com::ComPtr<ISCJYSFXYItem> found;
        loaded.scratch.assign(loaded.lastUsedOf.View(loaded.lastUsed[*used]));
        agreements->FindBySFXYDJUUID(loaded.scratch, &found);
        if (found) item->SetSFXYDJUUID(found->GetSFXYDJUUID());
    });
}

void TSCJYTaxPayManager::LoadYHDJKXXOf(ISCJYTaxPayItem* item, TLoadAttachments& loaded) {
    RunLoader("[_LoadYHDJKXX]", [&] {
        TLoadAttachments::Run(loaded.vouchersRead, [&](std::string& error) {
            std::string sql;
            // The index order: rows of one voucher number stay in rowid order, so the first of
            // each is the one its own select gives first, and nothing is sorted.
            FormatSQL("select YHDDZSPHM, YBTSE, ZNJ from QOR_SCJY_YHDJKPZXX where KJYWRID = %d "
                      "order by YHDDZSPHM, rowid",
                      {AgentId()}, sql);
            com::ComPtr<IDBQuery> query;
            if (!OpenQuery(sql, query, error)) return;
            TRowReader row(query.Get(), {u"YHDDZSPHM", u"YBTSE", u"ZNJ"});
            for (query->First(); !query->Eof(); query->Next()) {
                const auto at = static_cast<uint32_t>(loaded.vouchers.size());
                if (!loaded.voucherOf.Insert(row.TextNow(0), at)) continue;
                loaded.vouchers.emplace_back();
                try {
                    loaded.vouchers.back() = {row.Amount(1), row.Amount(2)};
                } catch (const std::exception& e) {
                    loaded.unreadVouchers.emplace(at, rtl::ExceptionMessage(e));
                }
            }
        });
        if (!loaded.vouchersRead.Usable()) {
            SetErrorText(loaded.vouchersRead.error);
            LogError(OperationTag("_LoadYHDJKXX") + loaded.vouchersRead.error);
            return;
        }
        const uint32_t* found = loaded.voucherOf.Find(item->GetYHDDZSPHM());
        if (!found) return;
        // Only the item of an unreadable row fails, as its own select would have.
        if (auto unread = loaded.unreadVouchers.find(*found); unread != loaded.unreadVouchers.end())
            throw rtl::EConvertError(unread->second);
        const auto& voucher = loaded.vouchers[*found];
        com::ComPtr<ISCJYQSXXItem> arrears;
        item->GetSCJYQSXXItem(&arrears);
        arrears->SetYBTYE(voucher.ybtse);
        arrears->SetZNJ(voucher.znj);
    });
}

void TSCJYTaxPayManager::LoadQSXXOf(ISCJYTaxPayItem* item, TLoadAttachments& loaded) {
    static constexpr std::string_view tag = "[TSCJYTaxPayManager._LoadQSXX]";
    RunLoader(tag, [&] {
        TLoadAttachments::Run(loaded.arrearsRead, [&](std::string& error) {
            std::string sql;
            FormatSQL("select * from QOR_SCJY_QSXX where KJYWRID = %d order by rowid", {AgentId()}, sql);
            com::ComPtr<IDBQuery> query;
            if (!OpenQuery(sql, query, error)) return;
            TRowReader row(query.Get(), {u"SBXH", u"YBTSKXH", u"YBTYE", u"ZNJ", u"SKSSSWJGDM", u"VERSION"});
            loaded.arrears.reserve(static_cast<size_t>(std::max(query->RecordCount(), 0)));
            TTextIndex& texts = loaded.arrearsOf;
            IndexRows(
                query.Get(), row, 0, texts, [&] { return static_cast<uint32_t>(loaded.arrears.size()); },
                [&](uint32_t at, bool isNew) {
                    if (!isNew) return;
                    auto& a = loaded.arrears.emplace_back();
                    a.ybtskxh = texts.Keep(row.TextNow(1));
                    a.skssswjgdm = texts.Keep(row.TextNow(4));
                    a.version = texts.Keep(row.TextNow(5));
                    try {
                        a.ybtye = row.Amount(2);
                        a.znj = row.Amount(3);
                    } catch (const std::exception& e) {
                        loaded.unreadArrears.emplace(at, rtl::ExceptionMessage(e));
                    }
                });
        });
        if (!loaded.arrearsRead.Usable()) {
            SetErrorText(loaded.arrearsRead.error);
            LogError(std::string(tag) + loaded.arrearsRead.error);
            return;
        }
        WideString copy;
        const std::u16string_view sbxh = SbxhOf(item, copy);
        const uint32_t* found = loaded.arrearsOf.Find(sbxh);
        if (!found) return;
        if (auto unread = loaded.unreadArrears.find(*found); unread != loaded.unreadArrears.end())
            throw rtl::EConvertError(unread->second);
        const auto& a = loaded.arrears[*found];
        const TTextIndex& texts = loaded.arrearsOf;
        com::ComPtr<ISCJYQSXXItem> arrears;
        item->GetSCJYQSXXItem(&arrears);
        if (auto* own = dynamic_cast<TSCJYQSXXItem*>(arrears.Get())) {
            // The four texts in one step: one block, where four setters would make four.
            own->Texts = decltype(own->Texts)::Of(
                {sbxh, texts.View(a.ybtskxh), texts.View(a.skssswjgdm), texts.View(a.version)});
            own->YBTYE = a.ybtye;
            own->ZNJ = a.znj;
            own->FetchState = 0;
            return;
        }
        arrears->SetSBXH(WideString(sbxh));
        arrears->SetYBTSKXH(loaded.scratch.assign(texts.View(a.ybtskxh)));
        arrears->SetYBTYE(a.ybtye);
        arrears->SetZNJ(a.znj);
        arrears->SetSKSSSWJGDM(loaded.scratch.assign(texts.View(a.skssswjgdm)));
        arrears->SetVERSION(loaded.scratch.assign(texts.View(a.version)));
        arrears->SetFetchState(0);
    });
}

void TSCJYTaxPayManager::AttachInvestorRecord(ISCJYTaxPayItem* item, TLoadAttachments& loaded) {
    auto* own = dynamic_cast<TSCJYTaxPayItem*>(item);
    if (own) {
        own->TZZItem = InvestorRecordOf(own->SKSSQQ, own->SKSSQZ, own->NSRID, loaded);
    } else {
        item->SetTZZItem(
            InvestorRecordOf(item->GetSKSSQQ(), item->GetSKSSQZ(), item->GetNSRID(), loaded).Get());
    }
}

com::ComPtr<IHDXXTZZItem> TSCJYTaxPayManager::InvestorRecordOf(const WideString& skssqq,
                                                               const WideString& skssqz,
                                                               const WideString& nsrid,
                                                               TLoadAttachments& loaded) {
    com::ComPtr<IHDXXTZZItem> investor;
    if (!loaded.recordsManagerFetched) {
        loaded.recordsManagerFetched = true;
        GetHDXXManager(loaded.recordsManager);
    }
    // The getter has logged a missing manager; the item then shows the taxpayer manager's name.
    if (!loaded.recordsManager) return investor;
    // Rows of one period mostly follow each other: the last period's records are tried first.
    auto found = loaded.lastPeriod;
    if (found == loaded.recordsOfPeriod.end() || found->first.first != skssqq ||
        found->first.second != skssqz)
        found = loaded.recordsOfPeriod.find(std::make_pair(skssqq, skssqz));
    if (found == loaded.recordsOfPeriod.end()) {
        com::ComPtr<ISCJYHDXXItems> records;
        if (loaded.recordsManager->LoadHDXXItems(skssqq, skssqz, AgentId(), 0, &records) != 0)
            records = nullptr;
        found = loaded.recordsOfPeriod.emplace(std::make_pair(skssqq, skssqz), std::move(records)).first;
    }
    loaded.lastPeriod = found;
    if (!found->second) return investor;
    com::ComPtr<ISCJYHDXXItem> record;
    found->second->FindByNSRID(nsrid, &record);
    if (record) record->GetTZZItem(&investor);
    return investor;
}

std::string TSCJYTaxPayManager::LoadSQL(ISCJYTaxPayCondition* condition, std::string_view columns) {
    std::string sql;
    FormatSQL(" from QOR_SCJY_JKZB where KJYWRID = %d", {AgentId()}, sql);
    return "select " + std::string(columns) + sql + ConditionFilter(condition) + " order by rowid desc";
}

namespace {

// The columns the record download reads; the ones a load reads as numbers are read too, so
// that a row the load leaves out as unreadable is left out here as well.
constexpr std::initializer_list<const char16_t*> kRecordKeyColumns = {
    u"NSRID", u"SKSSQQ", u"SKSSQZ", u"BBLB", u"SBLX", u"SBXH", u"JKLX", u"JKZT", u"DYCS"};

} // namespace

int32_t TSCJYTaxPayManager::LoadRecordKeys(ISCJYTaxPayCondition* condition, std::vector<TRecordKey>& keys) {
    return GuardedOperation(
        OperationName("LoadTaxPayItems"), -1,
        [&] {
            keys.clear();
            com::ComPtr<ISCJYTaxPayCondition> cond(condition);
            if (!cond) {
                cond = new TSCJYTaxPayCondition();
                cond->SetIncludeSettled(true);
            }
            std::string columns;
            for (const char16_t* name : kRecordKeyColumns)
                columns += (columns.empty() ? "" : ", ") + rtl::U8(name);
            com::ComPtr<IDBQuery> query;
            std::string error;
            if (!OpenQuery(LoadSQL(cond.Get(), columns), query, error)) {
                SetErrorText(error);
                LogError(OperationTag("LoadTaxPayItems") + error);
                return -1;
            }
            keys.reserve(static_cast<size_t>(std::max(query->RecordCount(), 0)));
            TLoadAttachments loaded;
            TRowReader row(query.Get(), kRecordKeyColumns);
            std::string unreadRows;
            for (query->First(); !query->Eof(); query->Next()) {
                TRecordKey key;
                try {
                    key.BBLB = row.Integer(3);
                    row.Integer(4);
                    row.Integer(6);
                    row.Integer(7);
                    row.Integer(8);
                } catch (const std::exception& e) {
                    AddUnreadRow(row, e, unreadRows);
                    SetErrorText(unreadRows);
                    continue;
                }
                key.NSRID = row.TextNow(0);
                key.SKSSQQ = row.TextNow(1);
                key.SKSSQZ = row.TextNow(2);
                key.SBXH = row.TextNow(5);
                key.TZZItem = InvestorRecordOf(key.SKSSQQ, key.SKSSQZ, key.NSRID, loaded);
                keys.push_back(std::move(key));
            }
            return 0;
        },
        ErrorSink());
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
            // Bound values: the statement is compiled once and kept, however many items are saved.
            static const WideString sql =
                W(std::string("replace into QOR_SCJY_JKZB ") + scjy::kPayRowColumnsAndValues);
            // Through the counted reference: a nil item raises, and the guard reports it.
            ISCJYTaxPayItem* row = &*it;
            std::string error;
            const bool saved = ExecuteCommand(
                sql, [&](scjy::TParamBinder& bind) { scjy::BindPayRow(bind, AgentId(), row, nullptr); },
                error);
            if (!saved) {
                SetError(scjy::kDatabaseCode, scjy::kDatabaseFailText);
                LogError(OperationTag("SaveTaxPayItem") + "保存缴款信息失败。" + rtl::U8(sql));
                LogDetail(rtl::U8(sql), error);
                return -1;
            }
            scjy::RememberStoredPayState(it.Get());
            return 0;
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
