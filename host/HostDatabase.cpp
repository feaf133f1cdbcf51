/*
 * Checks a database file against the embedded schema, opens it, and runs SQL on its single SQLite
 * connection with a cache of prepared statements. Open reads first (quick check, origin, columns
 * and keys) and writes afterwards, so a refusal comes before the journal mode or the schema
 * touches the file. A command goes from ExecuteScript through Prepare to RunOne, which binds, asks
 * the fault hook and steps; the Lease then hands the statement back through Return. The COM
 * methods report failure as false or null, with the reason in lastError_. The inner methods pass
 * an error string instead, and ErrorText also remembers a failure of the file itself in
 * fatalError_.
 */
#include "HostDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "HostDatabaseCommand.h"
#include "HostDatabaseQuery.h"
#include "HostDatabaseRefusal.h"
#include "HostDatabaseSchema.h"
#include "SqliteSetup.h"
#include "rtl/SysUtils.h"

namespace host {
namespace {

// Bytes outside A to Z pass unchanged, so the bytes of a UTF-8 character compare exactly and the
// locale plays no part.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Tries the pattern at each offset: "into" is found in "INSERT INTO t" at offset 7. An empty
// pattern matches everything, which is why PassFaultHook tests for one before it calls this.
bool ContainsIgnoringCase(std::string_view text, std::string_view pattern) {
    if (pattern.size() > text.size()) return false;
    for (size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < pattern.size() && LowerAscii(text[i + k]) == LowerAscii(pattern[k]))
            ++k;
        if (k == pattern.size()) return true;
    }
    return false;
}

// Only separators left: no further statement.
bool IsBlank(std::string_view sql) {
    // An SQL comment is not blank here. ExecuteScript passes it on to Prepare, which answers with
    // an empty lease.
    for (char c : sql)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';') return false;
    return true;
}

constexpr const char* kNoTransaction = "No transaction is open.";

} // namespace

namespace {

// Rows of a pragma or select, each column as text; false with SQLite's reason.
bool Rows(sqlite3* db, const std::string& sql, std::vector<std::vector<std::string>>& rows,
          std::string& error) {
    // Only the first statement of sql runs. The error text is left alone on success, so callers
    // such as Recognise can test it for emptiness; after a failure half-way the rows already read
    // stay in the list.
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // SQLite converts numbers to text, so a flag arrives as "1". NULL comes back as a null
            // pointer and is stored as empty text, the same as an empty string.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            row.emplace_back(text ? text : "");
        }
        rows.push_back(std::move(row));
    }
    // The message is taken before the statement is finalized, since a later call on the connection
    // may replace it.
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

std::string Quoted(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The column lists of a table's unique keys (primary key included), each joined with ", ".
bool UniqueKeys(sqlite3* db, const std::string& table, std::vector<std::string>& keys, std::string& error) {
    std::vector<std::vector<std::string>> indexes;
    if (!Rows(db, "PRAGMA index_list(" + Quoted(table) + ")", indexes, error)) return false;
    for (const auto& index : indexes) {
        if (index.size() < 3 || index[2] != "1") continue; // seq, name, unique, origin, partial
        if (index.size() > 4 && index[4] == "1") continue; // a partial index keys only some rows
        std::vector<std::vector<std::string>> columns;
        if (!Rows(db, "PRAGMA index_info(" + Quoted(index[1]) + ")", columns, error)) return false;
        // The third column of index_info is the column's name, and the rows come in key order. A
        // key over a and then b becomes "a, b".
        std::string key;
        for (const auto& column : columns)
            key += (key.empty() ? "" : ", ") + column.at(2);
        keys.push_back(key);
    }
    return true;
}

// The schema as a database of its own, to compare a file with.
struct TReference {
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db{nullptr, sqlite3_close_v2};
    std::vector<std::string> tables; // in the schema's order
};

bool OpenReference(TReference& reference, std::string& error) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
    reference.db.reset(db);
    if (sqlite3_exec(db, HostDatabaseSchema().data(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    std::vector<std::vector<std::string>> rows;
    if (!Rows(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rowid", rows, error))
        return false;
    for (const auto& row : rows)
        reference.tables.push_back(row.at(0));
    return true;
}

// SQLite treats table and column names as equal whatever their ASCII case, so the comparison does
// the same.
bool HasName(const std::vector<std::string>& names, const std::string& name) {
    for (const auto& n : names)
        if (sqlite3_stricmp(n.c_str(), name.c_str()) == 0) return true;
    return false;
}

// The names of `names` that `other` lacks, joined with ", ".
std::string NotIn(const std::vector<std::string>& names, const std::vector<std::string>& other) {
    // The order of the arguments decides the meaning: schema against file gives the missing
    // tables, file against schema the foreign ones. With names a, b, c and other holding B the
    // result is "a, c".
    std::string text;
    for (const auto& n : names)
        if (!HasName(other, n)) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// What the file's tables lack of the schema's columns and keys, as one text; empty when nothing.
bool SchemaDifference(sqlite3* file, const TReference& ref, std::string& difference, std::string& error) {
    sqlite3* reference = ref.db.get();
    for (const std::string& table : ref.tables) {
        std::vector<std::vector<std::string>> have;
        if (!Rows(file, "PRAGMA table_info(" + Quoted(table) + ")", have, error)) return false;
        if (have.empty()) continue; // a new file: made by the schema below
        std::vector<std::vector<std::string>> want;
        if (!Rows(reference, "PRAGMA table_info(" + Quoted(table) + ")", want, error)) return false;
        std::string missing;
        // The check runs one way: a further column in the file is no difference, and column types
        // are not compared. Index 1 of a table_info row is the column's name.
        for (const auto& column : want) {
            bool found = false;
            for (const auto& c : have)
                found = found || sqlite3_stricmp(c.at(1).c_str(), column.at(1).c_str()) == 0;
            if (!found) missing += (missing.empty() ? "" : ", ") + column.at(1);
        }
        if (!missing.empty()) difference += "table " + table + " has no column " + missing + "; ";
        std::vector<std::string> wantKeys, haveKeys;
        if (!UniqueKeys(reference, table, wantKeys, error) || !UniqueKeys(file, table, haveKeys, error))
            return false;
        // Keys are compared as joined text, so the order of their columns counts: "a, b" does not
        // match "b, a".
        for (const auto& key : wantKeys) {
            bool found = false;
            for (const auto& k : haveKeys)
                found = found || sqlite3_stricmp(k.c_str(), key.c_str()) == 0;
            if (!found) difference += "table " + table + " lacks the unique key (" + key + "); ";
        }
    }
    // The parts above end in "; ", and the last two characters are cut off here. An empty text
    // stays empty, which Open takes as a fit.
    if (difference.size() >= 2) difference.resize(difference.size() - 2);
    return true;
}

// Gives empty text both for a failure and for no row; the caller tells them apart by whether error
// was filled.
std::string OneValue(sqlite3* db, const std::string& sql, std::string& error) {
    std::vector<std::vector<std::string>> rows;
    if (!Rows(db, sql, rows, error) || rows.empty() || rows[0].empty()) return {};
    return rows[0][0];
}

// Whether the file is the host's: new and empty, marked, or an older one of ours without the
// mark (every table of the schema and none of another program). Raises the refusal otherwise.
THostDatabase::TOrigin Recognise(sqlite3* db, const std::string& path, const TReference& ref) {
    using TKind = TDatabaseRefusal::TKind;
    std::string error;
    const std::string quoted = "\"" + path + "\"";
    auto unreadable = [&] {
        return TDatabaseRefusal(TKind::Damaged, path, error,
                                "Cannot read the tables of " + quoted + ": " + error);
    };
    // A file in which no program has set a mark answers "0" here.
    const std::string mark = OneValue(db, "PRAGMA application_id", error);
    if (!error.empty()) throw unreadable();
    const std::string version = OneValue(db, "PRAGMA user_version", error);
    if (!error.empty()) throw unreadable();
    std::vector<std::vector<std::string>> rows;
    if (!Rows(db, "SELECT type, name FROM sqlite_schema", rows, error)) throw unreadable();
    // SQLite's own tables, whose names start with the seven characters "sqlite_", are left out, or
    // they would count as tables of another program.
    std::vector<std::string> tables;
    for (const auto& row : rows)
        if (row.at(0) == "table" && sqlite3_strnicmp(row.at(1).c_str(), "sqlite_", 7) != 0)
            tables.push_back(row.at(1));

    const std::string ours = std::to_string(THostDatabase::kApplicationId);
    if (mark == ours) {
        if (version != std::to_string(THostDatabase::kSchemaVersion))
            throw TDatabaseRefusal(TKind::OtherVersion, path, version,
                                   "The database " + quoted + " has schema version " + version +
                                       "; this qorhost reads version " +
                                       std::to_string(THostDatabase::kSchemaVersion) + " only");
        // The version was compared first, because the list of tables is the one of this version.
        // Further tables in a marked file are accepted.
        const std::string missing = NotIn(ref.tables, tables);
        if (!missing.empty())
            throw TDatabaseRefusal(TKind::MissingTables, path, missing,
                                   "The database " + quoted + " lacks the tables " + missing +
                                       "; they are not made again in a file that was used");
        return THostDatabase::TOrigin::Known;
    }
    if (mark != "0")
        throw TDatabaseRefusal(TKind::Foreign, path, "application_id " + mark,
                               "The database " + quoted +
                                   " is not a qorhost database: it carries the mark of "
                                   "another program (application_id " +
                                   mark + ")");
    // This counts objects of every type, not just tables. A file holding a single view is
    // therefore not new, and is refused below because it has no table.
    if (rows.empty()) return THostDatabase::TOrigin::New;
    // Foreign tables are looked for before missing ones. An unmarked file with one schema table
    // and one unknown table is reported as another program's, not as incomplete.
    const std::string foreign = NotIn(tables, ref.tables);
    if (!foreign.empty() || tables.empty())
        throw TDatabaseRefusal(TKind::Foreign, path, foreign,
                               "The database " + quoted + " is not a qorhost database: it holds " +
                                   (foreign.empty() ? std::string("no table of qorhost")
                                                    : "the tables " + foreign + " of another program"));
    const std::string missing = NotIn(ref.tables, tables);
    if (!missing.empty())
        throw TDatabaseRefusal(TKind::MissingTables, path, missing,
                               "The database " + quoted + " lacks the tables " + missing +
                                   "; they are not made again in a file that was used");
    return THostDatabase::TOrigin::Adopted;
}

// SQLite calls this as a commit is about to happen. The zero lets it go ahead; any other value
// would turn the commit into a rollback.
int CountCommit(void* commits) {
    ++*static_cast<int64_t*>(commits);
    return 0;
}

} // namespace

com::ComPtr<THostDatabase> THostDatabase::Open(const std::string& path) {
    if (path.empty()) throw rtl::Exception("The database path is empty.");
    sqlitesetup::Apply();
    sqlite3* db = nullptr;
    // Used from the main thread only, so the connection does without its own mutex.
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually returns a handle even when opening fails; it carries the message and must
    // still be closed. It is null when there was no memory for one, and then the text comes from
    // the code alone.
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw TDatabaseRefusal(TDatabaseRefusal::TKind::Unusable, path, message,
                               "Cannot open the database \"" + path + "\": " + message);
    }
    sqlite3_extended_result_codes(db, 1);
    // A statement that meets another connection's lock retries for up to 5000 milliseconds before
    // it fails as busy.
    sqlite3_busy_timeout(db, 5000);
    // From here the object owns the connection, so the exceptions below close it through the
    // destructor.
    com::ComPtr<THostDatabase> result(new THostDatabase(db, path));

    // Only reads until the file is known to be sound, to be the host's and to fit: a refused
    // file stays as it was.
    using TKind = TDatabaseRefusal::TKind;
    const std::string quoted = "\"" + path + "\"";
    std::vector<std::vector<std::string>> check;
    std::string error;
    if (!Rows(db, "PRAGMA quick_check", check, error))
        throw TDatabaseRefusal(TKind::Damaged, path, error,
                               "The database " + quoted + " is damaged: " + error);
    // A sound file gives the single row "ok". Otherwise there is a row per problem, and they are
    // joined for the message.
    std::string verdict;
    for (const auto& row : check)
        verdict += (verdict.empty() ? "" : "; ") + row.at(0);
    if (verdict != "ok")
        throw TDatabaseRefusal(TKind::Damaged, path, verdict,
                               "The database " + quoted + " is damaged: " + verdict);
    // A schema that does not compile is no fault of the file, so this raises a plain exception and
    // not a refusal.
    TReference reference;
    if (!OpenReference(reference, error))
        throw rtl::Exception("The host's schema does not compile: " + error);
    // The origin must be settled before the columns are compared. SchemaDifference skips a table
    // the file lacks, which after this call can only happen in a new file.
    result->origin_ = Recognise(db, path, reference);
    std::string difference;
    if (!SchemaDifference(db, reference, difference, error))
        throw TDatabaseRefusal(TKind::Damaged, path, error,
                               "Cannot read the tables of " + quoted + ": " + error);
    if (!difference.empty())
        throw TDatabaseRefusal(TKind::DoesNotFit, path, difference,
                               "The database " + quoted + " does not fit this program: " + difference);

    // Every committed claim of a payment survives a power loss.
    if (path != ":memory:" && (!result->RunPlain("PRAGMA journal_mode=WAL", error) ||
                               !result->RunPlain("PRAGMA synchronous=FULL", error)))
        throw rtl::Exception("Cannot set up the database " + quoted + ": " + error);
    result->RunPlain("PRAGMA foreign_keys=ON", error);

    // The schema only creates what is missing (the tables of a new file, an index), all of it
    // or none, with the host's mark.
    const std::string mark = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                             "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
    // The chain stops at the first step that fails, and the error keeps that step's reason. A file
    // of known origin skips the mark, as it carries one already.
    if (!result->RunPlain("BEGIN IMMEDIATE", error) ||
        !result->RunPlain(HostDatabaseSchema().data(), error) ||
        (result->origin_ != TOrigin::Known && !result->RunPlain(mark.c_str(), error)) ||
        !result->RunPlain("COMMIT", error)) {
        // The rollback itself fails when BEGIN did, so its message goes elsewhere and cannot
        // replace the real cause.
        std::string ignored;
        result->RunPlain("ROLLBACK", ignored);
        throw rtl::Exception("Cannot create the tables of " + quoted + ": " + error);
    }
    // Set after the schema's own commit, so the count starts at zero for the callers' work. The
    // hook holds the address of a member, which stays valid until the destructor closes the
    // connection.
    sqlite3_commit_hook(db, CountCommit, &result->commits_);
    return result;
}

THostDatabase::THostDatabase(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

THostDatabase::~THostDatabase() {
    for (auto& [text, entry] : cache_)
        sqlite3_finalize(entry.stmt); // none is leased: a lease keeps its database
    // The cached statements have to be gone by now: sqlite3_close_v2 keeps a connection alive
    // while it still has statements. A transaction left open is rolled back.
    sqlite3_close_v2(db_);
}

// Runs the work of a transaction method so that no exception leaves it: one becomes false with its
// text in lastError_. The text is cleared first, so after a success GetLastError does not repeat
// an older failure.
template <class Work> bool THostDatabase::Guarded(Work&& work) {
    try {
        lastError_.clear();
        return work();
    } catch (const std::exception& e) {
        lastError_ = rtl::ExceptionMessage(e);
    } catch (...) {
        lastError_ = "unknown exception";
    }
    return false;
}

void THostDatabase::CreateQuery(int32_t, IDBQuery** query) {
    // The out pointer is cleared before the object is made, so a caller finds null when creation
    // fails and can ask GetLastError for the reason.
    if (!query) return;
    *query = nullptr;
    try {
        com::SetOut(query, new TDBQuery(com::ComPtr<THostDatabase>(this)));
    } catch (const std::exception& e) {
        lastError_ = rtl::ExceptionMessage(e);
    }
}

void THostDatabase::CreateCommand(com::IInterface*, IDBCommand** command) {
    if (!command) return;
    *command = nullptr;
    try {
        com::SetOut(command, new TDBCommand(com::ComPtr<THostDatabase>(this)));
    } catch (const std::exception& e) {
        lastError_ = rtl::ExceptionMessage(e);
    }
}

// Asks the engine instead of transactionOpen_, because the two can differ: SQLite may have ended
// the transaction after an error, or a statement run as plain SQL may have opened one.
bool THostDatabase::InTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

bool THostDatabase::BeginTrans() {
    return Guarded([&] {
        if (InTransaction()) {
            lastError_ = "A transaction is already open; transactions are not nested.";
            return false;
        }
        if (!PassFaultHook("BEGIN", false, lastError_)) return false;
        // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and
        // not at the first write inside the transaction.
        if (!RunPlain("BEGIN IMMEDIATE", lastError_)) return false;
        transactionOpen_ = true;
        return true;
    });
}

bool THostDatabase::Commit() {
    return Guarded([&] {
        if (!InTransaction()) {
            // The engine ends a transaction by itself after some errors (a full disk, say);
            // its writes are gone, which a caller must not take for a commit.
            lastError_ = transactionOpen_ ? "The transaction was rolled back by an earlier error; nothing "
                                            "was committed."
                                          : kNoTransaction;
            transactionOpen_ = false;
            return false;
        }
        if (!PassFaultHook("COMMIT", false, lastError_)) return false;
        // On failure transactionOpen_ stays set. If the transaction is still open the caller can
        // retry or call Rollback; if the engine has dropped it, the next Commit says that it was
        // rolled back.
        if (!RunPlain("COMMIT", lastError_)) return false;
        transactionOpen_ = false;
        return true;
    });
}

bool THostDatabase::Rollback() {
    return Guarded([&] {
        // The flag is cleared whatever follows. With the flag set and no transaction in the engine
        // the writes are already gone, which is what the caller wants, so that case counts as
        // success.
        bool wasOpen = std::exchange(transactionOpen_, false);
        if (!InTransaction()) {
            if (wasOpen) return true; // already discarded by the engine
            lastError_ = kNoTransaction;
            return false;
        }
        return RunPlain("ROLLBACK", lastError_);
    });
}

void THostDatabase::GetLastError(WideString& text) {
    try {
        // The conversion can throw; the caller then gets empty text rather than an exception.
        text = rtl::Utf8ToWide(lastError_);
    } catch (...) {
        text.clear();
    }
}

void THostDatabase::FailNthStatement(int n, std::string message) {
    // With 10 statements counted and n = 1 this becomes 11, the number the next statement gets.
    // Zero or a negative n disarms the fault, as the count is at least 1 when it is compared.
    failAt_ = n > 0 ? statementCount_ + n : 0;
    failAtText_ = std::move(message);
}

void THostDatabase::FailStatementsMatching(std::string pattern, std::string message) {
    failPattern_ = std::move(pattern);
    failPatternText_ = std::move(message);
}

// The statement count keeps running, so StatementCount is not affected.
void THostDatabase::ClearFaults() {
    failAt_ = 0;
    failPattern_.clear();
}

bool THostDatabase::PassFaultHook(std::string_view statementText, bool counted, std::string& error) {
    // The count goes up before the comparison, even when no fault is set. This fault disarms
    // itself after one hit, while the pattern below goes on failing statements until it is cleared
    // or replaced.
    if (counted && ++statementCount_ == failAt_) {
        failAt_ = 0;
        error = failAtText_;
        return false;
    }
    if (!failPattern_.empty() && ContainsIgnoringCase(statementText, failPattern_)) {
        error = failPatternText_;
        return false;
    }
    return true;
}

bool THostDatabase::PassFaultHook(sqlite3_stmt* stmt, std::string& error) {
    // Expanding the values costs a copy of the whole text, so it is done only when there is a
    // pattern to match and a parameter to fill in.
    if (failPattern_.empty() || sqlite3_bind_parameter_count(stmt) == 0)
        return PassFaultHook(sqlite3_sql(stmt), true, error);
    // A pattern may name the values of a statement with parameters too: it is matched against
    // the text with the values put in as well.
    char* expanded = sqlite3_expanded_sql(stmt);
    // Both forms are searched: a pattern with a parameter's name matches the first line, one with
    // a value the second. The expanded text is null when SQLite cannot build it, and then the
    // plain text has to do.
    std::string text = std::string(sqlite3_sql(stmt)) + "\n" + (expanded ? expanded : "");
    sqlite3_free(expanded);
    return PassFaultHook(text, true, error);
}

// Call this right after the failure, before another call on the connection replaces the message.
std::string THostDatabase::ErrorText() {
    std::string text = sqlite3_errmsg(db_);
    // The connection reports extended codes, whose low byte is the primary one: a read error is
    // 266, and 266 & 0xFF is 10, SQLITE_IOERR. The first such failure is kept, since later ones
    // often just follow from it.
    switch (sqlite3_extended_errcode(db_) & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
        if (fatalError_.empty()) fatalError_ = text;
        break;
    default:
        break;
    }
    return text;
}

int64_t THostDatabase::Changes() const {
    return sqlite3_changes64(db_);
}

std::unique_ptr<TDBParamList> THostDatabase::TakeParamList() {
    if (spareLists_.empty()) return std::make_unique<TDBParamList>();
    std::unique_ptr<TDBParamList> list = std::move(spareLists_.back());
    spareLists_.pop_back();
    return list;
}

// A list beyond the eighth is simply destroyed with the argument. It is made ready here, so
// TakeParamList can hand it out as it is; if that throws, the buffer is dropped and the caller
// notices nothing.
void THostDatabase::GiveBack(std::unique_ptr<TDBParamList> list) noexcept {
    if (!list || spareLists_.size() >= kSpareBuffers) return;
    try {
        list->ReadyForReuse();
        spareLists_.push_back(std::move(list));
    } catch (...) {
    }
}

std::string THostDatabase::TakeText() {
    if (spareTexts_.empty()) return {};
    std::string text = std::move(spareTexts_.back());
    spareTexts_.pop_back();
    return text;
}

void THostDatabase::GiveBack(std::string text) noexcept {
    // A long text (a literal image) is not worth keeping.
    if (spareTexts_.size() >= kSpareBuffers || text.capacity() > kMaxCachedText) return;
    try {
        // Clearing keeps the memory, which is the point of the spare. That is also why the limit
        // above looks at the capacity: a short text in a huge buffer would still hold the huge
        // buffer.
        text.clear();
        spareTexts_.push_back(std::move(text));
    } catch (...) {
    }
}

// An empty lease, left by a failed Prepare or a text with no statement, has nothing to return.
THostDatabase::Lease::~Lease() {
    if (stmt_ && db_) db_->Return(*this);
}

const std::vector<std::string>* THostDatabase::Lease::ParamNames() const {
    return entry_ ? &entry_->names : nullptr;
}

bool THostDatabase::Prepare(const std::string& text, size_t from, Lease& lease, size_t& consumed,
                            std::string& error, bool useCache) {
    // An offset past the end is cut to the size, because substr would throw.
    const std::string_view sql = std::string_view(text).substr(std::min(from, text.size()));
    if (sql.size() >= static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = "The SQL text is too long.";
        return false;
    }
    // Long texts carry their values as literals (certificate images, say) and do not
    // come again; keeping them would only hold memory.
    const bool cacheable = useCache && sql.size() <= kMaxCachedText;
    // The key is the whole rest of the text, not just its first statement, so the stored consumed
    // length is right for each hit. The lookup by string_view makes no copy.
    auto found = cacheable ? cache_.find(sql) : cache_.end();
    if (found != cache_.end() && !found->second.leased) {
        CacheEntry& entry = found->second;
        entry.leased = true;
        entry.used = ++useClock_;
        consumed = entry.consumed;
        lease.db_ = this;
        lease.stmt_ = entry.stmt;
        lease.entry_ = &entry;
        return true;
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // A text already leased (the same statement run inside itself) gets a statement of its
    // own for this run only.
    const bool keep = cacheable && found == cache_.end();
    // The length counts the terminating zero: the engine then reads the text in place.
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size() + 1),
                                keep ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail);
    if (rc != SQLITE_OK) {
        error = ErrorText();
        return false;
    }
    // For "SELECT 1; SELECT 2" the tail points behind the semicolon, so 9 is consumed. The upper
    // bound is there because the length given to the engine included the terminating zero.
    consumed = tail ? std::min(static_cast<size_t>(tail - sql.data()), sql.size()) : sql.size();
    if (!stmt) return true; // only separators or a comment
    // The lease owns the statement before caching is tried. If that throws, the run still works,
    // and Return finalizes the statement because it finds no entry.
    lease.db_ = this;
    lease.stmt_ = stmt;
    if (!keep) return true;
    try {
        CacheEntry entry;
        entry.stmt = stmt;
        entry.consumed = consumed;
        const int count = sqlite3_bind_parameter_count(stmt);
        entry.names.reserve(static_cast<size_t>(count));
        // SQLite numbers parameters from 1, so the name of parameter i is at i - 1. A bare "?" has
        // no name and gets empty text to keep the positions right.
        for (int i = 1; i <= count; ++i) {
            const char* marker = sqlite3_bind_parameter_name(stmt, i);
            entry.names.emplace_back(marker && marker[0] ? marker + 1 : ""); // past ":", "@" or "$"
        }
        entry.used = ++useClock_;
        entry.leased = true;
        // The lease may keep this address: elements of an unordered_map do not move when others
        // are added or the table grows.
        lease.entry_ = &cache_.emplace(std::string(sql), std::move(entry)).first->second;
    } catch (...) {
        lease.entry_ = nullptr; // finalized when the run ends
    }
    // The new entry is leased already, so it cannot be the one evicted.
    EvictBeyondCapacity();
    return true;
}

void THostDatabase::EvictBeyondCapacity() {
    // Only on a new statement: a scan of the few cached ones is cheaper than keeping an order.
    while (cache_.size() > kCacheCapacity) {
        // Picks the smallest use stamp among the entries not leased: of 5, 3 and 9 with 3 leased,
        // the entry stamped 5 goes. If all are leased the cache stays above 64 until a later
        // insertion can shrink it.
        auto oldest = cache_.end();
        for (auto it = cache_.begin(); it != cache_.end(); ++it)
            if (!it->second.leased && (oldest == cache_.end() || it->second.used < oldest->second.used))
                oldest = it;
        if (oldest == cache_.end()) return; // every one is running
        sqlite3_finalize(oldest->second.stmt);
        cache_.erase(oldest);
    }
}

void THostDatabase::Return(Lease& lease) {
    sqlite3_stmt* stmt = std::exchange(lease.stmt_, nullptr);
    CacheEntry* entry = std::exchange(lease.entry_, nullptr);
    if (!entry) {
        sqlite3_finalize(stmt); // a long text, or the same text prepared twice at once
        return;
    }
    // A statement that is not reset can keep its read transaction open. Resetting leaves the bound
    // values in place, so they are cleared separately, or the next run could see those of this
    // one.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    entry->leased = false;
}

bool THostDatabase::RunPlain(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    // Called even though sqlite3_exec has its own message, so that a failure of the file is
    // recorded in fatalError_.
    std::string text = ErrorText();
    error = message ? message : text;
    sqlite3_free(message);
    return false;
}

bool THostDatabase::ExecuteScript(const std::string& sql, const TDBParamList* params, std::string& error) {
    if (IsBlank(sql)) {
        error = "The SQL text is empty.";
        return false;
    }
    Lease first;
    size_t consumed = 0;
    if (!Prepare(sql, 0, first, consumed, error)) return false;
    // A single statement needs no savepoint, because SQLite undoes the changes of a statement that
    // fails.
    if (IsBlank(std::string_view(sql).substr(consumed)))
        return RunStatements(sql, first, consumed, params, error);

    // A failure half-way must not leave the first statements applied.
    if (!RunPlain("SAVEPOINT qor_command", error)) return false;
    // A savepoint also works inside a transaction the caller has open, where BEGIN would fail.
    // Outside one it starts a transaction that the RELEASE below commits.
    bool ok = RunStatements(sql, first, consumed, params, error);
    std::string ignored;
    // ROLLBACK TO undoes the changes but leaves the savepoint standing, so the RELEASE is needed
    // after a failure too. Messages go to ignored then, which keeps the statement's own error for
    // the caller.
    if (!ok) RunPlain("ROLLBACK TO qor_command", ignored);
    // Releasing the outermost savepoint is a commit and can fail by itself, for example on a
    // deferred foreign key. The work is then undone and the savepoint removed, or the transaction
    // would stay open.
    if (!RunPlain("RELEASE qor_command", ok ? error : ignored) && ok) {
        RunPlain("ROLLBACK TO qor_command", ignored);
        RunPlain("RELEASE qor_command", ignored);
        return false;
    }
    return ok;
}

bool THostDatabase::RunOne(const Lease& lease, const TDBParamList* params, std::string& error) {
    static const TDBParamList kNoParams;
    sqlite3_stmt* stmt = lease.Get();
    // Binding comes before the fault hook, which matches its pattern against the bound values. A
    // statement the hook fails is not stepped, so it changes nothing.
    if (!(params ? *params : kNoParams).Bind(stmt, lease.ParamNames(), error)) return false;
    if (!PassFaultHook(stmt, error)) return false;
    int rc;
    // Rows of a select are stepped over and dropped; the loop runs the statement to its end.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        error = ErrorText();
        return false;
    }
    return true;
}

bool THostDatabase::RunStatements(const std::string& sql, Lease& first, size_t from,
                                  const TDBParamList* params, std::string& error) {
    // The first lease is empty when the script starts with a bare comment; the loop then goes on
    // behind it.
    if (first.Get() && !RunOne(first, params, error)) return false;
    // The later statements of a script stay out of the cache: they would only push out
    // the statements that do come again.
    while (!IsBlank(std::string_view(sql).substr(from))) {
        Lease lease;
        size_t consumed = 0;
        // A statement is prepared after the ones before it have run, so a script can create a
        // table and then use it.
        if (!Prepare(sql, from, lease, consumed, error, false)) return false;
        // Without progress the offset would stay the same and the loop would not end.
        if (consumed == 0) break;
        from += consumed;
        if (lease.Get() && !RunOne(lease, params, error)) return false; // none: a comment only
    }
    return true;
}

} // namespace host
