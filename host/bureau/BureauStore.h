// The bureau's own SQLite file: one generic keyed store per kind of ledger entity (a table of
// key and JSON body, kept in the order entities were first put), so that the ledger survives
// a restart. Opened in WAL mode with synchronous=FULL: a payment the bureau took survives a
// power loss.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BureauJson.h"

struct sqlite3;

namespace bureau {

class TStore {
public:
    // Opens or creates the file (":memory:" for a store that lives as long as the object).
    // Throws std::runtime_error with the file and SQLite's reason when it cannot be opened or
    // fails its quick check; nothing is written to a damaged file.
    static std::unique_ptr<TStore> Open(const std::string& path);
    ~TStore();
    TStore(const TStore&) = delete;
    TStore& operator=(const TStore&) = delete;

    const std::string& Path() const { return path_; }
    // Whether a ledger was ever written here (MarkSeeded).
    bool Seeded();
    void MarkSeeded();

    // Inserts or replaces the entity of that kind and key; a replaced one keeps its place.
    void Put(std::string_view kind, std::string_view key, const Json& body);
    // Every entity of a kind, in the order they were first put.
    std::vector<Json> All(std::string_view kind);
    // Forgets everything, the seeded mark included.
    void Clear();

    // Puts between Begin and Commit are one durable commit; not nested.
    void Begin();
    void Commit();
    // Puts between BeginBatch and EndBatch are one commit, made only when something was put.
    // Nested pairs join the outermost one.
    void BeginBatch() { ++batching_; }
    void EndBatch();
    // Durable commits made so far.
    int64_t Commits() const { return commits_; }

private:
    TStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    void Exec(const std::string& sql);
    void EnsureKind(std::string_view kind);

    sqlite3* db_;
    std::string path_;
    std::vector<std::string> kinds_; // tables known to exist
    int64_t commits_ = 0;
    bool inTransaction_ = false;
    int batching_ = 0; // depth of BeginBatch
};

} // namespace bureau
