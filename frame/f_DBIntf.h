// The host database: the local tables of the payment services live behind these
// interfaces. The host binds by position, so every operation keeps its slot.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "com/Interface.h"
#include "rtl/Currency.h"
#include "rtl/DateTime.h"
#include "rtl/WideString.h"

using rtl::WideString;

// Parameter data types of IDBParams::AddParam.
namespace DBDataType {
inline constexpr uint8_t Integer = 2;
inline constexpr uint8_t Amount = 5;
inline constexpr uint8_t Text = 6;
inline constexpr uint8_t DateTimeText = 11; // "yyyy-mm-dd hh:nn:ss"
} // namespace DBDataType

// The value handed to AddParam; the data type given beside it says how it is stored.
class TDBValue {
public:
    enum class Kind : uint8_t { Null, Integer, Amount, Text };

    TDBValue() = default;
    TDBValue(int32_t v) : kind_(Kind::Integer), int_(v) {}
    TDBValue(int64_t v) : kind_(Kind::Integer), int_(v) {}
    TDBValue(rtl::Currency v) : kind_(Kind::Amount), int_(v.Raw()) {}
    TDBValue(WideString v) : kind_(Kind::Text), text_(std::move(v)) {}
    TDBValue(const char16_t* v) : kind_(Kind::Text), text_(v ? v : u"") {}

    Kind GetKind() const { return kind_; }
    int64_t AsInt64() const { return int_; }                                  // Integer
    rtl::Currency AsCurrency() const { return rtl::Currency::FromRaw(int_); } // Amount
    const WideString& AsText() const { return text_; }                        // Text

private:
    Kind kind_ = Kind::Null;
    int64_t int_ = 0;
    WideString text_;
};

// One column of the current row. A column of a query without rows reads as empty / 0, as do
// a null and an empty text. A value that cannot be read as the asked kind reads as 0 and
// leaves its reason in GetLastError.
struct IDBField : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    virtual rtl::Currency STDCALL AsCurrency() = 0;      // 8: fixed point, four decimals
    virtual rtl::TDateTime STDCALL AsDateTime() = 0;     // 9
    virtual double STDCALL AsFloat() = 0;                // 10
    virtual int32_t STDCALL AsInteger() = 0;             // 11
    virtual void STDCALL AsString(WideString& text) = 0; // 12
    virtual std::string STDCALL AsUtf8Text() = 0;        // 13: the stored bytes unchanged
    // Not numbered by the contract; placed after the highest numbered slot.
    virtual void STDCALL GetLastError(WideString& text) = 0; // 14: why the last read failed; empty: it read

protected:
    ~IDBField() = default;
};

// The columns of the current row of a query.
struct IDBFields : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    virtual void STDCALL GetField(int32_t index, IDBField** field) = 0;             // 6: index from 0
    virtual void STDCALL FieldByName(const WideString& name, IDBField** field) = 0; // 7

protected:
    ~IDBFields() = default;
};

// A select. Open and OpenSQL answer True on success, the query standing on the first row.
struct IDBQuery : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    virtual void STDCALL GetLastError(WideString& text) = 0; // 8: the failure text after False
    virtual int32_t STDCALL RecordCount() = 0;               // 9
    QOR_RESERVED_SLOT(10)
    QOR_RESERVED_SLOT(11)
    QOR_RESERVED_SLOT(12)
    virtual void STDCALL GetFields(IDBFields** fields) = 0; // 13
    QOR_RESERVED_SLOT(14)
    QOR_RESERVED_SLOT(15)
    QOR_RESERVED_SLOT(16)
    QOR_RESERVED_SLOT(17)
    QOR_RESERVED_SLOT(18)
    QOR_RESERVED_SLOT(19)
    virtual void STDCALL SetSQL(const WideString& sql) = 0; // 20
    QOR_RESERVED_SLOT(21)
    QOR_RESERVED_SLOT(22)
    QOR_RESERVED_SLOT(23)
    virtual bool STDCALL Open() = 0;                         // 24
    virtual bool STDCALL OpenSQL(const WideString& sql) = 0; // 25
    QOR_RESERVED_SLOT(26)
    QOR_RESERVED_SLOT(27)
    virtual bool STDCALL Eof() = 0; // 28
    QOR_RESERVED_SLOT(29)
    virtual void STDCALL First() = 0; // 30
    QOR_RESERVED_SLOT(31)
    virtual void STDCALL Next() = 0; // 32

protected:
    ~IDBQuery() = default;
};

// Named parameters of a command, written ":NAME" in its SQL and bound by name.
struct IDBParams : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_SLOT(10)
    // 11: dataType is one of DBDataType; param (may be nil) receives the parameter object.
    virtual void STDCALL AddParam(const WideString& name, uint8_t dataType, const TDBValue& value,
                                  com::IInterface** param) = 0;
    QOR_RESERVED_SLOT(12)
    // 13: the narrow bytes are stored unchanged.
    virtual void STDCALL AddTextParam(const WideString& name, const std::string& text,
                                      com::IInterface** param) = 0;
    virtual void STDCALL Clear() = 0; // 14

protected:
    ~IDBParams() = default;
};

// Statements that change the tables; one SQL text may hold several statements.
struct IDBCommand : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    virtual void STDCALL GetParams(IDBParams** params) = 0; // 7
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_SLOT(10)
    QOR_RESERVED_SLOT(11)
    QOR_RESERVED_SLOT(12)
    QOR_RESERVED_SLOT(13)
    virtual void STDCALL SetSQL(const WideString& sql) = 0; // 14
    QOR_RESERVED_SLOT(15)
    QOR_RESERVED_SLOT(16)
    QOR_RESERVED_SLOT(17)
    virtual bool STDCALL Execute() = 0;                         // 18: False = failed
    virtual bool STDCALL ExecuteSQL(const WideString& sql) = 0; // 19: False = failed
    // Not numbered by the contract; placed after the highest numbered slot.
    virtual void STDCALL GetLastError(WideString& text) = 0; // 20: the failure text after False
    // 21: rows that the last statement of the last successful run inserted, updated or
    // deleted; 0 after a failure. A compare-and-set reads it to know whether it won.
    virtual int32_t STDCALL RowsAffected() = 0;

protected:
    ~IDBCommand() = default;
};

// The database. Transactions are never nested: BeginTrans inside an open transaction
// fails, as do Commit and Rollback without one.
struct IDBMechanism : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_DECADE(1) // 10-19
    QOR_RESERVED_DECADE(2) // 20-29
    QOR_RESERVED_SLOT(30)
    QOR_RESERVED_SLOT(31)
    QOR_RESERVED_SLOT(32)
    // 33: a new query per call; the first argument is unused (callers pass 0).
    virtual void STDCALL CreateQuery(int32_t reserved, IDBQuery** query) = 0;
    // 34: a new command per call; the first argument is unused (callers pass nil).
    virtual void STDCALL CreateCommand(com::IInterface* reserved, IDBCommand** command) = 0;
    QOR_RESERVED_SLOT(35)
    QOR_RESERVED_SLOT(36)
    QOR_RESERVED_SLOT(37)
    QOR_RESERVED_SLOT(38)
    QOR_RESERVED_SLOT(39)
    QOR_RESERVED_SLOT(40)
    QOR_RESERVED_SLOT(41)
    QOR_RESERVED_SLOT(42)
    QOR_RESERVED_SLOT(43)
    QOR_RESERVED_SLOT(44)
    QOR_RESERVED_SLOT(45)
    // 46-48: False when refused (nested BeginTrans, no open transaction) or failed.
    virtual bool STDCALL BeginTrans() = 0; // 46
    virtual bool STDCALL Commit() = 0;     // 47
    virtual bool STDCALL Rollback() = 0;   // 48
    // Not numbered by the contract; placed after the highest numbered slot.
    virtual void STDCALL GetLastError(WideString& text) = 0; // 49: why the last operation failed

protected:
    ~IDBMechanism() = default;
};
