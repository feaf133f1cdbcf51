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
    QOR_RESERVED_SLOT(20)
    QOR_RESERVED_SLOT(21)
    QOR_RESERVED_SLOT(22)
    QOR_RESERVED_SLOT(23)
    QOR_RESERVED_SLOT(24)
    QOR_RESERVED_SLOT(25)
    QOR_RESERVED_SLOT(26)
    QOR_RESERVED_SLOT(27)
    QOR_RESERVED_SLOT(28)
    QOR_RESERVED_SLOT(29)
    QOR_RESERVED_SLOT(30)
    QOR_RESERVED_SLOT(31)
    QOR_RESERVED_SLOT(32)
    QOR_RESERVED_SLOT(33)
    QOR_RESERVED_SLOT(34)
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
    QOR_RESERVED_SLOT(46)
    QOR_RESERVED_SLOT(47)
    QOR_RESERVED_SLOT(48)
    QOR_RESERVED_SLOT(49)
    QOR_RESERVED_SLOT(50)
    QOR_RESERVED_SLOT(51)
    QOR_RESERVED_SLOT(52)
    QOR_RESERVED_SLOT(53)
    QOR_RESERVED_SLOT(54)
    QOR_RESERVED_SLOT(55)
    QOR_RESERVED_SLOT(56)
    QOR_RESERVED_SLOT(57)
    QOR_RESERVED_SLOT(58)
    QOR_RESERVED_SLOT(59)
    QOR_RESERVED_SLOT(60)
    QOR_RESERVED_SLOT(61)
    QOR_RESERVED_SLOT(62)
    QOR_RESERVED_SLOT(63)
    QOR_RESERVED_SLOT(64)
    QOR_RESERVED_SLOT(65)
    QOR_RESERVED_SLOT(66)
    QOR_RESERVED_SLOT(67)
    QOR_RESERVED_SLOT(68)
    QOR_RESERVED_SLOT(69)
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
    QOR_RESERVED_SLOT(80)
    QOR_RESERVED_SLOT(81)
    QOR_RESERVED_SLOT(82)
    QOR_RESERVED_SLOT(83)
    QOR_RESERVED_SLOT(84)
    QOR_RESERVED_SLOT(85)
    QOR_RESERVED_SLOT(86)
    QOR_RESERVED_SLOT(87)
    QOR_RESERVED_SLOT(88)
    QOR_RESERVED_SLOT(89)
    QOR_RESERVED_SLOT(90)
    QOR_RESERVED_SLOT(91)
    QOR_RESERVED_SLOT(92)
    QOR_RESERVED_SLOT(93)
    QOR_RESERVED_SLOT(94)
    QOR_RESERVED_SLOT(95)
    QOR_RESERVED_SLOT(96)
    QOR_RESERVED_SLOT(97)
    QOR_RESERVED_SLOT(98)
    QOR_RESERVED_SLOT(99)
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
    QOR_RESERVED_SLOT(110)
    QOR_RESERVED_SLOT(111)
    QOR_RESERVED_SLOT(112)
    QOR_RESERVED_SLOT(113)
    QOR_RESERVED_SLOT(114)
    QOR_RESERVED_SLOT(115)
    QOR_RESERVED_SLOT(116)
    QOR_RESERVED_SLOT(117)
    QOR_RESERVED_SLOT(118)
    QOR_RESERVED_SLOT(119)
    QOR_RESERVED_SLOT(120)
    QOR_RESERVED_SLOT(121)
    QOR_RESERVED_SLOT(122)
    QOR_RESERVED_SLOT(123)
    QOR_RESERVED_SLOT(124)
    QOR_RESERVED_SLOT(125)
    QOR_RESERVED_SLOT(126)
    QOR_RESERVED_SLOT(127)
    QOR_RESERVED_SLOT(128)
    QOR_RESERVED_SLOT(129)
    QOR_RESERVED_SLOT(130)
    QOR_RESERVED_SLOT(131)
    QOR_RESERVED_SLOT(132)
    QOR_RESERVED_SLOT(133)
    QOR_RESERVED_SLOT(134)
    QOR_RESERVED_SLOT(135)
    QOR_RESERVED_SLOT(136)
    QOR_RESERVED_SLOT(137)
    QOR_RESERVED_SLOT(138)
    QOR_RESERVED_SLOT(139)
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
