// Commands of the host database: statements that change the tables, with named
// parameters (":NAME" in the SQL) bound by name whatever order they were added in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostDatabase.h"

namespace host {

// The parameter values of one command, already in their stored form.
class TDBParamList {
public:
    struct Entry {
        enum class Storage : uint8_t { Null, Integer, Float, Text };
        std::string name; // UTF-8, without the colon
        Storage storage = Storage::Null;
        int64_t integer = 0;
        double real = 0;
        std::string text;  // bytes as stored
        std::string error; // why the value cannot be stored; reported by the command
    };

    // A parameter of the same name (ASCII case ignored) is replaced.
    void Set(Entry entry);
    void Clear() { items_.clear(); }
    bool Empty() const { return items_.empty(); }
    // Binds every parameter that the statement names; one without a value is an error.
    bool Bind(sqlite3_stmt* stmt, std::string& error) const;

private:
    const Entry* Find(std::string_view name) const;

    std::vector<Entry> items_;
};

class TDBParams : public com::Implements<IDBParams> {
public:
    void STDCALL AddParam(const WideString& name, uint8_t dataType, const TDBValue& value,
                          com::IInterface** param) override;
    void STDCALL AddTextParam(const WideString& name, const std::string& text,
                              com::IInterface** param) override;
    void STDCALL Clear() override { list_.Clear(); }

    const TDBParamList& List() const { return list_; }

    // The stored form of a value of the given data type.
    static TDBParamList::Entry Convert(const WideString& name, uint8_t dataType, const TDBValue& value);
    static void ConvertValue(TDBParamList::Entry& e, uint8_t dataType, const TDBValue& value);

private:
    TDBParamList list_;
};

class TDBCommand : public com::Implements<IDBCommand> {
public:
    explicit TDBCommand(com::ComPtr<THostDatabase> db) : db_(std::move(db)), params_(new TDBParams()) {}
    void STDCALL GetParams(IDBParams** params) override;
    void STDCALL SetSQL(const WideString& sql) override;
    bool STDCALL Execute() override;
    bool STDCALL ExecuteSQL(const WideString& sql) override;
    void STDCALL GetLastError(WideString& text) override;
    int32_t STDCALL RowsAffected() override { return rowsAffected_; }

private:
    bool Run();

    com::ComPtr<THostDatabase> db_;
    com::ComPtr<TDBParams> params_;
    std::string sql_;
    std::string lastError_;
    int32_t rowsAffected_ = 0;
};

} // namespace host
