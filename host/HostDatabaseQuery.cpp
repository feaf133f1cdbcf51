/*
 * Runs one read-only SQL statement, copies its whole result into memory and lets field objects
 * read and convert the cells. Open goes through Run, which checks the statement, to ReadRows,
 * which fills the result set that the query shares with its fields; after that the fields no
 * longer need the statement. A field holds only a column number and reads the current row at the
 * time of the call. Clear raises a counter by which the name lookup sees that what it remembers is
 * out of date. The large buffers of a result set that goes away pass through a pool shared by the
 * whole process to the next one that is filled.
 */
#include "HostDatabaseQuery.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "HostDatabaseValue.h"
#include "rtl/SysUtils.h"

namespace host {
namespace {

using Type = TResultSet::Type;

// Column names are short: compared in place, four characters at a time (the last four
// overlapping the ones before), not through a library call.
bool SameChars(const char16_t* x, const char16_t* y, size_t n) {
    if (n < 4) {
        for (size_t i = 0; i < n; ++i)
            if (x[i] != y[i]) return false;
        return true;
    }
    uint64_t a, b;
    // The strict bound leaves the last block to the compare after the loop: six characters are
    // read as 0-3 and then 2-5, eight as 0-3 and 4-7, four by the last compare alone. memcpy is
    // used because the characters need not be aligned for a 64-bit read.
    for (size_t i = 0; i + 4 < n; i += 4) {
        std::memcpy(&a, x + i, sizeof a);
        std::memcpy(&b, y + i, sizeof b);
        if (a != b) return false;
    }
    std::memcpy(&a, x + n - 4, sizeof a);
    std::memcpy(&b, y + n - 4, sizeof b);
    return a == b;
}

// Folds a to z only; other letters must match exactly.
bool SameNameIgnoringCase(const WideString& a, const WideString& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - u'a' + u'A');
        if (x != y) return false;
    }
    return true;
}

// A stored number reads as a date and time only within the calendar (years 1 to 9999), as
// a date text does: 1e300 is no date, whatever a formatted text of it would show.
rtl::TDateTime CalendarDateTime(double value) {
    constexpr double kBeforeYear1 = rtl::MinDateTime - 1; // the times of 1 January 1 lie above
    constexpr double kYear10000 = 2958466.0;              // 10000-01-01
    // Written as a negated "within" so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(value > kBeforeYear1 && value < kYear10000))
        throw rtl::ERangeError(dbvalue::FloatText(value) + " is not within the range of a date and time");
    return value;
}

// Semicolons count as blank, so the end of "SELECT 1;" passes. An SQL comment does not; Run leaves
// that to Prepare.
bool IsBlank(std::string_view sql) {
    for (char c : sql)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';') return false;
    return true;
}

} // namespace

namespace {

// The buffers of the last results that went away: loaders open one query after the other,
// or several at once (a load reads its attachments while its items are open), and fresh
// large blocks cost page faults and copies on every row read. A few of each are kept, the
// largest; past kAlwaysKept one shrinks again when kLookEvery results in a row used less
// than half of it. Never destroyed, as a result set may outlive the static objects.
constexpr size_t kKept = 4;
// In bytes, 16 MiB, and for each buffer on its own, not for the pool as a whole.
constexpr size_t kAlwaysKept = 16 << 20;
constexpr int kLookEvery = 64;

// The lock guards all the other members, so result sets may be filled and dropped on different
// threads.
struct SpareBuffers {
    SpareBuffers() {
        types.reserve(kKept);
        values.reserve(kKept);
        texts.reserve(kKept);
    }
    std::mutex lock;
    std::vector<std::vector<TResultSet::Type>> types;
    std::vector<std::vector<uint64_t>> values;
    std::vector<TResultSet::TTexts> texts;
    // The most that one result since the last look used, and how many they were.
    size_t typesUsed = 0, valuesUsed = 0, textsUsed = 0;
    int returned = 0;
};

// Made at the first call; C++ lets only one thread run the initialization of a local static.
SpareBuffers& Spare() {
    static auto* spare = new SpareBuffers;
    return *spare;
}

// Keeps buffer among the spares if it is larger than the smallest of them; what is left in
// buffer (nothing, or the smaller one) goes with the result.
template <class Buffer> void Keep(std::vector<Buffer>& spares, Buffer& buffer) {
    if (buffer.capacity() == 0) return;
    if (spares.size() < kKept) {
        spares.push_back(std::move(buffer)); // reserved: nothing allocated under the lock
        buffer = Buffer();
        return;
    }
    // With spares of 10, 20, 30 and 40, a buffer of 25 takes the place of the 10, and a buffer of
    // 5 stays with its result.
    auto smallest = std::min_element(spares.begin(), spares.end(), [](const Buffer& a, const Buffer& b) {
        return a.capacity() < b.capacity();
    });
    if (buffer.capacity() > smallest->capacity()) smallest->swap(buffer);
}

// Gives buffer the largest spare that is larger than it.
template <class Buffer> void Take(std::vector<Buffer>& spares, Buffer& buffer) {
    if (spares.empty()) return;
    auto largest = std::max_element(spares.begin(), spares.end(), [](const Buffer& a, const Buffer& b) {
        return a.capacity() < b.capacity();
    });
    // A result set that is opened again keeps its own buffer unless a spare is larger.
    if (largest->capacity() <= buffer.capacity()) return;
    // Emptied before the swap, so that no cells of an earlier result show up in the new one.
    largest->clear();
    buffer.swap(*largest);
    // The slot now holds what the result set had before. If that has memory it stays as a spare;
    // an empty one is swapped to the end and removed, as the order of the spares does not matter.
    if (largest->capacity() == 0) {
        largest->swap(spares.back());
        spares.pop_back();
    }
}

// Moves the spares larger than twice what was used, past kAlwaysKept, into dropped.
template <class Buffer> void Shrink(std::vector<Buffer>& spares, size_t used, std::vector<Buffer>& dropped) {
    // The index stays put after a removal, because the last spare has moved into that place and is
    // still to be looked at. With 5 MiB used a spare of 20 MiB goes, being over 16 and over 10;
    // with 12 MiB used it stays, as 20 is below 24.
    for (size_t i = 0; i < spares.size();) {
        const size_t held = spares[i].capacity() * sizeof(typename Buffer::value_type);
        if (held > kAlwaysKept && held > 2 * used * sizeof(typename Buffer::value_type)) {
            dropped.push_back(std::move(spares[i]));
            spares[i].swap(spares.back());
            spares.pop_back();
        } else {
            ++i;
        }
    }
}

} // namespace

TResultSet::~TResultSet() {
    // Freed after the lock is let go.
    std::vector<std::vector<Type>> droppedTypes;
    std::vector<std::vector<uint64_t>> droppedValues;
    std::vector<TTexts> droppedTexts;
    SpareBuffers& spare = Spare();
    try {
        std::lock_guard<std::mutex> guard(spare.lock);
        // The sizes must be noted before Keep, which may move the buffers away and leave them
        // empty.
        spare.typesUsed = std::max(spare.typesUsed, types.size());
        spare.valuesUsed = std::max(spare.valuesUsed, values.size());
        spare.textsUsed = std::max(spare.textsUsed, texts.size());
        Keep(spare.types, types);
        Keep(spare.values, values);
        Keep(spare.texts, texts);
        // The first 63 results of a round end here; the 64th shrinks the spares and starts a new
        // round.
        if (++spare.returned < kLookEvery) return;
        Shrink(spare.types, spare.typesUsed, droppedTypes);
        Shrink(spare.values, spare.valuesUsed, droppedValues);
        Shrink(spare.texts, spare.textsUsed, droppedTexts);
        spare.typesUsed = spare.valuesUsed = spare.textsUsed = 0;
        spare.returned = 0;
    } catch (...) {
        // Only the keeping of the spares failed (no memory for the dropped list).
    }
}

void TResultSet::TTexts::Grow(size_t length) {
    // Checked by subtraction, since size_ + length itself could wrap around.
    if (length > SIZE_MAX / 2 - size_) throw std::length_error("The result of the query is too large.");
    // Doubling keeps the number of copies low while rows are added. A full block of 4096 bytes
    // that needs 200 more becomes 8192; if it needs 10000 more it becomes 14096.
    const size_t capacity = std::max({2 * capacity_, size_ + length, size_t(4096)});
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}

// To be called while the set holds no rows: a larger spare replaces the buffer, and the contents
// would go to the pool with it.
void TResultSet::ReuseSpareBuffers() {
    SpareBuffers& spare = Spare();
    std::lock_guard<std::mutex> guard(spare.lock);
    Take(spare.types, types);
    Take(spare.values, values);
    Take(spare.texts, texts);
}

void TResultSet::Clear() {
    // Tells TDBFields that its remembered names, which point into the strings cleared here, no
    // longer hold.
    ++cleared;
    names.clear();
    types.clear();
    values.clear();
    texts.clear();
    rows = 0;
    current = 0;
}

// ---- fields ----

template <class T, class Read> T TDBField::Reading(Read read) {
    // Each typed reading starts with no error, so GetLastError speaks of the latest one. A failure
    // gives the zero value, as a null cell does; only the error text tells the two apart.
    lastError_.clear();
    try {
        return read();
    } catch (const std::exception& e) {
        lastError_ = rtl::ExceptionMessage(e);
    } catch (...) {
        lastError_ = "unknown exception";
    }
    return T();
}

void TDBField::GetLastError(WideString& text) {
    try {
        text = rtl::Utf8ToWide(lastError_);
    } catch (...) {
        text.clear();
    }
}

rtl::Currency TDBField::AsCurrency() {
    return Reading<rtl::Currency>([&]() -> rtl::Currency {
        const TResultSet::Cell c = rows_->At(column_);
        switch (c.type) {
        case Type::Integer:
            return rtl::Currency::FromInt(c.i);
        case Type::Float:
            return dbvalue::AmountFromDouble(c.f);
        case Type::Text:
            return dbvalue::AmountFromText(rows_->TextOf(c));
        case Type::Null:
            break;
        }
        return {};
    });
}

rtl::TDateTime TDBField::AsDateTime() {
    return Reading<rtl::TDateTime>([&]() -> rtl::TDateTime {
        const TResultSet::Cell c = rows_->At(column_);
        switch (c.type) {
        case Type::Integer:
            // A whole number is a count of days, with midnight as the time.
            return CalendarDateTime(static_cast<double>(c.i));
        case Type::Float:
            return CalendarDateTime(c.f);
        case Type::Text:
            return dbvalue::DateTimeFromText(rows_->TextOf(c));
        case Type::Null:
            break;
        }
        return 0;
    });
}

double TDBField::AsFloat() {
    return Reading<double>([&]() -> double {
        const TResultSet::Cell c = rows_->At(column_);
        switch (c.type) {
        case Type::Integer:
            // Integers beyond 2^53 may lose their last digits, as a double cannot hold all of
            // them.
            return static_cast<double>(c.i);
        case Type::Float:
            return c.f;
        case Type::Text:
            return dbvalue::FloatFromText(rows_->TextOf(c));
        case Type::Null:
            break;
        }
        return 0;
    });
}

int32_t TDBField::AsInteger() {
    return Reading<int32_t>([&]() -> int32_t {
        const TResultSet::Cell c = rows_->At(column_);
        switch (c.type) {
        case Type::Integer:
            return dbvalue::Int32Of(c.i);
        case Type::Float:
            return dbvalue::Int32Of(dbvalue::RoundedFloat(c.f));
        case Type::Text:
            return dbvalue::IntegerFromText(rows_->TextOf(c));
        case Type::Null:
            break;
        }
        return 0;
    });
}

// Text is converted straight from the stored bytes; numbers take the way over AsUtf8Text. A null
// cell and a failure both give an empty text, and the last error is left as it was.
void TDBField::AsString(WideString& text) {
    try {
        const TResultSet::Cell c = rows_->At(column_);
        if (c.type == Type::Null) {
            text.clear();
        } else if (c.type == Type::Text) {
            dbvalue::Utf8ToWideInto(rows_->TextOf(c), text);
        } else {
            dbvalue::Utf8ToWideInto(AsUtf8Text(), text);
        }
    } catch (...) {
        text.clear();
    }
}

std::string TDBField::AsUtf8Text() {
    try {
        const TResultSet::Cell c = rows_->At(column_);
        switch (c.type) {
        case Type::Integer:
            return std::to_string(c.i);
        case Type::Float:
            return dbvalue::FloatText(c.f);
        case Type::Text:
            return std::string(rows_->TextOf(c));
        case Type::Null:
            break;
        }
    } catch (...) {
    }
    return {};
}

// A field object is made at the first request for its column and then kept, so it serves every row
// and also later results of the same query. A column outside the result gives nothing.
void TDBFields::GiveField(size_t column, IDBField** field) {
    if (!field || column >= rows_->Columns()) return;
    if (fields_.size() <= column) fields_.resize(rows_->Columns());
    if (!fields_[column]) fields_[column] = com::ComPtr<TDBField>(new TDBField(rows_, column));
    com::SetOut(field, fields_[column]);
}

void TDBFields::GetField(int32_t index, IDBField** field) {
    if (field) *field = nullptr;
    try {
        // An index outside the columns leaves the null set above, without an error.
        if (index >= 0) GiveField(static_cast<size_t>(index), field);
    } catch (...) {
    }
}

void TDBFields::FieldByName(const WideString& name, IDBField** field) {
    if (!field) return;
    *field = nullptr;
    // Loaders ask for the columns in the same order on every row: the column after the last
    // one asked for (after the last column, the first) is tried first, with nothing made and
    // nothing but a count touched.
    const TResultSet& r = *rows_;
    // The remembered entries may be read only while the counter is the one they were made under;
    // after a Clear their name pointers are stale.
    if (askedSince_ == r.cleared) {
        const size_t guess = nextGuess_ < asked_.size() ? nextGuess_ : 0;
        if (guess < asked_.size()) {
            const TAsked& a = asked_[guess];
            // Only the exact spelling of the column matches here. A caller that asks for "id"
            // where the column is "ID" goes through Search every time.
            if (a.field && a.size == name.size() &&
                SameChars(a.size <= kShortName ? a.chars : a.name, name.data(), a.size)) {
                nextGuess_ = guess + 1;
                *field = a.field;
                // The remembered pointer is a plain one, kept alive by fields_; the caller needs a
                // reference of its own.
                a.field->_AddRef();
                return;
            }
        }
    }
    Search(name, field);
}

void TDBFields::Search(const WideString& name, IDBField** field) {
    const TResultSet& r = *rows_;
    try {
        const auto& names = r.names;
        const size_t count = names.size();
        // Goes once round all columns from the guess: with three columns and a guess of 2 the
        // order is 2, 0, 1. So for columns ID, NAME, ID a request for ID straight after NAME finds
        // the third.
        for (size_t k = 0, i = nextGuess_ < count ? nextGuess_ : 0; k < count;
             ++k, i = i + 1 < count ? i + 1 : 0) {
            if (names[i] == name || SameNameIgnoringCase(names[i], name)) {
                nextGuess_ = i + 1;
                // Must come before the entry is filled, as it makes the object that fields_[i]
                // holds.
                GiveField(i, field);
                // The first search after a Clear drops all entries together. The counter is taken
                // over only after the assignment, so if that throws the old entries still count as
                // stale.
                if (askedSince_ != r.cleared) {
                    asked_.assign(count, TAsked());
                    askedSince_ = r.cleared;
                }
                TAsked& a = asked_[i];
                a.field = fields_[i].Get();
                a.size = names[i].size();
                // Points into the names of the result, valid until the next Clear; a short name is
                // also copied into the entry itself and compared there.
                a.name = names[i].data();
                if (a.size <= kShortName) std::copy(names[i].begin(), names[i].end(), a.chars);
                return;
            }
        }
    } catch (...) {
    }
}

// ---- query ----

void TDBQuery::GetLastError(WideString& text) {
    try {
        text = rtl::Utf8ToWide(lastError_);
    } catch (...) {
        text.clear();
    }
}

void TDBQuery::GetFields(IDBFields** fields) {
    if (fields) *fields = nullptr;
    try {
        // One object for the life of the query; it shares the result set, so it need not be
        // fetched again after another Open.
        if (!fields_) fields_ = com::ComPtr<TDBFields>(new TDBFields(rows_));
        com::SetOut(fields, fields_);
    } catch (...) {
    }
}

void TDBQuery::SetSQL(const WideString& sql) {
    try {
        sql_ = rtl::WideToUtf8(sql);
    } catch (...) {
        // Open then fails with the message for an empty text instead of running the previous
        // statement.
        sql_.clear();
    }
}

bool TDBQuery::Open() {
    try {
        lastError_.clear();
        if (Run(lastError_)) return true;
    } catch (const std::exception& e) {
        lastError_ = rtl::ExceptionMessage(e);
    } catch (...) {
        lastError_ = "unknown exception";
    }
    // Also drops what was read before an exception, so a failed Open never leaves part of a
    // result.
    rows_->Clear();
    return false;
}

bool TDBQuery::OpenSQL(const WideString& sql) {
    SetSQL(sql);
    return Open();
}

bool TDBQuery::Run(std::string& error) {
    rows_->Clear();
    if (IsBlank(sql_)) {
        error = "The SQL text is empty.";
        return false;
    }
    THostDatabase::Lease lease;
    size_t consumed = 0;
    if (!db_->Prepare(sql_, 0, lease, consumed, error)) return false;
    sqlite3_stmt* stmt = lease.Get();
    // consumed is where the first statement ends. For "SELECT 1; -- note" the rest is not blank
    // but prepares to no statement, which is fine; for "SELECT 1; SELECT 2" it gives a second one
    // and the query is refused. A rest that does not even prepare is refused with the same
    // message.
    if (!IsBlank(std::string_view(sql_).substr(consumed))) {
        THostDatabase::Lease more;
        size_t ignored = 0;
        std::string moreError;
        if (!db_->Prepare(sql_, consumed, more, ignored, moreError, false) || more.Get()) {
            error = "A query runs one statement only.";
            return false;
        }
    }
    // Happens for a text of SQL comments only, which is not blank but gives SQLite nothing to run.
    if (!stmt) {
        error = "The SQL text holds no statement.";
        return false;
    }
    // Writes go through commands, where parameters, transactions and the all-or-none
    // rule of several statements apply.
    if (!sqlite3_stmt_readonly(stmt)) {
        error = "A query only reads; changes go through a command.";
        return false;
    }
    // SQLite would read an unbound parameter as NULL and give a wrong result without an error.
    if (sqlite3_bind_parameter_count(stmt) > 0) {
        error = "A query takes no parameters.";
        return false;
    }
    if (!db_->PassFaultHook(stmt, error)) return false;
    return ReadRows(stmt, error);
}

bool TDBQuery::ReadRows(sqlite3_stmt* stmt, std::string& error) {
    TResultSet& r = *rows_;
    const int columns = sqlite3_column_count(stmt);
    // Taken before the first step, so a result without rows still has its columns.
    r.names.reserve(columns);
    for (int i = 0; i < columns; ++i) {
        const char* name = sqlite3_column_name(stmt, i);
        r.names.push_back(rtl::Utf8ToWide(name ? name : ""));
    }
    r.ReuseSpareBuffers();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            TResultSet::Cell cell;
            sqlite3_value* v = sqlite3_column_value(stmt, i);
            // SQLite gives each value its own type, so one column may hold integers in some rows
            // and text in others.
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER:
                cell.type = Type::Integer;
                cell.i = sqlite3_value_int64(v);
                break;
            case SQLITE_FLOAT:
                cell.type = Type::Float;
                cell.f = sqlite3_value_double(v);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const char* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
                // Asked for after the text, since the conversion to text may change the length. A
                // blob is kept as text, with no mark that it was one.
                size_t length = static_cast<size_t>(sqlite3_value_bytes(v));
                // Cells hold offset and length in 32 bits, which limits all the text of a result
                // together to just under 4 GiB.
                if (r.texts.size() + length > std::numeric_limits<uint32_t>::max()) {
                    r.Clear();
                    error = "The result of the query is too large.";
                    return false;
                }
                cell.type = Type::Text;
                cell.s.offset = static_cast<uint32_t>(r.texts.size());
                cell.s.length = static_cast<uint32_t>(length);
                r.texts.Append(bytes, length);
                break;
            }
            // NULL sets nothing, but its cell is still added: every row must have the same number
            // of cells.
            default:
                break;
            }
            r.Add(cell);
        }
        // Checked before the count goes up, so the 32-bit row count cannot overflow.
        if (r.rows == std::numeric_limits<int32_t>::max()) {
            r.Clear();
            error = "The result of the query is too large.";
            return false;
        }
        ++r.rows;
    }
    // An error in the middle of the rows discards those already read: the result is complete or
    // empty.
    if (rc != SQLITE_DONE) {
        error = db_->ErrorText();
        r.Clear();
        return false;
    }
    r.current = 0;
    return true;
}

} // namespace host
