// Utility functions of the host: identifiers, rounding, date and amount texts, temporary
// files, in-memory data sets for reports, file checks and the shared-data service.
#pragma once

#include <cstdint>

#include "com/Interface.h"
#include "rtl/Currency.h"
#include "rtl/DateTime.h"
#include "rtl/WideString.h"

using rtl::WideString;

struct IShareDataInf;
// The host's in-memory table that report printing takes.
struct IMemDataSet;

// Utility functions of the host.
struct IBaseFuncs : com::IInterface {
    virtual rtl::TDate STDCALL StrToDate(const WideString& text) = 0; // 3
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_SLOT(10)
    QOR_RESERVED_SLOT(11)
    QOR_RESERVED_SLOT(12)
    QOR_RESERVED_SLOT(13)
    QOR_RESERVED_SLOT(14)
    // A new temporary file name with the extension (the system passes ".~tmp").
    virtual WideString STDCALL GetTempFileName(const WideString& extension) = 0; // 15
    // A date text (an SDYF) written with the format, as "yyyy年MM月".
    virtual WideString STDCALL FormatDateStr(const WideString& date, const WideString& format) = 0; // 16
    QOR_RESERVED_SLOT(17)
    QOR_RESERVED_SLOT(18)
    QOR_RESERVED_SLOT(19)
    QOR_RESERVED_DECADE(2) // 20-29
    QOR_RESERVED_DECADE(3) // 30-39
    QOR_RESERVED_DECADE(4) // 40-49
    QOR_RESERVED_DECADE(5) // 50-59
    QOR_RESERVED_DECADE(6) // 60-69
    QOR_RESERVED_SLOT(70)
    QOR_RESERVED_SLOT(71)
    QOR_RESERVED_SLOT(72)
    QOR_RESERVED_SLOT(73)
    QOR_RESERVED_SLOT(74)
    QOR_RESERVED_SLOT(75)
    QOR_RESERVED_SLOT(76)
    QOR_RESERVED_SLOT(77)
    virtual WideString STDCALL FormatFloatStr(double value, int32_t decimals) = 0; // 78
    QOR_RESERVED_SLOT(79)
    QOR_RESERVED_DECADE(8) // 80-89
    QOR_RESERVED_DECADE(9) // 90-99
    QOR_RESERVED_SLOT(100)
    QOR_RESERVED_SLOT(101)
    QOR_RESERVED_SLOT(102)
    QOR_RESERVED_SLOT(103)
    // The file name is zero-terminated code page 936.
    virtual bool STDCALL IsFileInUse(const char* fileName) = 0;        // 104
    virtual bool STDCALL CanWriteFile(const WideString& fileName) = 0; // 105
    QOR_RESERVED_SLOT(106)
    QOR_RESERVED_SLOT(107)
    QOR_RESERVED_SLOT(108)
    QOR_RESERVED_SLOT(109)
    QOR_RESERVED_DECADE(11) // 110-119
    QOR_RESERVED_DECADE(12) // 120-129
    QOR_RESERVED_DECADE(13) // 130-139
    QOR_RESERVED_SLOT(140)
    QOR_RESERVED_SLOT(141)
    QOR_RESERVED_SLOT(142)
    QOR_RESERVED_SLOT(143)
    virtual void STDCALL GetShareData(IShareDataInf** shareData) = 0; // 144
    // Not numbered by the contract; placed after the highest numbered slot.
    // A new in-memory data set for report printing.
    virtual void STDCALL CreateMemDataSet(IMemDataSet** dataSet) = 0; // 145
    virtual WideString STDCALL GetTimeStamp() = 0;                    // 146
    // The amount in Chinese capital numerals.
    virtual WideString STDCALL MoneyToChinese(rtl::Currency amount) = 0; // 147
    // A new unique identifier.
    virtual WideString STDCALL NewID() = 0;                                   // 148
    virtual double STDCALL RoundTo(double value, int32_t decimals) = 0;       // 149
    virtual rtl::TDateTime STDCALL StrToDateTime(const WideString& text) = 0; // 150

protected:
    ~IBaseFuncs() = default;
};
