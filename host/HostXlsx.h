// Spreadsheet files of the host: what an .xlsx file holds that the exports rely on, read back
// from its zip entries: every sheet's cell texts (shared and inline strings), merged ranges
// and column widths.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

// Cells of one sheet as UTF-8 texts, by row then column (both from 0).
using TSheetCells = std::map<int, std::map<int, std::string>>;

// A merged range, its corners counted from 0 and included.
struct TXlsxRange {
    int firstRow, firstCol, lastRow, lastCol;
    bool operator==(const TXlsxRange&) const = default;
};

struct TXlsxSheet {
    std::string name;
    TSheetCells cells;
    std::vector<TXlsxRange> merges;
    // Set widths by column (from 0), in the units the host's writer takes (characters).
    std::map<int, double> widths;
};

// The entries of a zip file by name (stored or deflated); nullopt when it is no zip file.
std::optional<std::map<std::string, std::string>> ReadZipEntries(const std::string& fileName);
// The sheets of an .xlsx file in workbook order; nullopt when it cannot be read.
std::optional<std::vector<TXlsxSheet>> ReadXlsx(const std::string& fileName);

} // namespace host
