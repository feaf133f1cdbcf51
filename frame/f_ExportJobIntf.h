// The parameters of a record export, a new host object for every export.
#pragma once

#include <cstdint>

#include "com/ComPtr.h"
#include "rtl/WideString.h"

using rtl::WideString;

// The parameters of one record export.
struct IExportJob : com::IInterface {
    QOR_INTERFACE_ID("{06DAD754-41BD-4A19-B6E8-EBA7A050950F}");
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    // The target file, or the target folder of certificate images.
    virtual void STDCALL SetFileName(const WideString& fileName) = 0; // 8
    virtual void STDCALL SetMode(int32_t mode) = 0;                   // 9
    QOR_RESERVED_SLOT(10)
    // The records to export.
    virtual void STDCALL SetDataSet(com::IInterface* dataSet) = 0; // 11
    // Not numbered by the contract; placed after the highest numbered slot.
    virtual void STDCALL GetDataSet(com::IInterface** dataSet) = 0; // 12
    virtual WideString STDCALL GetFileName() = 0;                   // 13

protected:
    ~IExportJob() = default;
};

// A new export job from the factory on every call; nil when the factory refuses. Nothing
// is cached or registered.
void CreateExportJob(com::ComPtr<IExportJob>& job);
