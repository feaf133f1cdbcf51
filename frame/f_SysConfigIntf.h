// The host configuration: template and temporary folders and the application key.
#pragma once

#include <cstdint>

#include "com/Interface.h"
#include "rtl/WideString.h"

using rtl::WideString;

// Folders of the host and the application key.
struct ISysConfig : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_SLOT(10)
    virtual void STDCALL GetAppKey(WideString& key) = 0; // 11
    QOR_RESERVED_SLOT(12)
    QOR_RESERVED_SLOT(13)
    QOR_RESERVED_SLOT(14)
    QOR_RESERVED_SLOT(15)
    QOR_RESERVED_SLOT(16)
    QOR_RESERVED_SLOT(17)
    QOR_RESERVED_SLOT(18)
    QOR_RESERVED_SLOT(19)
    QOR_RESERVED_SLOT(20)
    QOR_RESERVED_SLOT(21)
    QOR_RESERVED_SLOT(22)
    QOR_RESERVED_SLOT(23)
    QOR_RESERVED_SLOT(24)
    // The spreadsheet-template folder; a template name is appended directly.
    virtual WideString STDCALL GetExcelTemplateDir() = 0; // 25
    // Not numbered by the contract; placed after the highest numbered slot.
    // The report-template folder; a file name is appended directly.
    virtual WideString STDCALL GetReportDir() = 0; // 26
    // The host temporary folder, ending with a path separator.
    virtual WideString STDCALL GetTempDir() = 0; // 27

protected:
    ~ISysConfig() = default;
};
