/*
 * Turns typed parameter values into the forms that SQLite stores, and runs a command's SQL text
 * with them. A value goes from AddParam through Slot, which finds or opens an entry in the list,
 * to ConvertValue, which fills the entry or leaves a message in it; Bind then puts the entries on
 * a prepared statement by name. So a value that does not fit its data type is no failure of the
 * adding call: it comes out when Bind meets the entry. The command and its parameter object share
 * one list, and Run passes it with the text to the database and turns exceptions into the last
 * error text.
 */
#include "HostDatabaseCommand.h"

#include <sqlite3.h>

#include "HostDatabaseValue.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace host {
namespace {

using Entry = TDBParamList::Entry;
using Storage = Entry::Storage;

// Only a to z are folded, so the bytes of other UTF-8 letters must match exactly: "id" meets "ID",
// but a small accented letter does not meet its capital.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The name without its colon, into out (reusing its buffer).
void ParamNameInto(const WideString& name, std::string& out) {
    // Only one colon goes: ":ID" and "ID" both give "ID", while "::ID" gives ":ID".
    std::u16string_view n(name);
    if (!n.empty() && n[0] == u':') n.remove_prefix(1);
    dbvalue::WideToUtf8Into(n, out);
}

void SetInteger(Entry& e, int64_t v) {
    e.storage = Storage::Integer;
    e.integer = v;
}

// kScale raw units make 1.0, so a raw value of 5 * kScale / 2 is stored as 2.5.
void SetAmount(Entry& e, rtl::Currency v) {
    e.storage = Storage::Float;
    e.real = static_cast<double>(v.Raw()) / rtl::Currency::kScale;
}

void SetText(Entry& e, std::string_view v) {
    e.storage = Storage::Text;
    e.text.assign(v);
}

// A text value in place, without a string of its own; a lone surrogate refuses the parameter.
void SetTextOf(Entry& e, const WideString& v) {
    // The storage changes only after the conversion has succeeded; a throw leaves the entry a
    // null.
    dbvalue::WideToUtf8StrictInto(v, e.text);
    e.storage = Storage::Text;
}

// The storage stays the null that Slot set; the message alone marks the entry as refused, and Bind
// looks at it first.
void Refuse(Entry& e, const char* what, const std::string& given) {
    e.error = rtl::Format("Parameter %s: \"%s\" is not %s.", {e.name, given, std::string(what)});
}

std::string TextOf(const TDBValue& v) {
    switch (v.GetKind()) {
    case TDBValue::Kind::Integer:
        return std::to_string(v.AsInt64());
    case TDBValue::Kind::Amount:
        return rtl::FormatMoney(v.AsCurrency(), 4);
    case TDBValue::Kind::Text:
        return rtl::WideToUtf8Strict(v.AsText()); // a lone surrogate refuses the parameter
    case TDBValue::Kind::Null:
        break;
    }
    return {};
}

} // namespace

// Entries past count_ are left from earlier use: after Clear the next name overwrites items_[0]
// and keeps its buffers. A name set again in another case keeps its first spelling. The reference
// holds only until the next call, as emplace_back may move the entries.
Entry& TDBParamList::Slot(std::string_view name) {
    Entry* e = nullptr;
    for (size_t i = 0; i < count_ && !e; ++i)
        if (SameNameIgnoringCase(items_[i].name, name)) e = &items_[i];
    if (!e) {
        if (count_ == items_.size()) {
            if (items_.empty()) items_.reserve(16);
            items_.emplace_back();
        }
        e = &items_[count_];
        // Counted only once the name is in place: if the copy throws, the entry stays outside the
        // list.
        e->name.assign(name);
        ++count_;
    }
    // A second value for the same name must not inherit the text or the error of the first.
    e->storage = Storage::Null;
    e->integer = 0;
    e->real = 0;
    e->text.clear();
    e->error.clear();
    return *e;
}

// The entry is known by its address. It trades places with the last one, so its buffers stay for
// later use, but the order changes: dropping A from A, B, C leaves C, B.
void TDBParamList::Drop(const Entry& entry) {
    for (size_t i = 0; i < count_; ++i)
        if (&items_[i] == &entry) {
            std::swap(items_[i], items_[count_ - 1]);
            --count_;
            return;
        }
}

void TDBParamList::ReadyForReuse() {
    count_ = 0;
    constexpr size_t kKeptEntries = 32, kKeptText = 4096;
    if (items_.size() > kKeptEntries) items_.resize(kKeptEntries);
    for (auto& e : items_) {
        // Clearing would keep the capacity; the swap with a temporary string frees the block.
        if (e.text.capacity() > kKeptText) std::string().swap(e.text);
        if (e.error.capacity() > kKeptText) std::string().swap(e.error);
    }
}

const Entry* TDBParamList::Find(std::string_view name, size_t hint) const {
    // Values are mostly added in the order of the statement's markers.
    if (hint < count_ && SameNameIgnoringCase(items_[hint].name, name)) return &items_[hint];
    for (size_t i = 0; i < count_; ++i)
        if (SameNameIgnoringCase(items_[i].name, name)) return &items_[i];
    return nullptr;
}

// Stops at the first parameter that fails, with those before it already bound. An entry that no
// marker of the statement asks for is passed over without an error.
bool TDBParamList::Bind(sqlite3_stmt* stmt, const std::vector<std::string>* names, std::string& error) const {
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        std::string_view name;
        if (names && static_cast<size_t>(i) <= names->size()) {
            name = (*names)[static_cast<size_t>(i) - 1];
        } else if (const char* marker = sqlite3_bind_parameter_name(stmt, i); marker && marker[0]) {
            name = marker + 1; // past ":", "@" or "$"
        }
        // A bare "?" has no name in SQLite and ends here.
        if (name.empty()) {
            error = "The statement has a parameter without a name.";
            return false;
        }
        // SQLite counts parameters from 1 and the entries start at 0, so parameter 1 tries entry 0
        // first.
        const Entry* e = Find(name, static_cast<size_t>(i) - 1);
        if (!e) {
            error = "Parameter " + std::string(name) + " has no value.";
            return false;
        }
        // Must come before the storage is looked at: a refused entry is still a null and would be
        // bound as one.
        if (!e->error.empty()) {
            error = e->error;
            return false;
        }
        int rc = SQLITE_OK;
        switch (e->storage) {
        case Storage::Null:
            rc = sqlite3_bind_null(stmt, i);
            break;
        case Storage::Integer:
            rc = sqlite3_bind_int64(stmt, i, e->integer);
            break;
        case Storage::Float:
            rc = sqlite3_bind_double(stmt, i, e->real);
            break;
        // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so the entry must not
        // change while it is bound. An empty string still has a non-null data(), so it goes in as
        // empty text and not as NULL.
        case Storage::Text:
            // The list outlives the run of the statement; the bytes go in unchanged.
            rc = sqlite3_bind_text64(stmt, i, e->text.data(), e->text.size(), SQLITE_STATIC, SQLITE_UTF8);
            break;
        }
        if (rc != SQLITE_OK) {
            error = sqlite3_errstr(rc);
            return false;
        }
    }
    return true;
}

void TDBParams::ConvertValue(Entry& e, uint8_t dataType, const TDBValue& value) {
    const auto kind = value.GetKind();
    // A null fits every data type, even one that the switch below would refuse.
    if (kind == TDBValue::Kind::Null) return;
    switch (dataType) {
    // An amount passes only without a fraction: a raw value of 3 * kScale gives 3, one raw unit
    // more is refused.
    case DBDataType::Integer:
        if (kind == TDBValue::Kind::Integer) {
            SetInteger(e, value.AsInt64());
        } else if (kind == TDBValue::Kind::Amount && value.AsCurrency().Raw() % rtl::Currency::kScale == 0) {
            SetInteger(e, value.AsCurrency().Raw() / rtl::Currency::kScale);
        } else if (auto i = kind == TDBValue::Kind::Text ? dbvalue::ParseIntegerText(TextOf(value))
                                                         : std::nullopt) {
            SetInteger(e, *i);
        } else {
            Refuse(e, "an integer", TextOf(value));
        }
        break;
    case DBDataType::Amount:
        try {
            if (kind == TDBValue::Kind::Amount) {
                SetAmount(e, value.AsCurrency());
            } else if (kind == TDBValue::Kind::Integer) {
                SetAmount(e, rtl::Currency::FromInt(value.AsInt64()));
            } else if (auto a = dbvalue::ParseAmountText(TextOf(value))) {
                SetAmount(e, *a);
            } else {
                Refuse(e, "an amount", TextOf(value));
            }
        } catch (const rtl::Exception&) {
            Refuse(e, "an amount", TextOf(value)); // outside the amount range
        }
        break;
    case DBDataType::Text:
        if (kind == TDBValue::Kind::Text)
            SetTextOf(e, value.AsText());
        else
            SetText(e, TextOf(value));
        break;
    // The parse is only a check and its result is dropped. Integers and amounts are refused here
    // whatever their value.
    case DBDataType::DateTimeText: {
        // Kept as the given text, the form that the formatted statements write.
        std::string text = TextOf(value);
        if (kind == TDBValue::Kind::Text && dbvalue::ParseDateTimeText(text))
            SetText(e, std::move(text));
        else
            Refuse(e, "a date-time text \"yyyy-mm-dd hh:nn:ss\"", text);
        break;
    }
    default:
        e.error = rtl::Format("Parameter %s: data type %d is not supported.", {e.name, int(dataType)});
        break;
    }
}

TDBParamList::Entry& TDBParams::Slot(const WideString& name) {
    ParamNameInto(name, name_);
    return list_->Slot(name_);
}

// A conversion that raises rtl::Exception keeps the entry, with the message for Bind. Any other
// failure before the value is made drops the entry, and Bind then reports that the parameter has
// no value.
void TDBParams::AddParam(const WideString& name, uint8_t dataType, const TDBValue& value,
                         com::IInterface** param) {
    if (param) *param = nullptr;
    Entry* e = nullptr;
    bool made = false;
    try {
        e = &Slot(name);
        try {
            ConvertValue(*e, dataType, value);
        } catch (const rtl::Exception& error) {
            // A value that has no stored form fails the statement instead of storing other text.
            e->storage = Storage::Null;
            e->text.clear();
            e->error = rtl::Format("Parameter %s: %s", {e->name, error.Message()});
        }
        // From here on a failure concerns only the object handed back, so the value stays in the
        // list.
        made = true;
        if (param) com::SetOut(param, new com::Implements<com::IInterface>());
    } catch (...) {
        // Without its value the parameter is missing, which fails the statement.
        if (e && !made) list_->Drop(*e);
    }
}

// The bytes are stored as given, with no data type and no check, so this way never leaves an error
// in the entry.
void TDBParams::AddTextParam(const WideString& name, const std::string& text, com::IInterface** param) {
    if (param) *param = nullptr;
    Entry* e = nullptr;
    bool made = false;
    try {
        e = &Slot(name);
        SetText(*e, text);
        made = true;
        if (param) com::SetOut(param, new com::Implements<com::IInterface>());
    } catch (...) {
        if (e && !made) list_->Drop(*e);
    }
}

// Every call hands out the object that Run reads, so values added through it later still count for
// the next run.
void TDBCommand::GetParams(IDBParams** params) {
    if (params) *params = nullptr;
    com::SetOut(params, params_);
}

// A failed conversion leaves an empty text rather than the previous statement. The parameters are
// not touched.
void TDBCommand::SetSQL(const WideString& sql) {
    try {
        dbvalue::WideToUtf8Into(sql, sql_);
    } catch (...) {
        sql_.clear();
    }
}

bool TDBCommand::Execute() {
    return Run();
}

bool TDBCommand::ExecuteSQL(const WideString& sql) {
    SetSQL(sql);
    return Run();
}

void TDBCommand::GetLastError(WideString& text) {
    try {
        text = rtl::Utf8ToWide(lastError_);
    } catch (...) {
        text.clear();
    }
}

// Text and parameters stay as they are, so the same command can run again with new values. The
// count is reset first, so a failed run shows 0 rows and not those of the run before.
bool TDBCommand::Run() {
    try {
        lastError_.clear();
        rowsAffected_ = 0;
        if (!db_->ExecuteScript(sql_, &params_->List(), lastError_)) return false;
        rowsAffected_ = static_cast<int32_t>(db_->Changes());
        return true;
    } catch (const std::exception& e) {
        lastError_ = rtl::ExceptionMessage(e);
    } catch (...) {
        lastError_ = "unknown exception";
    }
    return false;
}

} // namespace host
