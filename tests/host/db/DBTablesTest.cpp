// The local tables on a new database and the keys that "replace into" replaces by.
#include <cstdio>
#include <filesystem>

#include "DBFixture.h"
#include "TestDir.h"

namespace {

class DBTablesTest : public DBTest {
protected:
    // Reads the largest rowid, which a test compares before and after a write. MAX over an empty
    // table gives NULL rather than a number, so call it only once the table holds a row. The table
    // name is pasted into the SQL as it is.
    int64_t RowId(const std::string& table) {
        auto q = Open("SELECT MAX(rowid) AS R FROM " + table);
        return Field(q, u"R")->AsInteger();
    }
};

// sqlite_master holds one row for each table, so a missing table shows up as a count of 0 there,
// apart from any error of the query on the table itself. The second count then shows that creation
// leaves no rows behind.
TEST_F(DBTablesTest, NewDatabaseHasEveryTable) {
    for (const char* table : {"QOR_SCJY_JKZB", "QOR_SCJY_SFXY", "QOR_SCJY_QSXX", "QOR_SCJY_YHDJKPZXX",
                              "QOR_SCJY_WSZMXX", "JKZB", "JKMX", "SFXY", "YHDJKPZXXB", "SBZB"}) {
        EXPECT_EQ(Count("sqlite_master", std::string("type = 'table' AND name = '") + table + "'"), 1)
            << table;
        EXPECT_EQ(Count(table), 0) << table;
    }
}

// Two writes of the same key leave one row, the newer one with a larger rowid; a write
// that differs in one key column adds a row.
TEST_F(DBTablesTest, ReplaceIntoReplacesTheRowOfTheSameKey) {
    // The three statements run in this order on one table. sameKey changes only columns outside
    // the key, and otherKey repeats the values of sameKey except for one key column, so that an
    // added row can only be due to that column. Keep both properties when adding a case.
    struct Case {
        const char* table;
        const char* first;
        const char* sameKey;
        const char* otherKey;
    };
    // In the first case SBXH goes from 'S1' to 'S2' and JKZT from 0 to 1, yet the row is replaced,
    // so neither belongs to the key. The third statement changes only SBLX, from 2 to 3, and must
    // add a row.
    const Case cases[] = {
        {"QOR_SCJY_JKZB",
         "REPLACE INTO QOR_SCJY_JKZB(KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH, JKZT) "
         "VALUES(1, 'N1', '2024-01-01', '2024-03-31', 1, 2, 'S1', 0)",
         "REPLACE INTO QOR_SCJY_JKZB(KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH, JKZT) "
         "VALUES(1, 'N1', '2024-01-01', '2024-03-31', 1, 2, 'S2', 1)",
         "REPLACE INTO QOR_SCJY_JKZB(KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH, JKZT) "
         "VALUES(1, 'N1', '2024-01-01', '2024-03-31', 1, 3, 'S2', 1)"},
        {"QOR_SCJY_QSXX",
         "REPLACE INTO QOR_SCJY_QSXX(KJYWRID, SBXH, YBTSKXH, SKSSSWJGDM, VERSION, ZNJ, YBTYE) "
         "VALUES(1, 'S1', 'X', 'D', '1', 0.00, 10.00)",
         "REPLACE INTO QOR_SCJY_QSXX(KJYWRID, SBXH, YBTSKXH, SKSSSWJGDM, VERSION, ZNJ, YBTYE) "
         "VALUES(1, 'S1', 'X', 'D', '2', 1.50, 20.00)",
         "REPLACE INTO QOR_SCJY_QSXX(KJYWRID, SBXH, YBTSKXH, SKSSSWJGDM, VERSION, ZNJ, YBTYE) "
         "VALUES(2, 'S1', 'X', 'D', '2', 1.50, 20.00)"},
        {"QOR_SCJY_WSZMXX",
         " REPLACE INTO QOR_SCJY_WSZMXX(KJYWRID, DZSPHM, SBXH, WSZMXX) VALUES(1, 'D1', 'S1', '[]') ",
         " REPLACE INTO QOR_SCJY_WSZMXX(KJYWRID, DZSPHM, SBXH, WSZMXX) VALUES(1, 'D1', 'S1', '[1]') ",
         " REPLACE INTO QOR_SCJY_WSZMXX(KJYWRID, DZSPHM, SBXH, WSZMXX) VALUES(1, 'D2', 'S1', '[1]') "},
        {"JKZB", "REPLACE INTO JKZB(KJYWRID, WYSBH, KKFHDM) VALUES(1, 'W1', '')",
         "REPLACE INTO JKZB(KJYWRID, WYSBH, KKFHDM) VALUES(1, 'W1', '000')",
         "REPLACE INTO JKZB(KJYWRID, WYSBH, KKFHDM) VALUES(1, 'W2', '000')"},
        {"SBZB", "REPLACE INTO SBZB(KJYWRID, WYSBH, JKZT) VALUES(1, 'W1', 0)",
         "REPLACE INTO SBZB(KJYWRID, WYSBH, JKZT) VALUES(1, 'W1', 1)",
         "REPLACE INTO SBZB(KJYWRID, WYSBH, JKZT) VALUES(2, 'W1', 1)"},
    };
    // Each case has a table of its own, so the rows left by one do not disturb the counts of the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // The replaced row holds the largest rowid: the new one must still get a larger one.
        ASSERT_EQ(Exec(c.first), "");
        int64_t before = RowId(c.table);
        ASSERT_EQ(Exec(c.sameKey), "");
        // One row shows that the old one went. The rowid check shows that its successor was
        // inserted anew and not updated in place: if the first row had rowid 1, the second must
        // have at least 2.
        EXPECT_EQ(Count(c.table), 1);
        EXPECT_GT(RowId(c.table), before);
        ASSERT_EQ(Exec(c.otherKey), "");
        // The replaced row and the added one. Were the changed column missing from the key, the
        // count would still be 1.
        EXPECT_EQ(Count(c.table), 2);
    }
}

TEST_F(DBTablesTest, ReplacedPaymentItemLoadsFirst) {
    // The load orders newest first: a saved item moves to the top.
    const char* save = "REPLACE INTO QOR_SCJY_JKZB(KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX, SBXH) "
                       "VALUES(1, '%s', '2024-01-01', '2024-03-31', 1, 1, '%s')";
    // snprintf cuts off silently what does not fit. The text is well below 300 characters with the
    // one-letter values used here; longer values or more columns need a larger buffer.
    char sql[300];
    for (const char* n : {"A", "B", "C", "A"}) {
        // The letter fills both NSRID and SBXH. NSRID is the one that tells the rows apart, as
        // SBXH is not part of the key.
        std::snprintf(sql, sizeof sql, save, n, n);
        ASSERT_EQ(Exec(sql), "");
    }
    // A, B and C are written in turn and the second A replaces the first with a rowid above C's.
    // Read downwards that gives A, C, B. Had A kept its old rowid, the result would be "CBA".
    auto q = Open("SELECT NSRID FROM QOR_SCJY_JKZB WHERE KJYWRID = 1 ORDER BY rowid DESC");
    std::string order;
    for (; !q->Eof(); q->Next())
        order += Text(q, u"NSRID");
    EXPECT_EQ(order, "ACB");
}

TEST_F(DBTablesTest, TablesWithoutKeyKeepEveryRow) {
    // Vouchers come back and agreements may repeat in an answer: no key may refuse them.
    const char* inserts[] = {
        "INSERT INTO QOR_SCJY_YHDJKPZXX(KJYWRID, YHDDZSPHM) VALUES(1, 'P1')",
        "INSERT INTO QOR_SCJY_SFXY(KJYWRID, NSRID, SFXYDJUUID) VALUES(1, 'N', 'U1')",
        "INSERT INTO JKMX(KJYWRID, WYSBH, YZPZMXXH) VALUES(1, 'W1', 0)",
        "INSERT INTO SFXY(KJYWRID, SFXYH) VALUES(1, 'H1')",
        "INSERT INTO YHDJKPZXXB(KJYWRID, WYSBH, YHDZSPHM, DYCS) VALUES(1, 'W1', 'P1', 1)",
    };
    // The very same statement runs twice, so a unique key on whichever columns would make the
    // second run fail.
    for (const char* sql : inserts) {
        ASSERT_EQ(Exec(sql), "") << sql;
        ASSERT_EQ(Exec(sql), "") << sql;
    }
    // These five and the five of the "replace into" test together make up the ten tables of the
    // first test. A new table belongs in that list and in one of the two others.
    for (const char* table : {"QOR_SCJY_YHDJKPZXX", "QOR_SCJY_SFXY", "JKMX", "SFXY", "YHDJKPZXXB"})
        EXPECT_EQ(Count(table), 2) << table;
}

TEST(DBFile, CreatedOnFirstOpenAndKeptOnTheNext) {
    namespace fs = std::filesystem;
    const testdir::TestDir dir;
    std::string path = (dir / "host.db").string();
    {
        auto db = host::THostDatabase::Open(path);
        com::ComPtr<IDBCommand> cmd;
        db->CreateCommand(nullptr, &cmd);
        ASSERT_TRUE(cmd->ExecuteSQL(u"INSERT INTO JKZB(KJYWRID, WYSBH) VALUES(7, 'W7')"));
    }
    EXPECT_TRUE(fs::exists(path));
    {
        auto db = host::THostDatabase::Open(path);
        com::ComPtr<IDBQuery> q;
        db->CreateQuery(0, &q);
        ASSERT_TRUE(q->OpenSQL(u"SELECT WYSBH FROM JKZB WHERE KJYWRID = 7"));
        EXPECT_EQ(q->RecordCount(), 1);
    }
    EXPECT_THROW(host::THostDatabase::Open((dir / "missing" / "host.db").string()), rtl::Exception);
}

} // namespace
