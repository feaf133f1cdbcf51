// Transactions: never nested, Commit keeps and Rollback discards every write since
// BeginTrans, including the host's own writes on the same database.
#include "DBFixture.h"

namespace {

class DBTransactionTest : public DBTest {
protected:
    std::string MechanismError() {
        WideString text;
        db->GetLastError(text);
        return rtl::U8(text);
    }

    void WriteAcrossTables() {
        ASSERT_EQ(Exec("INSERT INTO JKZB(KJYWRID, WYSBH) VALUES(1, 'NEW')"), "");
        ASSERT_EQ(Exec("UPDATE JKZB SET KKFHDM = '000' WHERE WYSBH = 'OLD'"), "");
        ASSERT_EQ(Exec("DELETE FROM JKMX WHERE WYSBH = 'OLD'"), "");
        ASSERT_EQ(Exec("REPLACE INTO QOR_SCJY_QSXX(KJYWRID, SBXH, YBTYE) VALUES(1, 'S', 99.99)"), "");
        // A declaration written by the host while the payment runs.
        ASSERT_EQ(Exec("UPDATE SBZB SET JKZT = 1 WHERE WYSBH = 'OLD'"), "");
    }

    void Seed() {
        ASSERT_EQ(Exec("INSERT INTO JKZB(KJYWRID, WYSBH, KKFHDM) VALUES(1, 'OLD', '002');"
                       "INSERT INTO JKMX(KJYWRID, WYSBH) VALUES(1, 'OLD');"
                       "INSERT INTO QOR_SCJY_QSXX(KJYWRID, SBXH, YBTYE) VALUES(1, 'S', 10);"
                       "INSERT INTO SBZB(KJYWRID, WYSBH) VALUES(1, 'OLD')"),
                  "");
    }

    std::string State() {
        auto q =
            Open("SELECT (SELECT COUNT(*) FROM JKZB) || '/' || (SELECT KKFHDM FROM JKZB WHERE WYSBH = "
                 "'OLD') || '/' || (SELECT COUNT(*) FROM JKMX) || '/' || (SELECT YBTYE FROM QOR_SCJY_QSXX) "
                 "|| '/' || (SELECT JKZT FROM SBZB) AS S");
        return Text(q, u"S");
    }
};

TEST_F(DBTransactionTest, RollbackDiscardsEveryWrite) {
    Seed();
    const std::string before = State();
    ASSERT_TRUE(db->BeginTrans());
    WriteAcrossTables();
    EXPECT_EQ(State(), "2/000/0/99.99/1"); // the transaction sees its own writes
    ASSERT_TRUE(db->Rollback());
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(db->InTransaction());
}

TEST_F(DBTransactionTest, CommitKeepsEveryWrite) {
    Seed();
    ASSERT_TRUE(db->BeginTrans());
    WriteAcrossTables();
    ASSERT_TRUE(db->Commit());
    EXPECT_EQ(State(), "2/000/0/99.99/1");
    EXPECT_FALSE(db->Rollback()); // nothing left to discard
    EXPECT_EQ(State(), "2/000/0/99.99/1");
}

TEST_F(DBTransactionTest, NestedBeginTransFailsAndKeepsTheOpenOne) {
    Seed();
    ASSERT_TRUE(db->BeginTrans());
    ASSERT_EQ(Exec("INSERT INTO JKZB(KJYWRID, WYSBH) VALUES(1, 'NEW')"), "");
    EXPECT_FALSE(db->BeginTrans());
    EXPECT_EQ(MechanismError(), "A transaction is already open; transactions are not nested.");
    EXPECT_TRUE(db->InTransaction());
    ASSERT_TRUE(db->Rollback()); // the outer transaction still discards its write
    EXPECT_EQ(Count("JKZB"), 1);
}

TEST_F(DBTransactionTest, CommitOrRollbackWithoutTransactionFails) {
    EXPECT_FALSE(db->Commit());
    EXPECT_EQ(MechanismError(), "No transaction is open.");
    EXPECT_FALSE(db->Rollback());
    EXPECT_EQ(MechanismError(), "No transaction is open.");
    EXPECT_TRUE(db->BeginTrans()); // and a later transaction still works
    EXPECT_EQ(MechanismError(), "");
    EXPECT_TRUE(db->Commit());
}

TEST_F(DBTransactionTest, SeveralStatementsApplyAllOrNone) {
    Seed();
    // Outside a transaction a failing second statement leaves the first undone too.
    EXPECT_NE(Exec("INSERT INTO JKZB(KJYWRID, WYSBH) VALUES(1, 'A');"
                   "INSERT INTO NO_SUCH_TABLE VALUES(1)"),
              "");
    EXPECT_EQ(Count("JKZB"), 1);
    // Inside one it leaves the caller's earlier writes for the caller to decide on.
    ASSERT_TRUE(db->BeginTrans());
    ASSERT_EQ(Exec("INSERT INTO JKZB(KJYWRID, WYSBH) VALUES(1, 'B')"), "");
    EXPECT_NE(Exec("INSERT INTO JKZB(KJYWRID, WYSBH) VALUES(1, 'C'); INSERT INTO JKZB(KJYWRID) VALUES(NULL)"),
              "");
    EXPECT_TRUE(db->InTransaction());
    EXPECT_EQ(Count("JKZB", "WYSBH IN ('B', 'C')"), 1);
    ASSERT_TRUE(db->Commit());
    EXPECT_EQ(Count("JKZB", "WYSBH IN ('B', 'C')"), 1);
    // All of them run when none fails.
    EXPECT_EQ(Exec("DELETE FROM JKMX; INSERT INTO JKMX(KJYWRID, WYSBH) VALUES(1, 'X');\n"
                   "INSERT INTO JKMX(KJYWRID, WYSBH) VALUES(1, 'Y');"),
              "");
    EXPECT_EQ(Count("JKMX"), 2);
}

} // namespace
