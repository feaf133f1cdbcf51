#include "HostExcelTemplates.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

namespace host {
namespace {

namespace fs = std::filesystem;

struct TSheetBuilder {
    TExcelSheetData data;

    TSheetBuilder(std::string name, std::vector<double> widths) {
        data.name = std::move(name);
        data.widths = std::move(widths);
    }
    TSheetBuilder& Put(int32_t col, int32_t row, const std::string& text) {
        data.Cell(col, row) = text;
        return *this;
    }
    TSheetBuilder& Merge(int32_t row, int32_t fromCol, int32_t toCol) {
        data.merges.push_back({row, fromCol, toCol, row});
        return *this;
    }
    TSheetBuilder& Row(int32_t row, const std::vector<std::string>& texts) {
        for (size_t c = 0; c < texts.size(); ++c)
            Put(static_cast<int32_t>(c), row, texts[c]);
        return *this;
    }
};

TExcelWorkbook Book(TSheetBuilder sheet) {
    TExcelWorkbook book;
    book.sheets.push_back(std::move(sheet.data));
    return book;
}

// "JKMX": a title, the head (agent and month range) in row 1, headings in row 2, and from row
// 3 each batch followed by its levy items.
TExcelWorkbook PaymentDetailPrint() {
    TSheetBuilder s("缴款明细", {6, 12, 30, 24, 10, 14, 14, 14, 14});
    s.Put(0, 0, "缴款明细").Merge(0, 0, 8);
    s.Put(0, 1, "扣缴义务人").Merge(1, 0, 1).Put(5, 1, "所属月份").Put(7, 1, "至");
    s.Row(2, {"序号", "所属月份", "申报表", "征收品目", "税率", "税款所属期起", "税款所属期止", "应缴税额",
              "缴款期限"});
    return Book(std::move(s));
}

// "LSCX_PC": one batch per row from row 1, so only the headings fit above.
TExcelWorkbook BatchQuery() {
    TSheetBuilder s("缴款批次查询", {6, 12, 30, 14, 14, 12, 12});
    s.Row(0, {"序号", "所属月份", "申报表", "应缴税额", "实缴税额", "缴款日期", "缴款状态"});
    return Book(std::move(s));
}

// "LSCX_MX": one levy item per row from row 1.
TExcelWorkbook DetailQuery() {
    TSheetBuilder s("缴款明细查询", {24, 10, 14, 14, 14, 14, 12});
    s.Row(0, {"征收品目", "税率", "税款所属期起", "税款所属期止", "应缴税额", "实缴税额", "缴款期限"});
    return Book(std::move(s));
}

// The bank-side voucher: one sheet per voucher row. The export fills the values beside these
// labels, overwrites the two totals in rows 8 and 9 whole, and inserts the levy lines at row 7
// under the headings of row 6 (the levy columns merged 0-2 and 3-5 as the export merges them).
TExcelWorkbook BankVoucher() {
    TExcelWorkbook book;
    for (int k = 1; k <= 10; ++k) {
        TSheetBuilder s("凭证" + std::to_string(k), {14, 22, 24, 8, 10, 14, 32});
        s.Put(0, 0, "银行端缴税凭证").Merge(0, 0, 6);
        s.Put(0, 1, "电子税票号码").Merge(1, 0, 1).Put(4, 1, "填发日期");
        s.Put(0, 2, "纳税人识别号").Put(5, 2, "税务机关代码");
        s.Put(0, 3, "纳税人名称").Put(5, 3, "税务机关");
        s.Put(0, 4, "付款人名称").Put(5, 4, "开户银行");
        s.Put(0, 5, "付款人账号").Put(5, 5, "限缴日期");
        s.Put(0, 6, "征收项目").Merge(6, 0, 2).Put(3, 6, "征收品目").Merge(6, 3, 5).Put(6, 6, "金额");
        s.Put(0, 8, "金额合计（小写）：").Merge(8, 0, 6);
        s.Put(0, 9, "金额合计（大写）：").Merge(9, 0, 6);
        s.Put(0, 12, "纳税人（签章）").Put(5, 12, "银行（盖章）");
        book.sheets.push_back(std::move(s.data));
    }
    return book;
}

const std::map<std::string, std::function<TExcelWorkbook()>>& Makers() {
    static const std::map<std::string, std::function<TExcelWorkbook()>> makers{
        {"缴款明细打印.xls", PaymentDetailPrint},
        {"缴款批次查询.xls", BatchQuery},
        {"缴款明细查询.xls", DetailQuery},
        {"银行端查询缴税凭证.xls", BankVoucher},
    };
    return makers;
}

// Written under a private name first and then linked to its own, which fails when the name
// is taken: a template that another host or a person put there meanwhile stays.
std::string WriteNew(const TExcelWorkbook& book, const fs::path& target) {
    std::string temp = (target.parent_path() / ".template-XXXXXX").string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) return std::strerror(errno);
    close(fd);
    std::string error;
    if (!WriteXlsx(book, temp, error)) {
        unlink(temp.c_str());
        return error;
    }
    const int linked = link(temp.c_str(), target.c_str());
    const int linkError = errno;
    unlink(temp.c_str());
    return linked == 0 || linkError == EEXIST ? std::string() : std::strerror(linkError);
}

} // namespace

const std::vector<std::string>& ExcelTemplateNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& [name, make] : Makers())
            all.push_back(name);
        return all;
    }();
    return names;
}

std::optional<TExcelWorkbook> ExcelTemplate(const std::string& name) {
    auto it = Makers().find(name);
    if (it == Makers().end()) return std::nullopt;
    return it->second();
}

std::vector<std::string> EnsureExcelTemplates(const std::string& folder) {
    std::vector<std::string> problems;
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const auto& [name, make] : Makers()) {
        const fs::path target = fs::path(folder) / name;
        // symlink_status: a dangling link is a person's choice too, not a gap to fill.
        const fs::file_type type = fs::symlink_status(target, ec).type();
        if (type != fs::file_type::not_found && type != fs::file_type::none) continue;
        if (std::string error = WriteNew(make(), target); !error.empty())
            problems.push_back("无法写入表格模板 " + target.string() + "：" + error);
    }
    return problems;
}

} // namespace host
