// The host's in-memory data set that report printing takes: text fields defined first, then
// records appended, filled and posted one by one.
#pragma once

#include <cstdint>

#include "com/Interface.h"
#include "rtl/WideString.h"

using rtl::WideString;

// Not numbered by the contract: every operation is ours, in this order.
struct IMemDataSet : com::IInterface {
    // Field kinds: 1 = text.
    virtual void STDCALL AddField(const WideString& name, int32_t kind, int32_t width) = 0; // 3
    // Opens the data set for records; fields cannot be added after.
    virtual void STDCALL Open() = 0; // 4
    // A new record becomes the current one, empty until posted.
    virtual void STDCALL Append() = 0; // 5
    // A field of the current record; an unknown name raises.
    virtual void STDCALL SetFieldValue(const WideString& name, const WideString& value) = 0; // 6
    virtual void STDCALL Post() = 0;                                                         // 7
    virtual int32_t STDCALL FieldCount() = 0;                                                // 8
    virtual void STDCALL GetFieldName(int32_t index, WideString& name) = 0;                  // 9
    virtual int32_t STDCALL RecordCount() = 0;                                               // 10
    // Text of a posted record's field; empty when out of range.
    virtual void STDCALL GetValue(int32_t record, int32_t field, WideString& value) = 0; // 11

protected:
    ~IMemDataSet() = default;
};
