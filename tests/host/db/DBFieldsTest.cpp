// Every field kind reads back what was stored: amounts exact to four decimals, date-time
// texts, UTF-8 bytes unchanged, codes with their leading zeros.
#include <cmath>

#include "DBFixture.h"
#include "HostDatabaseValue.h"
#include "rtl/DateTime.h"

namespace {

using rtl::Currency;

// Values are stored through literal SQL or parameters, then read back through the field accessors
// and compared with exact expectations. Conversion belongs to the read: an accessor that cannot
// convert answers zero and leaves its reason in the field's GetLastError. The database lives as
// long as one test, so loops empty their table before storing the next case. The decoder test at
// the end needs no database and compares two decoding functions directly.
class DBFieldsTest : public DBTest {};

TEST_F(DBFieldsTest, AmountsKeepFourDecimals) {
    struct Case {
        const char* literal; // as a formatted statement writes it
        int64_t raw;
    };
    // Raw counts ten-thousandths, so 151.50 is 1515000. As a double, 2.675 lies slightly below its
    // decimal value, and cutting instead of rounding would give 26749. For 12.34565 the scaled
    // value is 123456.5, which becomes 123457.
    const Case cases[] = {
        {"1234567.8912", 12345678912},
        {"0.0001", 1},
        {"-0.0001", -1},
        {"151.50", 1515000},
        {"2.675", 26750},
        {"0.125", 1250},
        {"99999999.9999", 999999999999},
        {"0", 0},
        {"12.34565", 123457}, // the fifth decimal rounds half away
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Exec("DELETE FROM QOR_SCJY_QSXX"), "");
        // The literal goes in twice, bare into YBTYE and quoted into ZNJ, so the same amount is
        // read from a number and from a text.
        ASSERT_EQ(Exec(std::string("INSERT INTO QOR_SCJY_QSXX(KJYWRID, SBXH, YBTYE, ZNJ) VALUES(1, 'A', ") +
                       c.literal + ", '" + c.literal + "')"),
                  "");
        auto q = Open("SELECT YBTYE, ZNJ FROM QOR_SCJY_QSXX");
        EXPECT_EQ(Field(q, u"YBTYE")->AsCurrency().Raw(), c.raw) << c.literal;
        EXPECT_EQ(Field(q, u"ZNJ")->AsCurrency().Raw(), c.raw) << c.literal << " (as text)";
    }
}

TEST_F(DBFieldsTest, AmountParameterRoundTrips) {
    const int64_t raws[] = {12345678912, 1, -1, -987654321, 999999999999, 1515000};
    for (int64_t raw : raws) {
        ASSERT_EQ(Exec("DELETE FROM YHDJKPZXXB"), "");
        auto cmd = NewCommand();
        com::ComPtr<IDBParams> params;
        cmd->GetParams(&params);
        params->AddParam(u"SJJE", DBDataType::Amount, Currency::FromRaw(raw), nullptr);
        ASSERT_TRUE(cmd->ExecuteSQL(u"INSERT INTO YHDJKPZXXB(KJYWRID, SJJE) VALUES(1, :SJJE)"));
        auto q = Open("SELECT SJJE FROM YHDJKPZXXB");
        EXPECT_EQ(Field(q, u"SJJE")->AsCurrency().Raw(), raw);
        // The float is the amount itself, not the raw count: raw 1515000 reads as 151.5.
        EXPECT_DOUBLE_EQ(Field(q, u"SJJE")->AsFloat(), raw / 10000.0);
    }
}

TEST_F(DBFieldsTest, DateTimeTextReadsAsDateTime) {
    struct Case {
        const char* text;
        double expected;
        bool read = true; // false: 0 with the reason in GetLastError
    };
    // The whole part counts days from 1899-12-30 and the fraction is the part of the day: 14:30:15
    // is 52215 seconds, or 52215 / 86400. For noon on 1899-12-29 the day is -1 and the half day is
    // taken off as well, giving -1.5 and not -0.5.
    const Case cases[] = {
        {"2024-03-05 14:30:15", 45356 + (14 * 3600 + 30 * 60 + 15) / 86400.0},
        {"2024-03-05", 45356},
        {"1899-12-30 00:00:00", 0},
        {"1899-12-29 12:00:00", -1.5}, // before the epoch the time counts away from zero
        {"0001-01-01 00:00:00", rtl::MinDateTime},
        {"2000-02-29 23:59:59", 36585 + 86399 / 86400.0},
        {"2024-1-5", 45296}, // as the frame's tolerant reading takes it
        {"2024/1/5", 45296},
        {"", 0},                           // not set
        {"2023-02-29 00:00:00", 0, false}, // no such day
        {"yesterday", 0, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Exec("DELETE FROM YHDJKPZXXB"), "");
        ASSERT_EQ(Exec(std::string("INSERT INTO YHDJKPZXXB(KJYWRID, DYSJ) VALUES(1, '") + c.text + "')"), "");
        auto q = Open("SELECT DYSJ FROM YHDJKPZXXB");
        auto field = Field(q, u"DYSJ");
        // The tolerance is in days: 1e-9 is under a tenth of a millisecond, so a time that is one
        // second off still fails.
        EXPECT_NEAR(field->AsDateTime(), c.expected, 1e-9) << c.text;
        WideString error;
        field->GetLastError(error);
        // Zero alone is ambiguous: the epoch, an empty text and an unreadable text all give it.
        // Only the last leaves an error, and that is how a caller tells them apart.
        EXPECT_EQ(error.empty(), c.read) << c.text << ": " << rtl::U8(error);
        // The stored text comes back as written even where it cannot be read as a date, so the
        // caller can still show it.
        EXPECT_EQ(Text(q, u"DYSJ"), c.text);
    }
}

// A stored number is a date and time within the calendar, years 1 to 9999; outside it the
// reading is 0 with the reason, as for a text that is no date.
TEST_F(DBFieldsTest, ANumberOutsideTheCalendarIsNoDateTime) {
    struct Case {
        const char* literal;
        double expected;
        const char* error; // empty: it reads
    };
    const Case cases[] = {
        {"45356.5", 45356.5, ""},
        {"45356", 45356, ""},
        {"-693593", rtl::MinDateTime, ""},
        {"-693593.75", -693593.75, ""}, // 18:00 on 1 January of year 1
        {"2958465.999", 2958465.999, ""},
        {"1e300", 0, "1e+300 is not within the range of a date and time"},
        {"-1e300", 0, "-1e+300 is not within the range of a date and time"},
        {"2958466", 0, "2958466 is not within the range of a date and time"},
        {"-693594", 0, "-693594 is not within the range of a date and time"},
        {"9223372036854775807", 0, "9.22337203685478e+18 is not within the range of a date and time"},
    };
    for (const auto& c : cases) {
        // A number as the select gives it, in no column whose type would make it text.
        auto q = Open(std::string("SELECT ") + c.literal + " AS D");
        auto field = Field(q, u"D");
        EXPECT_EQ(field->AsDateTime(), c.expected) << c.literal;
        WideString error;
        field->GetLastError(error);
        EXPECT_EQ(rtl::U8(error), c.error) << c.literal;
    }
}

TEST_F(DBFieldsTest, AValueOfAnotherKindIsAnErrorNotZero) {
    struct Case {
        const char* literal; // stored in an amount column (YBTYE) and read by kind
        int kind;            // 0 amount, 1 integer, 2 float
        const char* error;   // empty: it reads
    };
    // Limits at work here: 10000000000000000 scaled by 10,000 is 1e20, beyond the 64-bit maximum
    // of about 9.22e18, and 3000000000 exceeds the 32-bit maximum of 2147483647. An empty text is
    // a valid amount, but a thousands separator is not accepted.
    const Case cases[] = {
        {"'1,234.50'", 0, "'1,234.50' is not a valid amount"},
        {"'abc'", 0, "'abc' is not a valid amount"},
        {"10000000000000000", 0, "Amount out of range: 10000000000000000"},
        {"1e300", 0, "Amount out of range"},
        {"'1e300'", 0, "Amount out of range"},
        {"''", 0, ""},
        {"'12.5'", 0, ""},
        {"'abc'", 1, "'abc' is not a valid integer value"},
        {"3000000000", 1, "3000000000 is not within the range of an integer"},
        {"'7'", 1, ""},
        {"'abc'", 2, "'abc' is not a valid floating point value"},
        {"'2.5'", 2, ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Exec("DELETE FROM QOR_SCJY_QSXX"), "");
        ASSERT_EQ(Exec(std::string("INSERT INTO QOR_SCJY_QSXX(KJYWRID, SBXH, YBTYE) VALUES(1, 'A', ") +
                       c.literal + ")"),
                  "");
        auto q = Open("SELECT YBTYE FROM QOR_SCJY_QSXX");
        auto field = Field(q, u"YBTYE");
        // The accessor must run before GetLastError, since the conversion is what sets the error.
        // The three results share one double, which is enough for the comparison with zero below.
        double value = c.kind == 0   ? static_cast<double>(field->AsCurrency().Raw())
                       : c.kind == 1 ? field->AsInteger()
                                     : field->AsFloat();
        WideString error;
        field->GetLastError(error);
        // Only the beginning is compared, so a case may give just the fixed part of a message. An
        // empty expectation matches any text here, which is why the else branch checks separately
        // that there is no error.
        EXPECT_EQ(rtl::U8(error).substr(0, std::string(c.error).size()), c.error) << c.literal;
        if (*c.error) {
            EXPECT_FALSE(error.empty()) << c.literal;
            EXPECT_EQ(value, 0) << c.literal;
        } else {
            EXPECT_TRUE(error.empty()) << c.literal << ": " << rtl::U8(error);
        }
    }
}

TEST_F(DBFieldsTest, Utf8BytesComeBackUnchanged) {
    const std::string json = "{\"xm\":\"张三\",\"je\":\"1.50\",\"bz\":\"引号\\\"与\\\\反斜杠\"}";
    const std::string notUtf8 = "\xB8\xF6\xC8\xCB"; // bytes of another code page stay as given
    for (const std::string& bytes : {json, notUtf8}) {
        ASSERT_EQ(Exec("DELETE FROM YHDJKPZXXB"), "");
        auto cmd = NewCommand();
        com::ComPtr<IDBParams> params;
        cmd->GetParams(&params);
        // AddTextParam takes bytes and AsUtf8Text gives bytes. A detour through wide text could
        // lose a sequence that is not valid UTF-8.
        params->AddTextParam(u"JKPZXX", bytes, nullptr);
        ASSERT_TRUE(cmd->ExecuteSQL(u"INSERT INTO YHDJKPZXXB(KJYWRID, JKPZXX) VALUES(1, :JKPZXX)"));
        auto q = Open("SELECT JKPZXX FROM YHDJKPZXXB");
        EXPECT_EQ(Field(q, u"JKPZXX")->AsUtf8Text(), bytes);
    }
    // The same text through a wide parameter decodes to the same characters.
    ASSERT_EQ(Exec("DELETE FROM YHDJKPZXXB"), "");
    auto cmd = NewCommand();
    com::ComPtr<IDBParams> params;
    cmd->GetParams(&params);
    params->AddParam(u"FKRMC", DBDataType::Text, rtl::W(json), nullptr);
    ASSERT_TRUE(cmd->ExecuteSQL(u"INSERT INTO YHDJKPZXXB(KJYWRID, FKRMC) VALUES(1, :FKRMC)"));
    auto q = Open("SELECT FKRMC FROM YHDJKPZXXB");
    WideString wide;
    Field(q, u"FKRMC")->AsString(wide);
    EXPECT_EQ(wide, rtl::W(json));
    EXPECT_EQ(Field(q, u"FKRMC")->AsUtf8Text(), json);
}

TEST_F(DBFieldsTest, IntegersTextsAndCodes) {
    ASSERT_EQ(Exec("INSERT INTO JKZB(KJYWRID, WYSBH, KKFHDM, BBLB, SDYF, JKRQ, SJSE) "
                   "VALUES(-2147483648, '00123', '000', 'SB0701', '2024-03', '2024-03-05', 12.75)"),
              "");
    auto q = Open("SELECT * FROM JKZB");
    // The smallest 32-bit integer, at the very edge of what AsInteger accepts.
    EXPECT_EQ(Field(q, u"KJYWRID")->AsInteger(), -2147483648);
    EXPECT_EQ(Text(q, u"KKFHDM"), "000"); // codes keep their leading zeros
    EXPECT_EQ(Text(q, u"WYSBH"), "00123");
    EXPECT_EQ(Text(q, u"SJSE"), "12.75");
    EXPECT_EQ(Text(q, u"kjywrid"), "-2147483648"); // names compare without case
    // 12.75 is rounded to 13, not cut to 12.
    EXPECT_EQ(Field(q, u"SJSE")->AsInteger(), 13);
    // The code stays a text in the table; only this read turns 00123 into a number and drops the
    // zeros.
    EXPECT_EQ(Field(q, u"WYSBH")->AsInteger(), 123);
    EXPECT_NEAR(Field(q, u"JKRQ")->AsDateTime(), 45356, 1e-9);
    // JKQX is not named in the INSERT, so this reads the column's default.
    EXPECT_EQ(Text(q, u"JKQX"), "1899-12-30"); // the default keeps the date readable
}

TEST_F(DBFieldsTest, FieldsOfAnEmptyResultReadAsNothing) {
    auto q = Open("SELECT * FROM QOR_SCJY_WSZMXX WHERE KJYWRID = 1");
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecordCount(), 0);
    // The field objects exist although there is no current row, and the accessors answer empty or
    // zero instead of failing.
    EXPECT_EQ(Text(q, u"WSZMXX"), "");
    EXPECT_EQ(Field(q, u"KJYWRID")->AsInteger(), 0);
    EXPECT_EQ(Field(q, u"KJYWRID")->AsCurrency().Raw(), 0);
    EXPECT_EQ(Field(q, u"WSZMXX")->AsUtf8Text(), "");
    EXPECT_EQ(Field(q, u"WSZMXX")->AsDateTime(), 0);

    com::ComPtr<IDBFields> fields;
    q->GetFields(&fields);
    com::ComPtr<IDBField> f;
    fields->GetField(0, &f);
    ASSERT_TRUE(f); // columns are known without rows
    // The table has four columns, 0 to 3, so 4 is the first index past the end. f held column 0
    // until now; a failed lookup must leave it empty, not keep the earlier field.
    fields->GetField(4, &f);
    EXPECT_FALSE(f);
    fields->GetField(-1, &f);
    EXPECT_FALSE(f);
    fields->FieldByName(u"NO_SUCH_COLUMN", &f);
    EXPECT_FALSE(f);
}

TEST_F(DBFieldsTest, RowWalkAndExactCount) {
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(
            Exec("INSERT INTO JKMX(KJYWRID, WYSBH, YZPZMXXH) VALUES(1, 'W', " + std::to_string(i) + ")"), "");
    auto q = Open("SELECT YZPZMXXH FROM JKMX WHERE KJYWRID = 1 ORDER BY rowid");
    // The count is complete before the first Next, so callers can size their work without walking
    // the rows.
    EXPECT_EQ(q->RecordCount(), 5);
    com::ComPtr<IDBFields> fields;
    q->GetFields(&fields);
    com::ComPtr<IDBField> f;
    // Fetched once, outside the loop: the field object is tied to the column, not to a row.
    fields->GetField(0, &f);
    std::vector<int> seen;
    for (; !q->Eof(); q->Next())
        seen.push_back(f->AsInteger()); // a field follows the current row
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
    q->Next(); // past the end stays at the end
    EXPECT_TRUE(q->Eof());
    // With no current row the same field reads as zero, not as the last row's 5.
    EXPECT_EQ(f->AsInteger(), 0);
    // First rewinds the result without opening it again, and the field that was already held
    // follows.
    q->First();
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(f->AsInteger(), 1);
}

// Results hand their buffers on to later ones: results open at the same time, closed in
// any order and opened again, each read only their own rows.
TEST_F(DBFieldsTest, ResultsOpenTogetherKeepTheirOwnRows) {
    const int kRows[] = {300, 7, 60, 1, 2000, 30};
    for (int n : kRows)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(Exec("INSERT INTO JKMX(KJYWRID, WYSBH, YZPZMXXH) VALUES(" + std::to_string(n) + ", 'W" +
                           std::to_string(n) + "-" + std::to_string(i) + "', " + std::to_string(i) + ")"),
                      "");
    auto check = [](const com::ComPtr<IDBQuery>& q, int n) {
        ASSERT_EQ(q->RecordCount(), n);
        com::ComPtr<IDBFields> fields;
        q->GetFields(&fields);
        com::ComPtr<IDBField> wysbh, number;
        fields->GetField(0, &wysbh);
        fields->GetField(1, &number);
        WideString text;
        int i = 0;
        for (q->First(); !q->Eof(); q->Next(), ++i) {
            wysbh->AsString(text);
            ASSERT_EQ(text, rtl::W("W" + std::to_string(n) + "-" + std::to_string(i))) << n;
            ASSERT_EQ(number->AsInteger(), i) << n;
        }
    };
    auto select = [](int n) {
        return "SELECT WYSBH, YZPZMXXH FROM JKMX WHERE KJYWRID = " + std::to_string(n) + " ORDER BY rowid";
    };
    for (int round = 0; round < 3; ++round) {
        std::vector<com::ComPtr<IDBQuery>> open;
        for (int n : kRows)
            open.push_back(Open(select(n)));
        for (size_t k = 0; k < open.size(); ++k)
            check(open[k], kRows[k]);
        // Let go every other one, open them again while the rest stay open.
        for (size_t k = round % 2; k < open.size(); k += 2)
            open[k] = nullptr;
        for (size_t k = round % 2; k < open.size(); k += 2)
            open[k] = Open(select(kRows[k]));
        for (size_t k = 0; k < open.size(); ++k)
            check(open[k], kRows[k]);
        // The same query object opened again on another size.
        ASSERT_TRUE(open[0]->OpenSQL(rtl::W(select(kRows[4]))));
        check(open[0], kRows[4]);
    }
}

// Fields asked for by name follow the columns of the current result: a query opened again
// with its columns in another order, or with fewer, gives each name its own column.
TEST_F(DBFieldsTest, NamesFollowTheColumnsWhenTheQueryOpensAgain) {
    ASSERT_EQ(Exec("INSERT INTO JKMX(KJYWRID, WYSBH, YZPZMXXH, ZSPMMC) VALUES(1, 'W1', 7, 'M1')"), "");
    com::ComPtr<IDBQuery> q;
    db->CreateQuery(0, &q);
    com::ComPtr<IDBFields> fields;
    q->GetFields(&fields);
    const char* selects[] = {"SELECT WYSBH, YZPZMXXH, ZSPMMC FROM JKMX",
                             "SELECT YZPZMXXH, ZSPMMC, WYSBH FROM JKMX", "SELECT ZSPMMC FROM JKMX",
                             "SELECT WYSBH, YZPZMXXH, ZSPMMC FROM JKMX"};
    for (const char* select : selects) {
        ASSERT_TRUE(q->OpenSQL(rtl::W(select))) << select;
        for (int round = 0; round < 2; ++round) { // the second round takes the remembered guesses
            const bool all = std::string(select).find(',') != std::string::npos;
            com::ComPtr<IDBField> f;
            WideString text;
            fields->FieldByName(u"WYSBH", &f);
            if (all) {
                ASSERT_TRUE(f) << select;
                f->AsString(text);
                EXPECT_EQ(text, u"W1") << select;
            } else {
                EXPECT_FALSE(f) << select;
            }
            fields->FieldByName(u"YZPZMXXH", &f);
            if (all) {
                ASSERT_TRUE(f) << select;
                EXPECT_EQ(f->AsInteger(), 7) << select;
            }
            fields->FieldByName(u"ZSPMMC", &f);
            ASSERT_TRUE(f) << select;
            f->AsString(text);
            EXPECT_EQ(text, u"M1") << select;
        }
    }
}

} // namespace

// The decoder behind AsString gives what the careful one gives, wherever in the text a
// multi-byte or bad sequence falls against its steps of sixteen and eight bytes and the last
// eight, into a reused string.
TEST(DBTextDecoding, AgreesWithTheCarefulDecoderAtEveryPosition) {
    const std::string inserts[] = {"\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xFF",
                                   "\xC3",     "\xE0\x80\xAF", "\xED\xA0\x80",     "\x80"};
    WideString reused = u"an earlier and much longer text than any case below";
    for (const std::string& insert : inserts) {
        for (size_t before = 0; before <= 33; ++before) {
            for (size_t after : {0, 1, 7, 9, 17}) {
                std::string bytes = std::string(before, 'a') + insert + std::string(after, '9');
                host::dbvalue::Utf8ToWideInto(bytes, reused);
                ASSERT_EQ(reused, rtl::Utf8ToWide(bytes)) << before << " + " << after;
            }
        }
    }
    for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33}) {
        std::string ascii(length, 'x');
        host::dbvalue::Utf8ToWideInto(ascii, reused);
        EXPECT_EQ(reused, WideString(length, u'x'));
    }
}

// The encoder of stored texts gives what the library gives, into a reused string; a lone
// surrogate becomes U+FFFD, or raises where the text must be kept exactly.
TEST(DBTextEncoding, AgreesWithTheLibraryIntoAReusedString) {
    const WideString texts[] = {u"",
                                u"a",
                                u"é中",
                                u"a\U0001F600b",
                                u"代扣代缴工资薪金所得个人所得税",
                                WideString{u'x', char16_t(0xD800)},
                                WideString{char16_t(0xDC00), u'y'}};
    std::string reused = "an earlier and much longer text than any case below";
    for (const WideString& text : texts) {
        host::dbvalue::WideToUtf8Into(text, reused);
        EXPECT_EQ(reused, rtl::WideToUtf8(text));
        bool lone = false;
        std::string strict;
        try {
            strict = rtl::WideToUtf8Strict(text);
        } catch (const rtl::Exception&) {
            lone = true;
        }
        if (lone) {
            EXPECT_THROW(host::dbvalue::WideToUtf8StrictInto(text, reused), rtl::Exception);
        } else {
            host::dbvalue::WideToUtf8StrictInto(text, reused);
            EXPECT_EQ(reused, strict);
        }
    }
}
