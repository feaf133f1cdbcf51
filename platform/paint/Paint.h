// Drawing without a window, for services that write pictures and documents: the Qt GUI
// application they need is made on first use (offscreen when there is no display).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace paint {

// Makes sure a Qt GUI application exists in this process (text needs fonts).
void EnsureGui();

// A titled sheet: a title, label/value lines, and an optional table with a header row.
struct TSheet {
    std::string title;                                     // UTF-8
    std::vector<std::pair<std::string, std::string>> rows; // label, value
    std::vector<std::string> tableHeader;
    std::vector<std::vector<std::string>> tableRows;
    std::string footer;
    // Picture files (any format QImage reads, BMP included), drawn at the top right below the
    // title; a file that cannot be read is left out.
    std::vector<std::string> pictures = {};
};

// The sheet as PNG bytes (width in pixels).
std::string SheetPng(const TSheet& sheet, int width = 800);
// The sheet as a one-page PDF file; false when the file cannot be written.
bool SheetPdf(const TSheet& sheet, const std::string& fileName);

} // namespace paint
