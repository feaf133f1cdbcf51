// The host spreadsheet service, through which every list export is written.
#pragma once

#include <cstdint>

#include "com/ComPtr.h"
#include "rtl/WideString.h"

using rtl::WideString;

// One cell of a sheet; every value is written as text.
struct IExcelCell : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_SLOT(10)
    virtual void STDCALL SetValue(const WideString& text) = 0; // 11

protected:
    ~IExcelCell() = default;
};

// The cells of a sheet, addressed (column, row).
struct IExcelCells : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_DECADE(1) // 10-19
    QOR_RESERVED_SLOT(20)
    QOR_RESERVED_SLOT(21)
    QOR_RESERVED_SLOT(22)
    QOR_RESERVED_SLOT(23)
    // Columns and rows count from 0.
    virtual void STDCALL GetCell(int32_t col, int32_t row, IExcelCell** cell) = 0; // 24

protected:
    ~IExcelCells() = default;
};

// One sheet of the open workbook.
struct IExcelSheet : com::IInterface {
    virtual void STDCALL GetCells(IExcelCells** cells) = 0; // 3
    // Not numbered by the contract; placed after the highest numbered slot.
    // A new empty row at `row`; the rows from there move down.
    virtual void STDCALL InsertRow(int32_t row) = 0;                                  // 4
    virtual void STDCALL MergeCells(int32_t row, int32_t fromCol, int32_t toCol) = 0; // 5
    // Fits the column's width to its contents.
    virtual void STDCALL AdjustColumn(int32_t col) = 0; // 6

protected:
    ~IExcelSheet() = default;
};

// The host spreadsheet service: writes lists into workbooks and saves them.
struct IExcelService : com::IInterface {
    QOR_INTERFACE_ID("{580C2705-B3F5-4ACA-9D8E-9A870658781E}");
    virtual void STDCALL GetActiveSheet(IExcelSheet** sheet) = 0; // 3
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_SLOT(10)
    QOR_RESERVED_SLOT(11)
    // Drops the open workbook and starts an empty one.
    virtual void STDCALL NewWorkbook() = 0; // 12
    // Opens a template by its full name.
    virtual void STDCALL OpenWorkbook(const WideString& fileName) = 0; // 13
    // True when saved.
    virtual bool STDCALL SaveAs(const WideString& fileName) = 0; // 14
    // Not numbered by the contract; placed after the highest numbered slot.
    virtual void STDCALL DeleteSheet(int32_t index) = 0; // 15
    // Sheets count from 0; nil out of range.
    virtual void STDCALL GetSheet(int32_t index, IExcelSheet** sheet) = 0; // 16

protected:
    ~IExcelService() = default;
};

// The named instance "Default"; raises "创建Excel管理组件接口失败！".
void GetExcelService(com::ComPtr<IExcelService>& service);
