// The host spreadsheet service: workbooks of text cells kept in memory (sheets by index,
// cells by column and row) and saved as real .xlsx files. Every value is written as text, so
// a value that starts with "=" stays text. A template is opened with its sheets, cell texts,
// merged ranges and column widths, and saving keeps them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "f_ExcelIntf.h"

namespace host {

struct TExcelSheetData {
    std::string name;
    std::vector<std::vector<std::string>> rows; // UTF-8, by row then column
    std::vector<double> widths;                 // by column, in characters; 0 = default
    struct Merge {
        int32_t row, fromCol, toCol;
        int32_t toRow; // the last row of the range, row itself for a range of one row
    };
    std::vector<Merge> merges;

    std::string& Cell(int32_t col, int32_t row);
    std::string Text(int32_t col, int32_t row) const;
};

struct TExcelWorkbook {
    std::vector<TExcelSheetData> sheets;
    int32_t active = 0;
};

class THostExcelService : public com::Implements<IExcelService> {
public:
    THostExcelService();

    void STDCALL GetActiveSheet(IExcelSheet** sheet) override;
    void STDCALL NewWorkbook() override;
    // Raises rtl::Exception naming the file when it is missing or no workbook that can be read;
    // the open workbook then stays as it was.
    void STDCALL OpenWorkbook(const WideString& fileName) override;
    bool STDCALL SaveAs(const WideString& fileName) override;
    void STDCALL DeleteSheet(int32_t index) override;
    void STDCALL GetSheet(int32_t index, IExcelSheet** sheet) override;

    // The open workbook, for tests and the host's own record.
    const TExcelWorkbook& Workbook() const { return *book_; }
    // What the last SaveAs was given, and whether it saved.
    const std::string& LastSaved() const { return lastSaved_; }
    // The next SaveAs fails (a full disc, a locked file).
    void FailNextSave() { failNextSave_ = true; }

private:
    std::shared_ptr<TExcelWorkbook> book_;
    std::string lastSaved_;
    bool failNextSave_ = false;
};

// Writes the workbook as an .xlsx file; false with the reason when it cannot.
bool WriteXlsx(const TExcelWorkbook& book, const std::string& fileName, std::string& error);

} // namespace host
