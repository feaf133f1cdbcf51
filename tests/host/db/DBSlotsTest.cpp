// The positions of the database operations that the plug-ins call.
#include <gtest/gtest.h>

#include "com/SlotOf.h"
#include "f_DBIntf.h"

using com::SlotOf;

namespace {

// The tests compare the position SlotOf reports for a method with the number the plug-ins rely on.
// Inserting, removing or reordering methods in an interface shifts those behind it, and a caller
// using the old position would then reach a different method. Numbers missing from a list are
// positions that these tests do not pin.
struct SlotCase {
    const char* name;
    int actual;
    int expected;
};

void ExpectSlots(std::initializer_list<SlotCase> cases) {
    // EXPECT lets the loop go on, so one run names each listed method that has moved.
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(DBSlots, Mechanism) {
    ExpectSlots({
        {"CreateQuery", SlotOf(&IDBMechanism::CreateQuery), 33},
        {"CreateCommand", SlotOf(&IDBMechanism::CreateCommand), 34},
        {"BeginTrans", SlotOf(&IDBMechanism::BeginTrans), 46},
        {"Commit", SlotOf(&IDBMechanism::Commit), 47},
        {"Rollback", SlotOf(&IDBMechanism::Rollback), 48},
        {"GetLastError", SlotOf(&IDBMechanism::GetLastError), 49},
    });
}

// GetLastError is 8 here, 49 in IDBMechanism, 14 in IDBField and 20 in IDBCommand, so it needs a
// row per interface.
TEST(DBSlots, Query) {
    ExpectSlots({
        {"GetLastError", SlotOf(&IDBQuery::GetLastError), 8},
        {"RecordCount", SlotOf(&IDBQuery::RecordCount), 9},
        {"GetFields", SlotOf(&IDBQuery::GetFields), 13},
        {"SetSQL", SlotOf(&IDBQuery::SetSQL), 20},
        {"Open", SlotOf(&IDBQuery::Open), 24},
        {"OpenSQL", SlotOf(&IDBQuery::OpenSQL), 25},
        {"Eof", SlotOf(&IDBQuery::Eof), 28},
        {"First", SlotOf(&IDBQuery::First), 30},
        {"Next", SlotOf(&IDBQuery::Next), 32},
    });
}

// Two interfaces share this list, and each has its own count: 8 after 7 is no continuation.
TEST(DBSlots, FieldsAndField) {
    ExpectSlots({
        {"GetField", SlotOf(&IDBFields::GetField), 6},
        {"FieldByName", SlotOf(&IDBFields::FieldByName), 7},
        {"AsCurrency", SlotOf(&IDBField::AsCurrency), 8},
        {"AsDateTime", SlotOf(&IDBField::AsDateTime), 9},
        {"AsFloat", SlotOf(&IDBField::AsFloat), 10},
        {"AsInteger", SlotOf(&IDBField::AsInteger), 11},
        {"AsString", SlotOf(&IDBField::AsString), 12},
        {"AsUtf8Text", SlotOf(&IDBField::AsUtf8Text), 13},
        {"GetLastError", SlotOf(&IDBField::GetLastError), 14},
    });
}

// SetSQL and Clear are both 14 without conflict, as they belong to IDBCommand and IDBParams.
TEST(DBSlots, CommandAndParams) {
    ExpectSlots({
        {"GetParams", SlotOf(&IDBCommand::GetParams), 7},
        {"SetSQL", SlotOf(&IDBCommand::SetSQL), 14},
        {"Execute", SlotOf(&IDBCommand::Execute), 18},
        {"ExecuteSQL", SlotOf(&IDBCommand::ExecuteSQL), 19},
        {"GetLastError", SlotOf(&IDBCommand::GetLastError), 20},
        {"RowsAffected", SlotOf(&IDBCommand::RowsAffected), 21},
        {"AddParam", SlotOf(&IDBParams::AddParam), 11},
        {"AddTextParam", SlotOf(&IDBParams::AddTextParam), 13},
        {"Clear", SlotOf(&IDBParams::Clear), 14},
    });
}

} // namespace
