// Statements and named parameters: values go in as given, whatever they hold, and bad
// statements or values give a clear error and change nothing.
#include "DBFixture.h"

namespace {

class DBStatementsTest : public DBTest {
protected:
    // Runs sql with the parameters that fill() adds; answers the error text.
    template <class Fill> std::string ExecWith(const char16_t* sql, Fill&& fill) {
        // Every call gets a new command, while the database stays the same for the whole test.
        // Rows stored by one call are therefore seen by the next.
        auto cmd = NewCommand();
        com::ComPtr<IDBParams> params;
        cmd->GetParams(&params);
        // Empties the list before fill() runs, so the statement sees only the values that the test
        // adds.
        params->Clear();
        fill(*params);
        if (cmd->ExecuteSQL(sql)) return {};
        WideString error;
        cmd->GetLastError(error);
        return rtl::U8(error);
    }

    // Fails the test if the query opens, and answers the error text for an exact comparison.
    std::string QueryError(const char16_t* sql) {
        auto q = NewQuery();
        EXPECT_FALSE(q->OpenSQL(sql));
        WideString error;
        q->GetLastError(error);
        return rtl::U8(error);
    }
};

TEST_F(DBStatementsTest, QuotedValueIsStoredAsGiven) {
    // Pasted into the statement, this text would end the literal and start a DROP TABLE. As a
    // bound value it has to come back character for character.
    const WideString hostile = u"O'Brien'); DROP TABLE JKZB; --";
    ASSERT_EQ(ExecWith(u"INSERT INTO JKZB(KJYWRID, WYSBH, JKXX) VALUES(:KJYWRID, :WYSBH, :JKXX)",
                       [&](IDBParams& p) {
                           p.AddParam(u"JKXX", DBDataType::Text, hostile, nullptr);
                           p.AddParam(u"WYSBH", DBDataType::Text, u"W'1", nullptr);
                           p.AddParam(u"KJYWRID", DBDataType::Integer, 1, nullptr);
                       }),
              "");
    // The doubled quote is how an SQL literal writes W'1, the value bound above.
    auto q = Open("SELECT * FROM JKZB WHERE WYSBH = 'W''1'");
    ASSERT_EQ(q->RecordCount(), 1);
    WideString stored;
    Field(q, u"JKXX")->AsString(stored);
    EXPECT_EQ(stored, hostile);
    // The table is still listed in SQLite's own catalogue, so the DROP inside the value was never
    // run.
    EXPECT_EQ(Count("sqlite_master", "name = 'JKZB'"), 1);
}

TEST_F(DBStatementsTest, CloudVoucherInsertBindsByName) {
    // The parameters come in another order than the statement names them.
    const std::string json = "{\"code\":\"0000\",\"data\":{\"dzsphm\":\"332\",\"xm\":\"李四\"}}";
    // Receives the parameter object from one AddParam call. The other calls pass nullptr, so both
    // ways of calling are covered.
    com::ComPtr<com::IInterface> param;
    ASSERT_EQ(
        ExecWith(u"INSERT INTO YHDJKPZXXB(KJYWRID, WYSBH, YHDZSPHM, DYCS, DYSJ, SJJE, JKPZXX, KHYHMC, "
                 u"FKRZH, FKRMC) VALUES(:KJYWRID,:WYSBH,:YHDZSPHM,:DYCS,:DYSJ,:SJJE,:JKPZXX,:KHYHMC,:FKRZH,"
                 u":FKRMC)",
                 [&](IDBParams& p) {
                     p.AddParam(u"DYSJ", DBDataType::DateTimeText, u"2024-03-05 14:30:15", &param);
                     // Takes the UTF-8 bytes as they are, without a wide string in between. The
                     // last check of this test reads them back as bytes.
                     p.AddTextParam(u"JKPZXX", json, nullptr);
                     p.AddParam(u"WYSBH", DBDataType::Text, u"W1", nullptr);
                     p.AddParam(u"KJYWRID", DBDataType::Integer, 7, nullptr);
                     p.AddParam(u"YHDZSPHM", DBDataType::Text, u"332", nullptr);
                     p.AddParam(u"DYCS", DBDataType::Integer, 2, nullptr);
                     p.AddParam(u"SJJE", DBDataType::Amount, rtl::Currency::FromRaw(1515000), nullptr);
                     p.AddParam(u"KHYHMC", DBDataType::Text, u"", nullptr);
                     p.AddParam(u"FKRZH", DBDataType::Text, u"", nullptr);
                     p.AddParam(u"fkrmc", DBDataType::Text, u"", nullptr); // names ignore case
                 }),
        "");
    EXPECT_TRUE(param);
    auto q = Open("SELECT * FROM YHDJKPZXXB");
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(Field(q, u"KJYWRID")->AsInteger(), 7);
    EXPECT_EQ(Text(q, u"DYSJ"), "2024-03-05 14:30:15");
    EXPECT_EQ(Field(q, u"DYCS")->AsInteger(), 2);
    EXPECT_EQ(Field(q, u"SJJE")->AsCurrency().Raw(), 1515000);
    EXPECT_EQ(Field(q, u"JKPZXX")->AsUtf8Text(), json);
}

TEST_F(DBStatementsTest, BadParametersAreRefusedAndStoreNothing) {
    struct Case {
        const char* what;
        // A plain number and not a named kind, so that a case can carry 9, which must be refused
        // as an unsupported type.
        uint8_t type;
        TDBValue value;
        const char* error;
    };
    // The position in the surrogate message counts from 0, so the unit after 'a' is at 1. The last
    // amount is out of range because four decimals turn 10000000000000000 into 10^20, while a
    // signed 64-bit number ends near 9.2 * 10^18.
    const Case cases[] = {
        {"text for an integer", DBDataType::Integer, u"12a", "Parameter V: \"12a\" is not an integer."},
        {"text for an amount", DBDataType::Amount, u"1,50", "Parameter V: \"1,50\" is not an amount."},
        {"an unreadable date-time", DBDataType::DateTimeText, u"2024-13-01 00:00:00",
         "Parameter V: \"2024-13-01 00:00:00\" is not a date-time text \"yyyy-mm-dd hh:nn:ss\"."},
        {"an unknown data type", 9, 1, "Parameter V: data type 9 is not supported."},
        {"a lone surrogate in a text", DBDataType::Text, WideString{u'a', char16_t(0xD83D)},
         "Parameter V: text holds a lone surrogate U+D83D at position 1, which cannot be sent as UTF-8"},
        {"an amount out of range", DBDataType::Amount, int64_t{10000000000000000},
         "Parameter V: \"10000000000000000\" is not an amount."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExecWith(u"INSERT INTO JKMX(KJYWRID, WYSBH) VALUES(1, :V)",
                           [&](IDBParams& p) { p.AddParam(u"V", c.type, c.value, nullptr); }),
                  c.error)
            << c.what;
    }
    // No value is added at all. The message gives the name without its colon.
    EXPECT_EQ(ExecWith(u"INSERT INTO JKMX(KJYWRID, WYSBH) VALUES(1, :MISSING)", [](IDBParams&) {}),
              "Parameter MISSING has no value.");
    // One count after all the cases is enough: a row stored by any of the refused statements would
    // show here.
    EXPECT_EQ(Count("JKMX"), 0);
}

TEST_F(DBStatementsTest, ConvertibleValuesAreStoredInTheirType) {
    ASSERT_EQ(ExecWith(u"INSERT INTO JKMX(KJYWRID, YZPZMXXH, YBTSE, WYSBH) VALUES(:A, :B, :C, :D)",
                       [](IDBParams& p) {
                           // The name may carry the colon that the statement writes, and the
                           // spaces around the number do not stop it from reading as 42.
                           p.AddParam(u":A", DBDataType::Integer, u" 42 ", nullptr);
                           // A whole amount passes as an integer: it is stored as -1, not as its
                           // raw -10000.
                           p.AddParam(u"B", DBDataType::Integer, rtl::Currency::FromInt(-1), nullptr);
                           p.AddParam(u"C", DBDataType::Amount, u"12.3456", nullptr);
                           p.AddParam(u"D", DBDataType::Text, 7, nullptr);
                           p.AddParam(u"D", DBDataType::Text, u"replaced", nullptr); // the last one counts
                       }),
              "");
    // typeof tells how SQLite stored each value, which a converting read such as AsInteger would
    // hide. Amounts are stored as real.
    auto q = Open("SELECT typeof(KJYWRID) || typeof(YZPZMXXH) || typeof(YBTSE) AS T, * FROM JKMX");
    EXPECT_EQ(Text(q, u"T"), "integerintegerreal");
    EXPECT_EQ(Field(q, u"KJYWRID")->AsInteger(), 42);
    EXPECT_EQ(Field(q, u"YZPZMXXH")->AsInteger(), -1);
    EXPECT_EQ(Field(q, u"YBTSE")->AsCurrency().Raw(), 123456);
    EXPECT_EQ(Text(q, u"WYSBH"), "replaced");
}

TEST_F(DBStatementsTest, ClearedParametersAreGone) {
    auto cmd = NewCommand();
    com::ComPtr<IDBParams> params;
    cmd->GetParams(&params);
    params->AddParam(u"V", DBDataType::Text, u"first", nullptr);
    ASSERT_TRUE(cmd->ExecuteSQL(u"INSERT INTO JKMX(KJYWRID, WYSBH) VALUES(1, :V)"));
    params->Clear();
    // Execute runs the text kept from ExecuteSQL. If the value "first" were still bound from the
    // earlier run, this would succeed and the count below would be 2.
    EXPECT_FALSE(cmd->Execute()); // the same statement again, now without its value
    EXPECT_EQ(Count("JKMX"), 1);
}

TEST_F(DBStatementsTest, OneCommandRunForManyItemsStoresEachItemsOwnValues) {
    // The command, its parameter list and its statement serve every item, as a write-back
    // runs them: no value of an earlier item may reach a later one.
    struct Item {
        const char* wysbh;
        TDBValue name; // a null stores NULL
        TDBValue amount;
        // Null here means that the expected text is taken from the name itself, as for the long
        // text and the surrogate pair.
        const char* stored; // the text as stored, "<null>" for a null; null: the given text
        const char* type;   // of the amount as bound
    };
    // The long text takes three UTF-8 bytes for each character, 120 in all. The pair is one
    // character in two UTF-16 units and four UTF-8 bytes. Short, empty and null names follow the
    // long one, so leftovers of a longer value would show.
    const WideString longText(40, u'长'), pair = u"a\U0001F600b";
    const Item items[] = {
        {"W1", longText, rtl::Currency::FromRaw(15000), nullptr, "real"},
        {"W2", u"短", TDBValue(), "短", "null"},
        {"W3", TDBValue(), rtl::Currency::FromRaw(-10000), "<null>", "real"},
        {"W4", u"", 3, "", "real"},
        {"W5", pair, TDBValue(), nullptr, "null"},
        {"W6", u"x", u"2.5", "x", "real"},
    };
    auto cmd = NewCommand();
    // Every column is NOT NULL: what a null was bound as is written down instead.
    cmd->SetSQL(u"INSERT INTO JKMX(KJYWRID, WYSBH, YZPZMXXH, ZSPMMC, YBTSE, VERSION) "
                u"VALUES(1, :W, :N, ifnull(:Z, '<null>'), ifnull(:A, 0), typeof(:A))");
    com::ComPtr<IDBParams> params;
    cmd->GetParams(&params);
    int n = 0;
    for (const auto& item : items) {
        params->Clear();
        // Another order each time, so no value sits where the last one was.
        if (n % 2) params->AddParam(u"A", DBDataType::Amount, item.amount, nullptr);
        params->AddParam(u"Z", DBDataType::Text, item.name, nullptr);
        params->AddParam(u"W", DBDataType::Text, rtl::W(item.wysbh), nullptr);
        // The increment sits between the two tests of n, so exactly one of them adds the amount.
        // With n = 0 the first test fails and the second sees 1, which puts A last; the next item
        // starts at 1, puts A first and leaves 2.
        params->AddParam(u"N", DBDataType::Integer, ++n, nullptr);
        if (n % 2) params->AddParam(u"A", DBDataType::Amount, item.amount, nullptr);
        WideString why;
        // The text is fetched only after a failure, so an empty one means that the item was
        // stored.
        if (!cmd->Execute()) cmd->GetLastError(why);
        ASSERT_EQ(rtl::U8(why), "") << item.wysbh;
    }
    // A value left out is missing, not the earlier item's; a refused one fails only its item.
    params->Clear();
    // Z is left out on purpose. The item before had one, and it must not fill the gap.
    params->AddParam(u"W", DBDataType::Text, u"W7", nullptr);
    params->AddParam(u"N", DBDataType::Integer, 7, nullptr);
    params->AddParam(u"A", DBDataType::Amount, 1, nullptr);
    EXPECT_FALSE(cmd->Execute());
    WideString error;
    cmd->GetLastError(error);
    EXPECT_EQ(rtl::U8(error), "Parameter Z has no value.");
    // Only Z is added here. W, N and A stay in the list, since a failed run does not clear it, and
    // the good value below replaces the refused one.
    params->AddParam(u"Z", DBDataType::Text, WideString{u'a', char16_t(0xDC00)}, nullptr);
    EXPECT_FALSE(cmd->Execute());
    params->AddParam(u"Z", DBDataType::Text, u"fine", nullptr);
    ASSERT_TRUE(cmd->Execute());

    // The order of rowid is the order of insertion, so the rows can be walked in step with items.
    auto q = Open("SELECT WYSBH, ZSPMMC AS Z, VERSION AS T, YBTSE AS A FROM JKMX ORDER BY rowid");
    // Six items and W7. The two refused runs before W7 left no row.
    ASSERT_EQ(q->RecordCount(), 7);
    for (const auto& item : items) {
        SCOPED_TRACE(item.wysbh);
        EXPECT_EQ(Text(q, u"WYSBH"), item.wysbh);
        EXPECT_EQ(Text(q, u"Z"), item.stored ? std::string(item.stored) : rtl::U8(item.name.AsText()));
        EXPECT_EQ(Text(q, u"T"), item.type);
        // The expected amount in ten-thousandths, worked out from the kind given: the integer 3
        // becomes 30000, the only text, "2.5", is 25000, and a null was stored as 0 by ifnull.
        const int64_t amount =
            item.amount.GetKind() == TDBValue::Kind::Amount    ? item.amount.AsCurrency().Raw()
            : item.amount.GetKind() == TDBValue::Kind::Integer ? item.amount.AsInt64() * 10000
            : item.amount.GetKind() == TDBValue::Kind::Text    ? 25000
                                                               : 0;
        EXPECT_EQ(Field(q, u"A")->AsCurrency().Raw(), amount);
        q->Next();
    }
    // Six steps in the loop have moved the query to the seventh row.
    EXPECT_EQ(Text(q, u"WYSBH"), "W7");
    EXPECT_EQ(Text(q, u"Z"), "fine");

    // The next command starts empty: no statement and no values of the one before.
    cmd = nullptr;
    params = nullptr;
    auto next = NewCommand();
    // No SQL has been set on this command. It would succeed only by running the statement of the
    // earlier one.
    EXPECT_FALSE(next->Execute());
    next->SetSQL(u"INSERT INTO JKMX(KJYWRID, WYSBH) VALUES(1, :W)");
    EXPECT_FALSE(next->Execute());
    next->GetLastError(error);
    EXPECT_EQ(rtl::U8(error), "Parameter W has no value.");
    EXPECT_EQ(Count("JKMX"), 7);
}

TEST_F(DBStatementsTest, QueriesOnlyRead) {
    struct Case {
        const char16_t* sql;
        const char* error;
    };
    // The first five messages are worded by the host, the last two by SQLite. The text is compared
    // whole, so a change in either wording fails the case.
    const Case cases[] = {
        {u"", "The SQL text is empty."},
        {u"  ; ", "The SQL text is empty."},
        {u"DELETE FROM JKZB", "A query only reads; changes go through a command."},
        {u"SELECT 1; DELETE FROM JKZB", "A query runs one statement only."},
        {u"SELECT * FROM JKZB WHERE WYSBH = :W", "A query takes no parameters."},
        {u"SELECT * FROM NO_SUCH_TABLE", "no such table: NO_SUCH_TABLE"},
        {u"SELEC 1", "near \"SELEC\": syntax error"},
    };
    // Gives the DELETE cases a row to lose. If one of them ran, the count after the loop would be
    // 0.
    ASSERT_EQ(Exec("INSERT INTO JKZB(KJYWRID, WYSBH) VALUES(1, 'A')"), "");
    for (const auto& c : cases)
        EXPECT_EQ(QueryError(c.sql), c.error) << rtl::U8(c.sql);
    EXPECT_EQ(Count("JKZB"), 1);
    EXPECT_EQ(Exec(""), "The SQL text is empty.");
    // A trailing separator or comment is no second statement.
    auto q = Open("SELECT WYSBH FROM JKZB WHERE KJYWRID = 1; -- the agent's batches\n");
    EXPECT_EQ(q->RecordCount(), 1);
}

TEST_F(DBStatementsTest, FailedOpenLeavesNoRowsOfTheEarlierOne) {
    ASSERT_EQ(Exec("INSERT INTO JKZB(KJYWRID, WYSBH) VALUES(1, 'A')"), "");
    auto q = Open("SELECT * FROM JKZB");
    ASSERT_EQ(q->RecordCount(), 1);
    // Taken while the first result is open and kept across the failed opening, to show that a held
    // field does not go on reading the old row.
    auto held = Field(q, u"WYSBH");
    q->SetSQL(u"SELECT * FROM NOWHERE");
    EXPECT_FALSE(q->Open());
    EXPECT_EQ(q->RecordCount(), 0);
    EXPECT_TRUE(q->Eof());
    // Starts with other text, so AsString must really write the empty string and not just leave
    // its argument alone.
    WideString text = u"stale";
    held->AsString(text);
    EXPECT_EQ(text, u"");
    com::ComPtr<IDBFields> fields;
    q->GetFields(&fields);
    com::ComPtr<IDBField> f;
    fields->FieldByName(u"WYSBH", &f);
    // The column names of the earlier result are gone with its rows, so the name finds no field.
    EXPECT_FALSE(f);
}

TEST_F(DBStatementsTest, LongStatementsRunEveryTime) {
    // Certificate images go in as literals of several hundred kilobytes.
    const std::string image(300 * 1024, 'A');
    const std::string save =
        "REPLACE INTO QOR_SCJY_WSZMXX(KJYWRID, DZSPHM, SBXH, WSZMXX) VALUES(1, 'D1', 'S1', '" + image + "')";
    ASSERT_EQ(Exec(save), "");
    // Two statements in one text. The S2 read back below shows that the second one ran after the
    // long literal.
    ASSERT_EQ(Exec(save + "; UPDATE QOR_SCJY_WSZMXX SET SBXH = 'S2'"), "");
    auto q = Open("SELECT * FROM QOR_SCJY_WSZMXX");
    // Still one row: the second REPLACE carries the same values as the row of the first run and
    // takes its place before the UPDATE changes SBXH.
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(Field(q, u"WSZMXX")->AsUtf8Text(), image);
    EXPECT_EQ(Text(q, u"SBXH"), "S2");
}

TEST_F(DBStatementsTest, ManyDistinctStatementsStayCorrect) {
    // More texts than the statement cache holds, each run twice.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 150; ++i) {
            // The number in the text comes back as V, so a cached statement handed out for the
            // wrong text would answer with another number.
            auto q = Open("SELECT " + std::to_string(i) + " AS V, COUNT(*) AS N FROM JKZB");
            ASSERT_EQ(Field(q, u"V")->AsInteger(), i);
        }
    }
    // Two rounds of 150 openings make 300, so a statement counts each time it runs, even when its
    // text was seen before. Reading fields adds nothing.
    EXPECT_EQ(db->StatementCount(), 300);
}

} // namespace
