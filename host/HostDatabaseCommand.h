// Commands of the host database: statements that change the tables, with named
// parameters (":NAME" in the SQL) bound by name whatever order they were added in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "HostDatabase.h"

namespace host {

// The parameter values of one command, already in their stored form. A command run for
// many items keeps its entries across Clear, so the next item's values reuse their buffers.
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

    // The entry of that name (ASCII case ignored), emptied (a null without error) for its
    // new value: the one set before, or a new one.
    Entry& Slot(std::string_view name);
    // Takes back the entry that Slot just gave, when its value could not be made.
    void Drop(const Entry& entry);
    void Clear() { count_ = 0; }
    bool Empty() const { return count_ == 0; }
    // Cleared for another command; large buffers are let go.
    void ReadyForReuse();
    // Binds every parameter that the statement names; one without a value is an error.
    // names: the statement's parameter names by index when known, else asked of the statement.
    bool Bind(sqlite3_stmt* stmt, const std::vector<std::string>* names, std::string& error) const;

private:
    const Entry* Find(std::string_view name, size_t hint) const;

    std::vector<Entry> items_; // the first count_ hold values; the rest keep their buffers
    size_t count_ = 0;
};

class TDBParams : public com::Implements<IDBParams> {
public:
    explicit TDBParams(com::ComPtr<THostDatabase> db) : db_(std::move(db)), list_(db_->TakeParamList()) {}
    ~TDBParams() override { db_->GiveBack(std::move(list_)); }
    void STDCALL AddParam(const WideString& name, uint8_t dataType, const TDBValue& value,
                          com::IInterface** param) override;
    void STDCALL AddTextParam(const WideString& name, const std::string& text,
                              com::IInterface** param) override;
    void STDCALL Clear() override { list_->Clear(); }

    const TDBParamList& List() const { return *list_; }

    // The stored form of a value of the given data type, into an emptied entry.
    static void ConvertValue(TDBParamList::Entry& e, uint8_t dataType, const TDBValue& value);

private:
    TDBParamList::Entry& Slot(const WideString& name);

    com::ComPtr<THostDatabase> db_;
    std::unique_ptr<TDBParamList> list_;
    std::string name_; // the name being set, reused
};

class TDBCommand : public com::Implements<IDBCommand> {
public:
    explicit TDBCommand(com::ComPtr<THostDatabase> db)
        : db_(std::move(db)), params_(new TDBParams(db_)), sql_(db_->TakeText()) {}
    ~TDBCommand() override { db_->GiveBack(std::move(sql_)); }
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
