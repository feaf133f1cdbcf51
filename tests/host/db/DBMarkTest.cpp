// The host recognises its database by its mark: a new file is made and marked, a marked one is
// taken, an older one of ours without the mark (every table, no other) is marked, and anything
// else is refused with its kind, the file left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sqlite3.h>
#include <sstream>

#include "HostDatabase.h"
#include "HostDatabaseRefusal.h"
#include "TestDir.h"

namespace {

namespace fs = std::filesystem;
using TKind = host::TDatabaseRefusal::TKind;
using TOrigin = host::THostDatabase::TOrigin;

// Reads the whole file in binary mode, so that newline translation cannot hide a changed byte. The
// refusal test compares two such readings.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Goes straight to SQLite and not through the host class, so a file can be built or altered
// without the host's check and mark. SQLite creates a missing file, which is how the foreign files
// of the cases come about.
void Exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Opens a connection of its own, so the value comes from the file and not from a host object's
// memory.
std::string Pragma(const std::string& path, const std::string& name) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA " + name).c_str(), -1, &stmt, nullptr);
    // SQLite owns the column text and releases it at finalize, so it is copied into the string
    // first.
    std::string value =
        sqlite3_step(stmt) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) : "";
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

class DBMarkTest : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return (dir_ / name).string(); }
    testdir::TestDir dir_;
};

TEST_F(DBMarkTest, NewMarkedAndOlderFilesOfOursAreTaken) {
    EXPECT_EQ(host::THostDatabase::Open(":memory:")->Origin(), TOrigin::New);
    const std::string path = File("host.db");
    EXPECT_EQ(host::THostDatabase::Open(path)->Origin(), TOrigin::New);
    EXPECT_EQ(Pragma(path, "application_id"), std::to_string(host::THostDatabase::kApplicationId));
    EXPECT_EQ(Pragma(path, "user_version"), std::to_string(host::THostDatabase::kSchemaVersion));
    EXPECT_EQ(host::THostDatabase::Open(path)->Origin(), TOrigin::Known);

    // Both marks go back to 0 while every table stays, which is the state of an older unmarked
    // file. Opening it answers Adopted and writes the mark, so the opening after that answers
    // Known.
    Exec(path, "PRAGMA application_id = 0; PRAGMA user_version = 0");
    EXPECT_EQ(host::THostDatabase::Open(path)->Origin(), TOrigin::Adopted);
    EXPECT_EQ(Pragma(path, "application_id"), std::to_string(host::THostDatabase::kApplicationId));
    EXPECT_EQ(host::THostDatabase::Open(path)->Origin(), TOrigin::Known);
}

TEST_F(DBMarkTest, AnythingElseIsRefusedWithItsKindAndLeftAsItWas) {
    // A file of ours, then changed as the case says.
    auto ours = [&](const std::string& sql) {
        // The SQL is captured by copy: the parameter refers to a temporary string that is gone by
        // the time the case runs.
        return [this, sql](const std::string& path) {
            // Opening creates the full, marked file. The returned pointer is dropped at the end of
            // this statement, before Exec changes the file over its own connection.
            host::THostDatabase::Open(path);
            Exec(path, sql);
        };
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> arrange;
        TKind kind;
        // Compared exactly. Missing tables come in name order and not in the order they were
        // dropped: SBZB goes first, yet the text is "QOR_SCJY_JKZB, SBZB".
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"another program's tables",
         [](const std::string& p) { Exec(p, "CREATE TABLE orders (id INTEGER)"); }, TKind::Foreign, "orders"},
        {"a view and no table", [](const std::string& p) { Exec(p, "CREATE VIEW v AS SELECT 1"); },
         TKind::Foreign, ""},
        {"another program's mark", [](const std::string& p) { Exec(p, "PRAGMA application_id = 7"); },
         TKind::Foreign, "application_id 7"},
        {"ours with another program's table, unmarked",
         ours("CREATE TABLE orders (id INTEGER); PRAGMA application_id = 0"), TKind::Foreign, "orders"},
        {"marked without tables", ours("DROP TABLE SBZB; DROP TABLE QOR_SCJY_JKZB"), TKind::MissingTables,
         "QOR_SCJY_JKZB, SBZB"},
        {"unmarked without a table", ours("DROP TABLE JKMX; PRAGMA application_id = 0"), TKind::MissingTables,
         "JKMX"},
        {"another schema version", ours("PRAGMA user_version = 9"), TKind::OtherVersion, "9"},
        {"a table without a column", ours("ALTER TABLE JKMX DROP COLUMN ZSPMMC"), TKind::DoesNotFit,
         "table JKMX has no column ZSPMMC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(std::string(c.name) + ".db");
        c.arrange(path);
        // Taken after arrange, so only the refused opening lies between the two readings.
        const std::string before = Read(path);
        try {
            host::THostDatabase::Open(path);
            // Reached only when Open returns, since a refusal jumps to the catch.
            ADD_FAILURE() << "taken";
        } catch (const host::TDatabaseRefusal& refusal) {
            EXPECT_EQ(refusal.Kind(), c.kind) << refusal.what();
            EXPECT_EQ(refusal.Detail(), c.detail) << refusal.what();
            EXPECT_EQ(refusal.Path(), path);
        }
        // The comparison sits inside EXPECT_TRUE so that a failure does not print two whole
        // database files.
        EXPECT_TRUE(Read(path) == before) << "the refused file was changed";
    }
}

} // namespace
