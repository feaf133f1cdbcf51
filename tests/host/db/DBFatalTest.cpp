// A database file that fails under a running host: SQLite's own reason is kept as the fatal
// error that ends the host program's run, while an ordinary refusal is not.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "HostDatabase.h"
#include "TestDir.h"

namespace fs = std::filesystem;

TEST(DBFatal, DamageFoundDuringARunIsKeptWithSQLitesReason) {
    const testdir::TestDir dir;
    const std::string path = (dir / "host.db").string();
    auto db = host::THostDatabase::Open(path);
    com::ComPtr<IDBCommand> cmd;
    db->CreateCommand(nullptr, &cmd);
    std::string rows;
    for (int i = 0; i < 400; ++i)
        rows += "INSERT INTO JKMX(KJYWRID, WYSBH, ZSPMMC) VALUES(1, 'W" + std::to_string(i) + "', '" +
                std::string(200, 'x') + "');";
    ASSERT_TRUE(cmd->ExecuteSQL(rtl::W(rows)));
    // An ordinary refusal is no failure of the file.
    EXPECT_FALSE(cmd->ExecuteSQL(u"INSERT INTO NOSUCHTABLE VALUES(1)"));
    EXPECT_EQ(db->FatalError(), "");

    // Another connection moves everything into the file, which is then cut short under the host.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    sqlite3_exec(other, "PRAGMA wal_checkpoint(TRUNCATE); INSERT INTO JKZB(KJYWRID, WYSBH) VALUES(2, 'X')",
                 nullptr, nullptr, nullptr);
    fs::resize_file(path, 4096 * 3);
    com::ComPtr<IDBQuery> query;
    db->CreateQuery(0, &query);
    EXPECT_FALSE(query->OpenSQL(u"SELECT count(*), max(ZSPMMC) FROM JKMX WHERE WYSBH <> ''"));
    EXPECT_NE(db->FatalError().find("malformed"), std::string::npos) << db->FatalError();
    sqlite3_close(other);
    cmd = nullptr;
    query = nullptr;
    db = nullptr;
}
