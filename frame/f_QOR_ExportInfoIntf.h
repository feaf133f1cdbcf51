// The host's export request for the withholding list exports: target file, kind and list.
#pragma once

#include "com/ComPtr.h"
#include "rtl/WideString.h"

using rtl::WideString;

struct IQOR_ExportInfo : com::IInterface {
    virtual void STDCALL GetFileName(WideString& fileName) = 0; // 3: the full name to write
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    // "JKMX", "LSCX_PC" or "LSCX_MX".
    virtual void STDCALL GetExportType(WideString& kind) = 0;       // 6
    virtual void STDCALL GetDataSet(com::IInterface** dataSet) = 0; // 7: the list to export

protected:
    ~IQOR_ExportInfo() = default;
};
