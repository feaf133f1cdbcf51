/*
 * Converts caller values to their stored form when they are added, and binds them to a prepared
 * statement by name when it runs. A command owns one parameter object: callers get it through
 * GetParams and fill its list, and Run passes that list with the SQL text to the database. A value
 * that cannot be stored raises nothing to the caller; its entry carries the error text, which Bind
 * reports if a statement names that parameter. The list is not emptied by a run, so values stay
 * for the next one until they are replaced or cleared.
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

// Folds only a to z, so "Id" equals "ID", while the bytes of non-ASCII letters must match exactly.
// The size check also keeps b[i] in range.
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

// Drops one leading colon, so ":ID" and "ID" name the same entry, matching Bind, which skips the
// marker character.
std::string ParamName(const WideString& name) {
    std::string n = rtl::WideToUtf8(name);
    if (!n.empty() && n[0] == ':') n.erase(0, 1);
    return n;
}

void SetInteger(Entry& e, int64_t v) {
    e.storage = Storage::Integer;
    e.integer = v;
}

void SetAmount(Entry& e, rtl::Currency v) {
    e.storage = Storage::Float;
    e.real = static_cast<double>(v.Raw()) / rtl::Currency::kScale;
}

void SetText(Entry& e, std::string v) {
    e.storage = Storage::Text;
    e.text = std::move(v);
}

// Leaves the storage as it is, normally Null, so the error text alone marks the entry as unusable.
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

// Replaces the whole entry, including an error left by an earlier value, and so keeps names unique
// in the list.
void TDBParamList::Set(Entry entry) {
    for (auto& item : items_) {
        if (SameNameIgnoringCase(item.name, entry.name)) {
            item = std::move(entry);
            return;
        }
    }
    items_.push_back(std::move(entry));
}

const Entry* TDBParamList::Find(std::string_view name) const {
    for (const auto& item : items_)
        if (SameNameIgnoringCase(item.name, name)) return &item;
    return nullptr;
}

// Walks the statement's parameters, not the list, so entries that the statement does not name are
// ignored. SQLite numbers parameters from 1.
bool TDBParamList::Bind(sqlite3_stmt* stmt, std::string& error) const {
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* marker = sqlite3_bind_parameter_name(stmt, i);
        // SQLite gives a plain "?" no name, so it cannot be matched to an entry.
        if (!marker || !marker[1]) {
            error = "The statement has a parameter without a name.";
            return false;
        }
        std::string_view name(marker + 1); // past ":", "@" or "$"
        const Entry* e = Find(name);
        if (!e) {
            error = "Parameter " + std::string(name) + " has no value.";
            return false;
        }
        // Must come before the storage switch: a refused entry usually still has Null storage and
        // would otherwise be written as NULL.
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
        // An empty string still has a non-null data pointer, so it is bound as empty text and not
        // as NULL.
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

TDBParamList::Entry TDBParams::Convert(const WideString& name, uint8_t dataType, const TDBValue& value) {
    Entry e;
    e.name = ParamName(name);
    try {
        ConvertValue(e, dataType, value);
    } catch (const rtl::Exception& error) {
        // A value that has no stored form fails the statement instead of storing other text.
        std::string kept = std::move(e.name);
        // Starts from a fresh entry so that nothing half converted remains; only the name is
        // carried over.
        e = Entry();
        e.name = std::move(kept);
        e.error = rtl::Format("Parameter %s: %s", {e.name, error.Message()});
    }
    return e;
}

void TDBParams::ConvertValue(Entry& e, uint8_t dataType, const TDBValue& value) {
    const auto kind = value.GetKind();
    // A null is accepted for every data type, even an unsupported one; the entry keeps its initial
    // Null storage.
    if (kind == TDBValue::Kind::Null) return;
    switch (dataType) {
    case DBDataType::Integer:
        if (kind == TDBValue::Kind::Integer) {
            SetInteger(e, value.AsInt64());
        } else if (kind == TDBValue::Kind::Amount && value.AsCurrency().Raw() % rtl::Currency::kScale == 0) {
            // Only whole amounts get here: 5.00 is stored as 5, while 5.50 ends in the refusal
            // below.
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
            // If the text itself has no UTF-8 form, TextOf raises again here and Convert records
            // that reason instead.
            Refuse(e, "an amount", TextOf(value)); // outside the amount range
        }
        break;
    case DBDataType::Text:
        SetText(e, TextOf(value));
        break;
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

// A refused value still yields an object in param; the refusal shows when the command runs.
// Exceptions end here, and a name left without an entry makes Bind fail.
void TDBParams::AddParam(const WideString& name, uint8_t dataType, const TDBValue& value,
                         com::IInterface** param) {
    if (param) *param = nullptr;
    try {
        list_.Set(Convert(name, dataType, value));
        if (param) com::SetOut(param, new com::Implements<com::IInterface>());
    } catch (...) {
    }
}

// Takes the bytes as they are, without the conversion and checks of AddParam.
void TDBParams::AddTextParam(const WideString& name, const std::string& text, com::IInterface** param) {
    if (param) *param = nullptr;
    try {
        Entry e;
        e.name = ParamName(name);
        SetText(e, text);
        list_.Set(std::move(e));
        if (param) com::SetOut(param, new com::Implements<com::IInterface>());
    } catch (...) {
    }
}

void TDBCommand::GetParams(IDBParams** params) {
    if (params) *params = nullptr;
    com::SetOut(params, params_);
}

void TDBCommand::SetSQL(const WideString& sql) {
    try {
        sql_ = rtl::WideToUtf8(sql);
    } catch (...) {
        // Emptied so that a failed conversion cannot leave the previous statement to be executed.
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

bool TDBCommand::Run() {
    try {
        lastError_.clear();
        rowsAffected_ = 0;
        if (!db_->ExecuteScript(sql_, &params_->List(), lastError_)) return false;
        // Changes covers the most recent insert, update or delete, so a script with several
        // reports the last one's rows, not the sum.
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
