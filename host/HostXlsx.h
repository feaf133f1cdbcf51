// Spreadsheet files of the host: the cell texts of every sheet of an .xlsx file, read back
// from its zip entries (the sheets' XML, shared and inline strings).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

// Cells of one sheet as UTF-8 texts, by row then column (both from 0).
using TSheetCells = std::map<int, std::map<int, std::string>>;

struct TXlsxSheet {
    std::string name;
    TSheetCells cells;
};

// The entries of a zip file by name (stored or deflated); nullopt when it is no zip file.
std::optional<std::map<std::string, std::string>> ReadZipEntries(const std::string& fileName);
// The sheets of an .xlsx file in workbook order; nullopt when it cannot be read.
std::optional<std::vector<TXlsxSheet>> ReadXlsx(const std::string& fileName);

} // namespace host
