// The spreadsheet templates that the withholding exports open from the host's template folder:
// the three lists with their headings and the ten-sheet bank-side voucher with its labels, made
// by the host's own writer. A person may edit them there; a file that is there is never replaced.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "HostExcel.h"

namespace host {

// The names of the host's templates, as the exports ask for them.
const std::vector<std::string>& ExcelTemplateNames();
// The workbook of one of them; nullopt for any other name.
std::optional<TExcelWorkbook> ExcelTemplate(const std::string& name);
// Writes each template that folder lacks (the folder is made when missing). A file of a
// template's name is kept, whatever it holds. One line per template that could not be written.
std::vector<std::string> EnsureExcelTemplates(const std::string& folder);

} // namespace host
