/*
 * Holds a workbook in memory as sheets of UTF-8 texts, lets callers edit it through small COM
 * objects, and exchanges it with .xlsx files. Sheet and cell objects share ownership of the
 * workbook and find their data by zero-based index at each call. OpenWorkbook and NewWorkbook put
 * another workbook in the service's place, while edits change the current one directly. Nothing is
 * written to the target file before SaveAs, which passes the whole workbook to WriteXlsx.
 */
#include "HostExcel.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>

#include "HostXlsx.h"
#include "rtl/SysUtils.h"
#include "rtl/WideString.h"

namespace host {
namespace {

// Bounds only the widths that AdjustColumn computes; widths read from a template are taken as they
// are.
constexpr double kMaxWidth = 80;

// Remembers a position, not a reference to the string, because rows and cells are vectors that
// move when they grow. After an InsertRow above it, the object therefore still names the same row
// number, not the text that moved down.
class TCell : public com::Implements<IExcelCell> {
public:
    TCell(std::shared_ptr<TExcelWorkbook> book, size_t sheet, int32_t col, int32_t row)
        : book_(std::move(book)), sheet_(sheet), col_(col), row_(row) {}
    void STDCALL SetValue(const WideString& text) override {
        // Checked at each write, since DeleteSheet may have shortened the list after this cell was
        // handed out; a write past the end is dropped.
        if (sheet_ < book_->sheets.size()) book_->sheets[sheet_].Cell(col_, row_) = rtl::U8(text);
    }

private:
    std::shared_ptr<TExcelWorkbook> book_;
    size_t sheet_;
    int32_t col_, row_;
};

class TCells : public com::Implements<IExcelCells> {
public:
    TCells(std::shared_ptr<TExcelWorkbook> book, size_t sheet) : book_(std::move(book)), sheet_(sheet) {}
    void STDCALL GetCell(int32_t col, int32_t row, IExcelCell** cell) override {
        // Only negative positions give nil. A position beyond the present data is fine: the sheet
        // grows when SetValue is called, not here.
        if (col < 0 || row < 0) {
            com::SetOut(cell, static_cast<IExcelCell*>(nullptr));
            return;
        }
        com::SetOut(cell, com::ComPtr<IExcelCell>(new TCell(book_, sheet_, col, row)));
    }

private:
    std::shared_ptr<TExcelWorkbook> book_;
    size_t sheet_;
};

// Display width of a text: CJK and other wide characters count two.
double TextWidth(const std::string& utf8) {
    // "A表" counts 1 + 2 = 3, and AdjustColumn then makes the column 5 wide.
    double width = 0;
    for (char16_t c : rtl::W(utf8))
        width += c >= 0x1100 ? 2 : 1;
    return width;
}

class TSheet : public com::Implements<IExcelSheet> {
public:
    TSheet(std::shared_ptr<TExcelWorkbook> book, size_t sheet) : book_(std::move(book)), sheet_(sheet) {}
    void STDCALL GetCells(IExcelCells** cells) override {
        com::SetOut(cells, com::ComPtr<IExcelCells>(new TCells(book_, sheet_)));
    }
    void STDCALL InsertRow(int32_t row) override {
        auto& rows = Data().rows;
        if (row < 0) return;
        // insert needs a position no later than the end, so the gap is filled first: with 2 rows,
        // inserting at 5 resizes to 5 and then adds row 5.
        if (static_cast<size_t>(row) >= rows.size()) rows.resize(row);
        rows.insert(rows.begin() + row, std::vector<std::string>{});
        // A range below moves down; one the new row falls into grows by it.
        for (auto& m : Data().merges) {
            // For a range over rows 3 to 5, inserting at 3 gives 4 to 6, inserting at 4 gives 3 to
            // 6, and inserting at 6 changes nothing.
            if (m.row >= row) ++m.row;
            if (m.toRow >= row) ++m.toRow;
        }
    }
    void STDCALL MergeCells(int32_t row, int32_t fromCol, int32_t toCol) override {
        // A range needs at least two columns; anything narrower or reversed is ignored.
        if (row < 0 || fromCol < 0 || toCol <= fromCol) return;
        Data().merges.push_back({row, fromCol, toCol, row});
    }
    void STDCALL AdjustColumn(int32_t col) override {
        if (col < 0) return;
        TExcelSheetData& data = Data();
        // Measures the texts present at this moment, so call it after the cells are filled. A
        // column without text gets width 2.
        double widest = 0;
        for (size_t r = 0; r < data.rows.size(); ++r)
            if (static_cast<size_t>(col) < data.rows[r].size())
                widest = std::max(widest, TextWidth(data.rows[r][col]));
        // Columns skipped over get 0, which WriteXlsx takes as no width set.
        if (data.widths.size() <= static_cast<size_t>(col)) data.widths.resize(col + 1, 0);
        data.widths[col] = std::min(kMaxWidth, widest + 2);
    }

private:
    // Looked up anew at each call because the sheets vector can change in between; at() raises
    // std::out_of_range when the index no longer exists.
    TExcelSheetData& Data() { return book_->sheets.at(sheet_); }
    std::shared_ptr<TExcelWorkbook> book_;
    size_t sheet_;
};

// A merged range that starts at or below this row (merges may lie below the last cell).
bool HasMergeFrom(const TExcelSheetData& data, size_t row) {
    return std::any_of(data.merges.begin(), data.merges.end(),
                       [&](const TExcelSheetData::Merge& m) { return static_cast<size_t>(m.row) >= row; });
}

std::shared_ptr<TExcelWorkbook> EmptyBook() {
    auto book = std::make_shared<TExcelWorkbook>();
    // A workbook starts with one sheet, and DeleteSheet refuses to remove the last one.
    book->sheets.push_back({"Sheet1", {}, {}, {}});
    return book;
}

} // namespace

// Grows the sheet as far as needed, so even a plain access can add empty rows and cells. Both
// indexes must be zero or more, and the reference holds only until the row or the sheet grows
// again.
std::string& TExcelSheetData::Cell(int32_t col, int32_t row) {
    if (rows.size() <= static_cast<size_t>(row)) rows.resize(row + 1);
    auto& cells = rows[row];
    if (cells.size() <= static_cast<size_t>(col)) cells.resize(col + 1);
    return cells[col];
}

std::string TExcelSheetData::Text(int32_t col, int32_t row) const {
    // The reading counterpart of Cell: a position outside the data gives an empty text and adds
    // nothing.
    if (row < 0 || col < 0 || rows.size() <= static_cast<size_t>(row)) return {};
    const auto& cells = rows[row];
    return cells.size() <= static_cast<size_t>(col) ? std::string() : cells[col];
}

THostExcelService::THostExcelService() : book_(EmptyBook()) {}

void THostExcelService::GetActiveSheet(IExcelSheet** sheet) {
    GetSheet(book_->active, sheet);
}

void THostExcelService::GetSheet(int32_t index, IExcelSheet** sheet) {
    if (index < 0 || static_cast<size_t>(index) >= book_->sheets.size()) {
        com::SetOut(sheet, static_cast<IExcelSheet*>(nullptr));
        return;
    }
    com::SetOut(sheet, com::ComPtr<IExcelSheet>(new TSheet(book_, static_cast<size_t>(index))));
}

void THostExcelService::NewWorkbook() {
    // Sheets and cells handed out before keep the old workbook alive and no longer write here.
    book_ = EmptyBook();
}

void THostExcelService::OpenWorkbook(const WideString& fileName) {
    const std::string name = rtl::U8(fileName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) throw rtl::Exception("表格模板不存在：" + name);
    auto sheets = ReadXlsx(name);
    // An unreadable template is not swapped for an empty workbook: the export would look right.
    if (!sheets || sheets->empty())
        throw rtl::Exception("表格模板无法读取（须为 .xlsx 格式的工作簿）：" + name);
    // Built aside and put into book_ only at the end, so an exception on the way leaves the
    // current workbook in place.
    auto book = std::make_shared<TExcelWorkbook>();
    for (auto& s : *sheets) {
        TExcelSheetData data;
        data.name = s.name;
        for (auto& [row, cells] : s.cells)
            for (auto& [col, text] : cells)
                data.Cell(col, row) = text;
        for (const TXlsxRange& m : s.merges)
            data.merges.push_back({m.firstRow, m.firstCol, m.lastCol, m.lastRow});
        for (const auto& [col, width] : s.widths) {
            if (data.widths.size() <= static_cast<size_t>(col)) data.widths.resize(col + 1, 0);
            data.widths[col] = width;
        }
        book->sheets.push_back(std::move(data));
    }
    book_ = book;
}

bool THostExcelService::SaveAs(const WideString& fileName) {
    // Set before the outcome is known, so it names the last file asked for, even when that save
    // fails.
    lastSaved_ = rtl::U8(fileName);
    // The flag works once: this save fails without touching the file, and the next one runs
    // normally.
    if (failNextSave_) {
        failNextSave_ = false;
        return false;
    }
    std::string error;
    if (!WriteXlsx(*book_, lastSaved_, error)) return false;
    // An export carries names and ID numbers: for this user alone.
    std::error_code ec;
    std::filesystem::permissions(
        lastSaved_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    return true;
}

void THostExcelService::DeleteSheet(int32_t index) {
    auto& sheets = book_->sheets;
    if (index < 0 || static_cast<size_t>(index) >= sheets.size() || sheets.size() == 1) return;
    sheets.erase(sheets.begin() + index);
    // With three sheets and the last one active (2), a deletion leaves two, so index 2 is out of
    // range and the first sheet becomes active.
    if (book_->active >= static_cast<int32_t>(sheets.size())) book_->active = 0;
}

bool WriteXlsx(const TExcelWorkbook& book, const std::string& fileName, std::string& error) {
    lxw_workbook_options options{};
    // Rows stream to a temporary file in order, so a large export stays small in memory.
    options.constant_memory = LXW_TRUE;
    // Kept in a named variable because options takes only a raw pointer to its characters, which
    // must still be valid when the workbook is created.
    std::string tmp = std::filesystem::temp_directory_path().string();
    options.tmpdir = tmp.data();
    lxw_workbook* workbook = workbook_new_opt(fileName.c_str(), &options);
    if (!workbook) {
        error = "cannot create " + fileName;
        return false;
    }
    for (size_t s = 0; s < book.sheets.size(); ++s) {
        const TExcelSheetData& data = book.sheets[s];
        std::string name = data.name.empty() ? "Sheet" + std::to_string(s + 1) : data.name;
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
        // libxlsxwriter refuses a name that is too long, repeated or has forbidden characters;
        // passing no name makes it choose one, so the sheet is still written.
        if (!sheet) sheet = workbook_add_worksheet(workbook, nullptr);
        // Neighbouring columns of one width go as one range (a template may set thousands).
        for (size_t c = 0; c < data.widths.size();) {
            // Widths 10, 10, 0, 12 give one range for columns 0 and 1, nothing for column 2, and a
            // range of its own for column 3.
            size_t last = c;
            while (last + 1 < data.widths.size() && data.widths[last + 1] == data.widths[c])
                ++last;
            if (data.widths[c] > 0)
                worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(last),
                                     data.widths[c], nullptr);
            c = last + 1;
        }
        // Rows must go out in ascending order, because constant-memory mode flushes a row once a
        // later one begins. With 3 rows of text and a merge at row 10, the loop runs on through
        // row 10 so that the merge is not lost.
        for (size_t r = 0; r < data.rows.size() || HasMergeFrom(data, r); ++r) {
            const std::vector<std::string> none;
            const auto& cells = r < data.rows.size() ? data.rows[r] : none;
            // Marks the cells lying in a merged range. They are not written one by one: only the
            // top left text survives, written by the merge itself, and a text elsewhere in the
            // range is left out.
            std::vector<bool> covered(cells.size(), false);
            for (const auto& m : data.merges) {
                const auto row = static_cast<size_t>(m.row), toRow = static_cast<size_t>(m.toRow);
                if (row > r || toRow < r) continue;
                for (int32_t c = m.fromCol; c <= m.toCol && static_cast<size_t>(c) < covered.size(); ++c)
                    covered[c] = true;
                // A range over several rows is written once, at its first row; on the rows below
                // it only marks its cells as covered.
                if (row != r) continue;
                const std::string first = data.Text(m.fromCol, m.row);
                worksheet_merge_range(sheet, static_cast<lxw_row_t>(m.row), static_cast<lxw_col_t>(m.fromCol),
                                      static_cast<lxw_row_t>(m.toRow), static_cast<lxw_col_t>(m.toCol),
                                      first.c_str(), nullptr);
            }
            for (size_t c = 0; c < cells.size(); ++c) {
                if (covered[c] || cells[c].empty()) continue;
                worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                       cells[c].c_str(), nullptr);
            }
        }
    }
    // Closing assembles the file and frees the workbook even when it fails, so neither workbook
    // nor its sheets may be used afterwards.
    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        error = lxw_strerror(result);
        return false;
    }
    return true;
}

} // namespace host
