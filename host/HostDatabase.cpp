/*
 * Opens the host's SQLite file, checks and completes its tables, and then serves transactions,
 * scripts and error texts over one connection. A script goes from ExecuteScript through Prepare,
 * which lends a compiled statement as a Lease, and RunStatements to RunOne, which binds, asks the
 * fault hook and steps. When the lease ends, Return caches or finalizes the statement. The
 * transaction methods leave their reason in lastError_ for GetLastError, while the statement
 * methods fill the caller's error text. A lease must end before the database object does, because
 * it hands its statement back to it.
 */
#include "HostDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "HostDatabaseCommand.h"
#include "HostDatabaseQuery.h"
#include "HostDatabaseSchema.h"
#include "rtl/SysUtils.h"

namespace host {
namespace {

// Folds ASCII letters only; the bytes of other UTF-8 characters must match exactly.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Tries each start position at which the pattern still fits. An empty pattern matches every text,
// so PassFaultHook tests for it beforehand.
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
    // Empty text is blank, but a comment is not: "SELECT 1; -- x" leaves a rest that still goes
    // through Prepare, which then yields no statement.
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
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            // SQL NULL comes back as a null pointer and is stored as empty text, so callers cannot
            // tell the two apart.
            row.emplace_back(text ? text : "");
        }
        rows.push_back(std::move(row));
    }
    // The message is read before sqlite3_finalize, while it still belongs to the failed step. Rows
    // read up to then stay in `rows`.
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
        std::string key;
        // Column 2 of index_info is the column name. The order of the columns is part of the text,
        // so a key on (a, b) does not match one on (b, a).
        for (const auto& column : columns)
            key += (key.empty() ? "" : ", ") + column.at(2);
        keys.push_back(key);
    }
    return true;
}

// What the file's tables lack of the schema's, as one text; empty when nothing.
bool SchemaDifference(sqlite3* file, std::string& difference, std::string& error) {
    // Runs the schema in an empty in-memory database and compares the file with the result, so the
    // schema text stays the only description of the tables. Column names and unique keys are
    // compared; column types are not, and additional columns in the file are no difference.
    sqlite3* reference = nullptr;
    sqlite3_open_v2(":memory:", &reference, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(reference, sqlite3_close_v2);
    if (sqlite3_exec(reference, HostDatabaseSchema().data(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(reference);
        return false;
    }
    std::vector<std::vector<std::string>> tables;
    if (!Rows(reference, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rowid", tables, error))
        return false;
    for (const auto& row : tables) {
        const std::string& table = row[0];
        std::vector<std::vector<std::string>> have;
        if (!Rows(file, "PRAGMA table_info(" + Quoted(table) + ")", have, error)) return false;
        // table_info gives no rows for a table that does not exist. That is no difference, since
        // Open creates it afterwards.
        if (have.empty()) continue; // made by the schema below
        std::vector<std::vector<std::string>> want;
        if (!Rows(reference, "PRAGMA table_info(" + Quoted(table) + ")", want, error)) return false;
        std::string missing;
        for (const auto& column : want) {
            bool found = false;
            // Column 1 of table_info is the name; it is compared without regard to ASCII case, as
            // SQLite itself treats names.
            for (const auto& c : have)
                found = found || sqlite3_stricmp(c.at(1).c_str(), column.at(1).c_str()) == 0;
            if (!found) missing += (missing.empty() ? "" : ", ") + column.at(1);
        }
        if (!missing.empty()) difference += "table " + table + " has no column " + missing + "; ";
        std::vector<std::string> wantKeys, haveKeys;
        if (!UniqueKeys(reference, table, wantKeys, error) || !UniqueKeys(file, table, haveKeys, error))
            return false;
        for (const auto& key : wantKeys) {
            bool found = false;
            for (const auto& k : haveKeys)
                found = found || sqlite3_stricmp(k.c_str(), key.c_str()) == 0;
            if (!found) difference += "table " + table + " lacks the unique key (" + key + "); ";
        }
    }
    // Each finding ends with "; ", so the last two characters are cut off.
    if (difference.size() >= 2) difference.resize(difference.size() - 2);
    return true;
}

// Returning 0 lets the commit go on; any other value would make SQLite turn it into a rollback.
int CountCommit(void* commits) {
    ++*static_cast<int64_t*>(commits);
    return 0;
}

} // namespace

com::ComPtr<THostDatabase> THostDatabase::Open(const std::string& path) {
    if (path.empty()) throw rtl::Exception("The database path is empty.");
    sqlite3* db = nullptr;
    // Used from the main thread only, so the connection does without its own mutex.
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // all the same; closing a null pointer does nothing.
        sqlite3_close_v2(db);
        throw rtl::Exception("Cannot open the database \"" + path + "\": " + message);
    }
    sqlite3_extended_result_codes(db, 1);
    // A lock held by another connection is waited for up to 5 seconds before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    // From here on the object owns the connection, so the exceptions below close it through the
    // destructor.
    com::ComPtr<THostDatabase> result(new THostDatabase(db, path));

    // Only reads until the file is known to be sound and to fit: a refused file stays as it was.
    std::vector<std::vector<std::string>> check;
    std::string error;
    if (!Rows(db, "PRAGMA quick_check", check, error))
        throw rtl::Exception("The database \"" + path + "\" is damaged: " + error);
    std::string verdict;
    for (const auto& row : check)
        verdict += (verdict.empty() ? "" : "; ") + row.at(0);
    // A sound file gives the single row "ok"; otherwise each row describes a problem, and they are
    // joined into one text.
    if (verdict != "ok") throw rtl::Exception("The database \"" + path + "\" is damaged: " + verdict);
    std::string difference;
    if (!SchemaDifference(db, difference, error))
        throw rtl::Exception("Cannot read the tables of \"" + path + "\": " + error);
    if (!difference.empty())
        throw rtl::Exception("The database \"" + path + "\" does not fit this program: " + difference);

    // Every committed claim of a payment survives a power loss.
    if (path != ":memory:" && (!result->RunPlain("PRAGMA journal_mode=WAL", error) ||
                               !result->RunPlain("PRAGMA synchronous=FULL", error)))
        throw rtl::Exception("Cannot set up the database \"" + path + "\": " + error);
    result->RunPlain("PRAGMA foreign_keys=ON", error);

    // The schema only creates what is missing, all of it or none.
    if (!result->RunPlain("BEGIN IMMEDIATE", error) ||
        !result->RunPlain(HostDatabaseSchema().data(), error) || !result->RunPlain("COMMIT", error)) {
        // A separate text for the ROLLBACK keeps its own message from replacing the reason
        // reported below.
        std::string ignored;
        result->RunPlain("ROLLBACK", ignored);
        throw rtl::Exception("Cannot create the tables of \"" + path + "\": " + error);
    }
    // Installed after the schema's COMMIT, so commits_ does not count the set-up. The hook keeps a
    // pointer into the object, which therefore has to live as long as the connection is used.
    sqlite3_commit_hook(db, CountCommit, &result->commits_);
    return result;
}

// Finalizes the statements at rest in the cache. Those out on lease are not in it, since Prepare
// removes them when it lends them.
THostDatabase::~THostDatabase() {
    for (auto& [key, entry] : cache_)
        sqlite3_finalize(entry.stmt);
    sqlite3_close_v2(db_);
}

// Runs the work with an empty lastError_ and turns an exception into false plus its text, so none
// leaves the transaction methods. Work that returns false sets lastError_ itself.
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

// The result is null unless creation succeeds, and the reason is then in lastError_. A success
// leaves an older lastError_ in place.
void THostDatabase::CreateQuery(int32_t, IDBQuery** query) {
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

// Asks the engine, which is in autocommit mode exactly when no transaction is open.
// transactionOpen_ only remembers what BeginTrans started; a difference between the two shows that
// the engine ended the transaction by itself.
bool THostDatabase::InTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

// BEGIN IMMEDIATE takes the write lock at once, so a conflict with another writer shows here and
// not at the first write. The fault hook sees the word "BEGIN" for pattern faults, but the call
// does not advance the statement count.
bool THostDatabase::BeginTrans() {
    return Guarded([&] {
        if (InTransaction()) {
            lastError_ = "A transaction is already open; transactions are not nested.";
            return false;
        }
        if (!PassFaultHook("BEGIN", false, lastError_)) return false;
        if (!RunPlain("BEGIN IMMEDIATE", lastError_)) return false;
        transactionOpen_ = true;
        return true;
    });
}

// When the hook or COMMIT itself fails, transactionOpen_ stays set, so the caller can still call
// Rollback.
bool THostDatabase::Commit() {
    return Guarded([&] {
        if (!InTransaction()) {
            // The engine ends a transaction by itself after some errors (a full disk, say);
            // its writes are gone, which a caller must not take for a commit.
            lastError_ = transactionOpen_ ? "The transaction was rolled back by an earlier error; nothing "
                                            "was committed."
                                          : kNoTransaction;
            // Clearing the flag means that the loss is reported once; a further Commit gets the
            // plain message that no transaction is open.
            transactionOpen_ = false;
            return false;
        }
        if (!PassFaultHook("COMMIT", false, lastError_)) return false;
        if (!RunPlain("COMMIT", lastError_)) return false;
        transactionOpen_ = false;
        return true;
    });
}

// A transaction that the engine has already discarded counts as rolled back: the flag was set,
// none is open, and the result is true. Without the flag the same state is an error.
bool THostDatabase::Rollback() {
    return Guarded([&] {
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
        text = rtl::Utf8ToWide(lastError_);
    } catch (...) {
        text.clear();
    }
}

// Counts from now: with statementCount_ at 7 and n = 2, failAt_ becomes 9, so the next statement
// passes and the one after it fails. An n of 0 or less disarms the fault.
void THostDatabase::FailNthStatement(int n, std::string message) {
    failAt_ = n > 0 ? statementCount_ + n : 0;
    failAtText_ = std::move(message);
}

// Unlike the counted fault, this one stays armed and refuses every matching statement until
// ClearFaults or an empty pattern ends it.
void THostDatabase::FailStatementsMatching(std::string pattern, std::string message) {
    failPattern_ = std::move(pattern);
    failPatternText_ = std::move(message);
}

void THostDatabase::ClearFaults() {
    failAt_ = 0;
    failPattern_.clear();
}

// The counted fault is tried first and disarms itself when it fires. A statement refused by the
// pattern has still been counted.
bool THostDatabase::PassFaultHook(std::string_view statementText, bool counted, std::string& error) {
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

// Needs the parameters bound already, because the expanded text shows their current values; RunOne
// therefore binds first.
bool THostDatabase::PassFaultHook(sqlite3_stmt* stmt, std::string& error) {
    if (failPattern_.empty() || sqlite3_bind_parameter_count(stmt) == 0)
        return PassFaultHook(sqlite3_sql(stmt), true, error);
    // A pattern may name the values of a statement with parameters too: it is matched against
    // the text with the values put in as well.
    char* expanded = sqlite3_expanded_sql(stmt);
    // Both forms are searched, with a line break between them. The expanded text can be null, for
    // example when memory runs out, and then only the original text counts.
    std::string text = std::string(sqlite3_sql(stmt)) + "\n" + (expanded ? expanded : "");
    sqlite3_free(expanded);
    return PassFaultHook(text, true, error);
}

// Must be called right after the failure, before another call on the connection replaces the
// error. The first error that concerns the file or the disk is also kept in fatalError_, and later
// ones do not overwrite it.
std::string THostDatabase::ErrorText() {
    std::string text = sqlite3_errmsg(db_);
    // Extended codes are switched on in Open; the mask gives the primary code. SQLITE_IOERR_WRITE
    // is 778, and 778 & 0xFF = 10, which is SQLITE_IOERR.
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

// Refers to the last completed INSERT, UPDATE or DELETE; other statements leave the number as it
// was, so read it directly after the write.
int64_t THostDatabase::Changes() const {
    return sqlite3_changes64(db_);
}

THostDatabase::Lease::~Lease() {
    if (stmt_ && db_) db_->Return(*this);
}

// Compiles the first statement of `text` from offset `from`, or takes it from the cache, and sets
// `consumed` to the bytes it used, counted from `from`. The lease must be empty on entry, since a
// statement already in it would be overwritten. Text with only a comment succeeds with an empty
// lease.
bool THostDatabase::Prepare(const std::string& text, size_t from, Lease& lease, size_t& consumed,
                            std::string& error, bool useCache) {
    const std::string_view sql = std::string_view(text).substr(std::min(from, text.size()));
    // The length passed on is size + 1 as an int, so the size has to stay below the largest int.
    if (sql.size() >= static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = "The SQL text is too long.";
        return false;
    }
    // Long texts carry their values as literals (certificate images, say) and do not
    // come again; keeping them would only hold memory.
    const bool cacheable = useCache && sql.size() <= kMaxCachedText;
    // The key is the whole remaining text, not just its first statement, which is why `consumed`
    // is cached along with it.
    std::string key(cacheable ? sql : std::string_view());
    if (auto it = cacheable ? cache_.find(key) : cache_.end(); it != cache_.end()) {
        // The entry leaves the cache while it is lent out, so two users of the same text never
        // step one statement. The age node goes first, because its iterator is stored in the
        // entry.
        lease.stmt_ = it->second.stmt;
        consumed = it->second.consumed;
        cacheAge_.erase(it->second.age);
        cache_.erase(it);
    } else {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        // The length counts the terminating zero: the engine then reads the text in place.
        int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size() + 1),
                                    cacheable ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail);
        if (rc != SQLITE_OK) {
            error = ErrorText();
            return false;
        }
        // For "SELECT 1; SELECT 2" the tail points behind the first semicolon, so 9 bytes are
        // consumed. The limit keeps the terminating zero from being counted.
        consumed = tail ? std::min(static_cast<size_t>(tail - sql.data()), sql.size()) : sql.size();
        lease.stmt_ = stmt;
    }
    if (lease.stmt_) {
        lease.db_ = this;
        lease.key_ = std::move(key);
        lease.consumed_ = consumed;
        lease.cacheable_ = cacheable;
    }
    return true;
}

void THostDatabase::Return(Lease& lease) {
    sqlite3_stmt* stmt = std::exchange(lease.stmt_, nullptr);
    if (!lease.cacheable_ || cache_.count(lease.key_)) {
        sqlite3_finalize(stmt); // a long text, or the same text prepared twice at once
        return;
    }
    // Resetting ends a run that stopped half-way and its hold on the database; clearing the
    // bindings keeps old values from reaching the next user.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // The list takes a copy of the key here, before the next line moves it into the map.
    cacheAge_.push_front(lease.key_);
    cache_.emplace(std::move(lease.key_), CacheEntry{stmt, lease.consumed_, cacheAge_.begin()});
    // One entry is added per call, so dropping one is enough. The back of the list is the
    // statement returned longest ago.
    if (cache_.size() > kCacheCapacity) {
        auto oldest = cache_.find(cacheAge_.back());
        sqlite3_finalize(oldest->second.stmt);
        cache_.erase(oldest);
        cacheAge_.pop_back();
    }
}

// Runs fixed SQL, which may hold several statements, past the fault hook and the statement count.
bool THostDatabase::RunPlain(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    // Called even when `message` is set, because it also records a fatal error.
    std::string text = ErrorText();
    error = message ? message : text;
    sqlite3_free(message);
    return false;
}

// Runs all statements of the text or leaves none applied. A single statement needs no savepoint,
// as SQLite undoes a failed one by itself. The first is compiled before the savepoint opens, so a
// syntax error in it leaves nothing to clean up.
bool THostDatabase::ExecuteScript(const std::string& sql, const TDBParamList* params, std::string& error) {
    if (IsBlank(sql)) {
        error = "The SQL text is empty.";
        return false;
    }
    Lease first;
    size_t consumed = 0;
    if (!Prepare(sql, 0, first, consumed, error)) return false;
    if (IsBlank(std::string_view(sql).substr(consumed)))
        return RunStatements(sql, first, consumed, params, error);

    // A failure half-way must not leave the first statements applied.
    if (!RunPlain("SAVEPOINT qor_command", error)) return false;
    bool ok = RunStatements(sql, first, consumed, params, error);
    std::string ignored;
    if (!ok) RunPlain("ROLLBACK TO qor_command", ignored);
    // ROLLBACK TO undoes the changes but keeps the savepoint, so it has to be released after a
    // failure as well. Outside a transaction the RELEASE is the commit and can fail itself; then
    // the script is rolled back and reported as failed with that reason.
    if (!RunPlain("RELEASE qor_command", ok ? error : ignored) && ok) {
        RunPlain("ROLLBACK TO qor_command", ignored);
        RunPlain("RELEASE qor_command", ignored);
        return false;
    }
    return ok;
}

bool THostDatabase::RunOne(sqlite3_stmt* stmt, const TDBParamList* params, std::string& error) {
    static const TDBParamList kNoParams;
    // Without a list an empty one is bound, so Bind decides in either case whether the statement's
    // parameters are satisfied.
    if (!(params ? *params : kNoParams).Bind(stmt, error)) return false;
    if (!PassFaultHook(stmt, error)) return false;
    int rc;
    // Rows are discarded, but the statement must be stepped to its end for its work to be
    // complete.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        error = ErrorText();
        return false;
    }
    return true;
}

// Every statement receives the same parameter list. `from` is the offset in the whole text behind
// the first statement, and each further `consumed` is added to it.
bool THostDatabase::RunStatements(const std::string& sql, Lease& first, size_t from,
                                  const TDBParamList* params, std::string& error) {
    if (first.Get() && !RunOne(first.Get(), params, error)) return false;
    // The later statements of a script stay out of the cache: they would only push out
    // the statements that do come again.
    while (!IsBlank(std::string_view(sql).substr(from))) {
        Lease lease;
        size_t consumed = 0;
        if (!Prepare(sql, from, lease, consumed, error, false)) return false;
        // No progress would repeat the same text for ever, so the loop ends here.
        if (consumed == 0) break;
        from += consumed;
        if (lease.Get() && !RunOne(lease.Get(), params, error)) return false; // none: a comment only
    }
    return true;
}

} // namespace host
