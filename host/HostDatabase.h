// The host database over SQLite: one connection per database, shared by the plug-ins
// and by the host's own services, so that a host write made during a payment joins the
// caller's open transaction. The tables are created from the embedded schema on open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "com/ComPtr.h"
#include "f_DBIntf.h"

struct sqlite3;
struct sqlite3_stmt;

namespace host {

class TDBParamList;

// The text of an injected failure unless the test gives its own.
inline constexpr std::string_view kInjectedFaultText = "injected database fault";

class THostDatabase : public com::Implements<IDBMechanism> {
public:
    // The host's mark in the file's header (PRAGMA application_id, "QORH") and the version of
    // its schema (PRAGMA user_version).
    static constexpr int32_t kApplicationId = 0x514F5248;
    static constexpr int32_t kSchemaVersion = 1;

    // How the file came to be taken.
    enum class TOrigin {
        New,     // empty: made with every local table and the mark
        Adopted, // every table of the schema and none other, without the mark: an older file of
                 // this host, marked now
        Known,   // marked
    };

    // Opens a database file or ":memory:". Before anything is written the file passes SQLite's
    // quick check and is recognised: an empty file is made with every local table and the mark;
    // a marked one must have the schema version and every table; an unmarked one is taken only
    // with every table of the schema and no other (and is marked then). Its tables must have the
    // schema's columns and unique keys. It is then put in WAL mode with synchronous=FULL, foreign
    // keys on and a busy timeout. Raises TDatabaseRefusal naming the file and the reason when
    // the file cannot be used; a refused file is left as it was.
    static com::ComPtr<THostDatabase> Open(const std::string& path);
    TOrigin Origin() const { return origin_; }

    void STDCALL CreateQuery(int32_t reserved, IDBQuery** query) override;
    void STDCALL CreateCommand(com::IInterface* reserved, IDBCommand** command) override;
    bool STDCALL BeginTrans() override;
    bool STDCALL Commit() override;
    bool STDCALL Rollback() override;
    void STDCALL GetLastError(WideString& text) override;

    const std::string& Path() const { return path_; }
    bool InTransaction() const;

    // Fault hook for tests. Statements are those of queries and commands (each statement
    // of a several-statement command counts), plus the BEGIN and COMMIT of BeginTrans
    // and Commit for the pattern; a rollback never fails.
    // Fails the n-th statement from now (1 = the next one), once.
    void FailNthStatement(int n, std::string message = std::string(kInjectedFaultText));
    // Fails every statement whose text contains pattern (ASCII case ignored).
    void FailStatementsMatching(std::string pattern, std::string message = std::string(kInjectedFaultText));
    void ClearFaults();
    // Statements of queries and commands run so far.
    int64_t StatementCount() const { return statementCount_; }

    // ---- used by the query and command objects ----

    struct CacheEntry;

    // A prepared statement taken from the cache (or newly prepared) for one run.
    class Lease {
    public:
        Lease() = default;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();
        sqlite3_stmt* Get() const { return stmt_; }
        // The names of the statement's parameters by index (from 1, without ":"), kept with a
        // cached statement; null for one prepared for this run only.
        const std::vector<std::string>* ParamNames() const;

    private:
        friend class THostDatabase;
        THostDatabase* db_ = nullptr;
        sqlite3_stmt* stmt_ = nullptr;
        CacheEntry* entry_ = nullptr; // in the cache, leased to this run
    };

    // Prepares the first statement of the text from offset `from` on. consumed receives the
    // length of the text it takes; an empty lease with no error means the rest held no
    // statement. The text is a whole string so that the engine reads it in place, up to its
    // terminating zero, instead of copying the rest for every statement of a script.
    // Without the cache the statement is finalized when the lease goes.
    bool Prepare(const std::string& text, size_t from, Lease& lease, size_t& consumed, std::string& error,
                 bool useCache = true);
    // Counts a caller's statement and answers false (with the fault text) when the
    // fault hook fails it.
    bool PassFaultHook(std::string_view statementText, bool counted, std::string& error);
    // The same for a prepared statement with its bound values (counted).
    bool PassFaultHook(sqlite3_stmt* stmt, std::string& error);
    // Runs every statement of sql with the named parameters; several statements are
    // applied all or none.
    bool ExecuteScript(const std::string& sql, const TDBParamList* params, std::string& error);
    std::string ErrorText();
    // Rows changed by the most recent insert, update or delete.
    int64_t Changes() const;
    // Buffers of finished commands for the next ones: a command run per item then allocates
    // no parameter list and no statement text of its own.
    std::unique_ptr<TDBParamList> TakeParamList();
    void GiveBack(std::unique_ptr<TDBParamList> list) noexcept;
    std::string TakeText();
    void GiveBack(std::string text) noexcept;
    // Durable commits of the connection so far (autocommitted statements included).
    int64_t Commits() const { return commits_; }
    // SQLite's reason when the file itself failed (damaged, an I/O error, a full disk); empty
    // while it is sound. The host program ends a run that meets one.
    const std::string& FatalError() const { return fatalError_; }

    struct CacheEntry {
        sqlite3_stmt* stmt = nullptr;
        size_t consumed = 0;
        std::vector<std::string> names; // of the parameters, by index from 1
        uint64_t used = 0;
        bool leased = false;
    };

protected:
    ~THostDatabase() override;

private:
    THostDatabase(sqlite3* db, std::string path);
    THostDatabase(const THostDatabase&) = delete;
    THostDatabase& operator=(const THostDatabase&) = delete;

    void Return(Lease& lease);
    void EvictBeyondCapacity();
    bool RunPlain(const char* sql, std::string& error); // no cache, no fault hook
    // Runs the statement of the lease, then every further one of sql from `from` on.
    bool RunStatements(const std::string& sql, Lease& first, size_t from, const TDBParamList* params,
                       std::string& error);
    bool RunOne(const Lease& lease, const TDBParamList* params, std::string& error);
    template <class Work> bool Guarded(Work&& work);

    // A cached statement stays in the cache while it is leased, so a run takes it without
    // copying its text or touching the map's nodes.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    static constexpr size_t kCacheCapacity = 64;
    static constexpr size_t kMaxCachedText = 16 * 1024;

    sqlite3* db_;
    std::string path_;
    std::string lastError_;
    std::unordered_map<std::string, CacheEntry, TextHash, std::equal_to<>> cache_;
    uint64_t useClock_ = 0; // stamps the runs of cached statements, for the oldest to go first
    static constexpr size_t kSpareBuffers = 8;
    std::vector<std::unique_ptr<TDBParamList>> spareLists_;
    std::vector<std::string> spareTexts_;

    TOrigin origin_ = TOrigin::New;
    bool transactionOpen_ = false; // by BeginTrans
    int64_t statementCount_ = 0;
    int64_t commits_ = 0;
    std::string fatalError_;
    int64_t failAt_ = 0; // statement number that fails; 0 = none
    std::string failAtText_;
    std::string failPattern_;
    std::string failPatternText_;
};

} // namespace host
