// A fresh in-memory host database per test, with short ways to run a statement and
// read one value back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "HostDatabase.h"
#include "rtl/WideString.h"

class DBTest : public ::testing::Test {
protected:
    com::ComPtr<host::THostDatabase> db = host::THostDatabase::Open(":memory:");

    com::ComPtr<IDBCommand> NewCommand() {
        com::ComPtr<IDBCommand> cmd;
        db->CreateCommand(nullptr, &cmd);
        return cmd;
    }

    com::ComPtr<IDBQuery> NewQuery() {
        com::ComPtr<IDBQuery> q;
        db->CreateQuery(0, &q);
        return q;
    }

    // Runs a command; answers its error text, empty on success.
    std::string Exec(const std::string& sql) {
        auto cmd = NewCommand();
        if (cmd->ExecuteSQL(rtl::W(sql))) return {};
        WideString error;
        cmd->GetLastError(error);
        return error.empty() ? "failed without a text" : rtl::U8(error);
    }

    // Opens a query that must succeed.
    com::ComPtr<IDBQuery> Open(const std::string& sql) {
        auto q = NewQuery();
        if (!q->OpenSQL(rtl::W(sql))) {
            WideString error;
            q->GetLastError(error);
            ADD_FAILURE() << sql << ": " << rtl::U8(error);
        }
        return q;
    }

    com::ComPtr<IDBField> Field(const com::ComPtr<IDBQuery>& q, const char16_t* name) {
        com::ComPtr<IDBFields> fields;
        q->GetFields(&fields);
        com::ComPtr<IDBField> f;
        fields->FieldByName(name, &f);
        return f;
    }

    std::string Text(const com::ComPtr<IDBQuery>& q, const char16_t* name) {
        WideString s;
        Field(q, name)->AsString(s);
        return rtl::U8(s);
    }

    int Count(const std::string& table, const std::string& where = "1=1") {
        auto q = Open("SELECT COUNT(*) AS N FROM " + table + " WHERE " + where);
        return Field(q, u"N")->AsInteger();
    }
};
