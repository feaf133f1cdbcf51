// The fault hook fails chosen statements with a text the caller sees; the failures leave
// the tables as they were.
#include "DBFixture.h"

namespace {

// Faults are armed on the database, statements run through the fixture, and error texts and row
// counts show the outcome. A fault armed by number fires once, one armed by text stays until
// ClearFaults. Queries and transaction statements pass the same hook as commands.
class DBFaultTest : public DBTest {};

TEST_F(DBFaultTest, NthStatementFailsOnce) {
    db->FailNthStatement(2, "disk on fire");
    EXPECT_EQ(Exec("INSERT INTO JKZB(KJYWRID, WYSBH) VALUES(1, 'A')"), "");
    EXPECT_EQ(Exec("INSERT INTO JKZB(KJYWRID, WYSBH) VALUES(1, 'B')"), "disk on fire");
    EXPECT_EQ(Exec("INSERT INTO JKZB(KJYWRID, WYSBH) VALUES(1, 'C')"), "");
    EXPECT_EQ(Count("JKZB"), 2);
    EXPECT_EQ(Count("JKZB", "WYSBH = 'B'"), 0);
}

TEST_F(DBFaultTest, QueryFailureIsSeenThroughGetLastError) {
    db->FailNthStatement(1);
    auto q = NewQuery();
    EXPECT_FALSE(q->OpenSQL(u"SELECT * FROM JKZB"));
    WideString error;
    q->GetLastError(error);
    EXPECT_EQ(rtl::U8(error), host::kInjectedFaultText);
    // A failed open reads as an empty result, so a loop that runs before the error check finds no
    // rows.
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecordCount(), 0);
    EXPECT_TRUE(q->OpenSQL(u"SELECT * FROM JKZB")); // the next one runs
    q->GetLastError(error);
    EXPECT_EQ(error, u"");
}

TEST_F(DBFaultTest, MatchingStatementsFailUntilCleared) {
    // The match ignores case and needs part of the statement: it hits INSERT INTO JKMX but not the
    // insert into JKZB.
    db->FailStatementsMatching("into jkmx", "no levy items today");
    EXPECT_EQ(Exec("INSERT INTO JKZB(KJYWRID, WYSBH) VALUES(1, 'A')"), "");
    EXPECT_EQ(Exec("INSERT INTO JKMX(KJYWRID, WYSBH) VALUES(1, 'A')"), "no levy items today");
    EXPECT_EQ(Exec("INSERT INTO JKMX(KJYWRID, WYSBH) VALUES(1, 'B')"), "no levy items today");
    db->ClearFaults();
    EXPECT_EQ(Exec("INSERT INTO JKMX(KJYWRID, WYSBH) VALUES(1, 'C')"), "");
    EXPECT_EQ(Count("JKMX"), 1);
}

TEST_F(DBFaultTest, FailedStatementInsideSeveralUndoesThemAll) {
    db->FailNthStatement(3);
    EXPECT_EQ(Exec("DELETE FROM JKMX WHERE WYSBH = 'A'; INSERT INTO JKMX(KJYWRID, WYSBH) VALUES(1, 'A');"
                   "INSERT INTO JKMX(KJYWRID, WYSBH) VALUES(1, 'A')"),
              host::kInjectedFaultText);
    // Zero, not one: the row inserted before the failure is undone with the rest of the text.
    EXPECT_EQ(Count("JKMX"), 0);
}

TEST_F(DBFaultTest, FailedCommitKeepsTheTransactionForRollback) {
    ASSERT_TRUE(db->BeginTrans());
    ASSERT_EQ(Exec("INSERT INTO JKZB(KJYWRID, WYSBH) VALUES(1, 'A')"), "");
    db->FailStatementsMatching("COMMIT");
    EXPECT_FALSE(db->Commit());
    WideString error;
    db->GetLastError(error);
    EXPECT_EQ(rtl::U8(error), host::kInjectedFaultText);
    EXPECT_TRUE(db->InTransaction());
    // The COMMIT fault is still armed here; ROLLBACK does not match it and can end the open
    // transaction.
    EXPECT_TRUE(db->Rollback());
    db->ClearFaults();
    EXPECT_EQ(Count("JKZB"), 0);
}

TEST_F(DBFaultTest, FailedBeginTransOpensNothing) {
    db->FailStatementsMatching("BEGIN");
    EXPECT_FALSE(db->BeginTrans());
    EXPECT_FALSE(db->InTransaction());
    db->ClearFaults();
    // SQLite refuses BEGIN inside a transaction, so this success also shows that nothing was left
    // open.
    EXPECT_TRUE(db->BeginTrans());
    EXPECT_TRUE(db->Rollback());
}

} // namespace
