#include "BureauStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

#include "SqliteSetup.h"

namespace bureau {
namespace {

// Kinds become table names, which cannot be bound as parameters; doubling inner quotes keeps a
// name such as a"b one identifier: "a""b".
std::string Quoted(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// A statement prepared for one run, finalized on every way out.
class TStatement {
public:
    TStatement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("bureau ledger: ") + sqlite3_errmsg(db));
    }
    ~TStatement() { sqlite3_finalize(stmt_); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    void Bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, since callers such as Put pass a temporary
        // that is gone before Step runs.
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    // True on a row, false when done.
    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("bureau ledger: ") + sqlite3_errmsg(db_));
    }
    // Columns count from 0, while Bind counts parameters from 1. A NULL column reads as an empty
    // string.
    std::string Text(int column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text ? std::string(text, sqlite3_column_bytes(stmt_, column)) : std::string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace

std::unique_ptr<TStore> TStore::Open(const std::string& path) {
    sqlitesetup::Apply();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw std::runtime_error("Cannot open the bureau's ledger \"" + path + "\": " + reason);
    }
    std::unique_ptr<TStore> store(new TStore(db, path));
    sqlite3_busy_timeout(db, 5000);
    // Read before anything is written: a damaged file stays as it is.
    try {
        TStatement check(db, "PRAGMA quick_check");
        std::string result;
        while (check.Step())
            result += (result.empty() ? "" : "; ") + check.Text(0);
        if (result != "ok") throw std::runtime_error(result);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("The bureau's ledger \"" + path + "\" is damaged: " + e.what());
    }
    try {
        store->Exec("PRAGMA journal_mode=WAL");
        store->Exec("PRAGMA synchronous=FULL");
        store->Exec("CREATE TABLE IF NOT EXISTS ledger_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("Cannot use the bureau's ledger \"" + path + "\": " + e.what());
    }
    return store;
}

TStore::~TStore() {
    sqlite3_close_v2(db_);
}

void TStore::Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return;
    std::string reason = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw std::runtime_error("bureau ledger: " + reason);
}

void TStore::EnsureKind(std::string_view kind) {
    // Cached so that CREATE TABLE need not run on every call; Clear deletes rows but keeps the
    // tables, so it leaves the cache alone.
    if (std::find(kinds_.begin(), kinds_.end(), kind) != kinds_.end()) return;
    Exec("CREATE TABLE IF NOT EXISTS " + Quoted(kind) +
         " (seq INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, body TEXT NOT NULL)");
    kinds_.emplace_back(kind);
}

bool TStore::Seeded() {
    TStatement query(db_, "SELECT 1 FROM ledger_meta WHERE name = 'seeded'");
    return query.Step();
}

void TStore::MarkSeeded() {
    Exec("INSERT OR REPLACE INTO ledger_meta (name, value) VALUES ('seeded', '1')");
    if (!inTransaction_) ++commits_;
}

void TStore::Put(std::string_view kind, std::string_view key, const Json& body) {
    EnsureKind(kind);
    if (batching_ > 0 && !inTransaction_) Begin();
    TStatement put(db_,
                   "INSERT INTO " + Quoted(kind) +
                       " (key, body) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET body = excluded.body");
    put.Bind(1, key);
    put.Bind(2, DumpJson(body));
    put.Step();
    if (!inTransaction_) ++commits_;
}

std::vector<Json> TStore::All(std::string_view kind) {
    EnsureKind(kind);
    std::vector<Json> all;
    TStatement query(db_, "SELECT body FROM " + Quoted(kind) + " ORDER BY seq");
    while (query.Step()) {
        auto body = ParseJson(query.Text(1 - 1));
        if (!body)
            throw std::runtime_error("bureau ledger: an entry of " + std::string(kind) + " is not JSON");
        all.push_back(std::move(*body));
    }
    return all;
}

void TStore::Clear() {
    // Names are read first and the query finalized, so no statement is still reading the schema
    // while rows are deleted.
    std::vector<std::string> tables;
    {
        TStatement query(db_,
                         "SELECT name FROM sqlite_schema WHERE type = 'table' AND name <> 'ledger_meta'");
        while (query.Step())
            tables.push_back(query.Text(0));
    }
    // Joins a transaction that is already open; otherwise the deletes form one of their own, so
    // the tables and the seeded mark are emptied together.
    const bool own = !inTransaction_;
    if (own) Begin();
    for (const auto& table : tables)
        Exec("DELETE FROM " + Quoted(table));
    Exec("DELETE FROM ledger_meta");
    if (own) Commit();
}

void TStore::Begin() {
    // IMMEDIATE takes the write lock now, so waiting for another writer happens here and not at a
    // later Put.
    Exec("BEGIN IMMEDIATE");
    inTransaction_ = true;
}

void TStore::Commit() {
    // Cleared first, so that after a failed COMMIT and the rollback the store no longer counts as
    // being in a transaction.
    inTransaction_ = false;
    try {
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    ++commits_;
}

void TStore::EndBatch() {
    if (batching_ > 0 && --batching_ > 0) return;
    if (inTransaction_) Commit();
}

} // namespace bureau
