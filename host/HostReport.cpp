// Report printing of the host: everything a print was given (template names, parameters in
// order, data-set fields and rows, picture files) kept as a JSON record, beside a PDF of the
// report drawn from it. Template files are not read: the PDF lays out the parameters and the
// data set in a fixed form, with the picture files at the top right.
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "HostGlobalAccess.h"
#include "HostLists.h"
#include "HostTempFolder.h"
#include "HostUserOnlyFiles.h"
#include "f_MemDataSetIntf.h"
#include "paint/Paint.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"

namespace host {
namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::string>& Labels() {
    static const std::map<std::string, std::string> labels = {
        {"DZSPHM", "电子税票号码"}, {"DQRQ", "打印日期"},           {"NSRSBH", "纳税人识别号"},
        {"NSRMC", "纳税人名称"},    {"SKSSSWJGDM", "税务机关代码"}, {"SKSSSWJGMC", "税务机关名称"},
        {"SKXJRQ", "限缴日期"},     {"JEHJXX", "金额合计（小写）"}, {"JEHJDX", "金额合计（大写）"},
        {"ZSXMMC", "征收项目"},     {"ZSPMMC", "征收品目"},         {"YJSE", "金额"},
        {"DYCS", "打印次数"}};
    return labels;
}

// Used for parameters and data-set columns alike; a name without a label stands for itself. The
// JSON record keeps the raw names.
std::string LabelOf(const std::string& name) {
    auto it = Labels().find(name);
    return it == Labels().end() ? name : it->second;
}

std::string TitleOf(const std::string& base) {
    // Matches anywhere in the name and respects case, so a template called YHJKPZ_2 also gets the
    // voucher title. Other templates are titled by their file name.
    if (base.find("YHJKPZ") != std::string::npos || base.find("YHDJKPZ") != std::string::npos)
        return "银行端缴税凭证";
    return base;
}

// Name and value pairs of a parameter list of ours, in UTF-8.
std::vector<std::pair<std::string, std::string>> Pairs(IStringList* list) {
    std::vector<std::pair<std::string, std::string>> pairs;
    auto* own = dynamic_cast<TStringList*>(list);
    // The cast gives null for a null list and for a list of another class, so both count as having
    // no pairs.
    if (!own) return pairs;
    for (const auto& [name, value] : own->Items())
        pairs.emplace_back(rtl::Cp936ToUtf8(name), rtl::Cp936ToUtf8(value));
    return pairs;
}

nlohmann::json PairsJson(const std::vector<std::pair<std::string, std::string>>& pairs) {
    // An array of objects, unlike one object keyed by name, keeps the order and any repeated
    // names. Starting from array() makes an empty list [] and not null.
    nlohmann::json out = nlohmann::json::array();
    for (const auto& [name, value] : pairs)
        out.push_back({{"name", name}, {"value", value}});
    return out;
}

} // namespace

THostPortalPlatform::~THostPortalPlatform() {
    // OutputFolder sets ownFolder_ only when it makes the folder itself, so an output folder that
    // was already set is not removed through it.
    RemoveFolder(ownFolder_);
}

const std::string& THostPortalPlatform::OutputFolder() const {
    // Made on first use and remembered, so later prints land in the same folder.
    if (outputFolder_.empty()) outputFolder_ = ownFolder_ = MakePrivateFolder({}, "qorreports");
    return outputFolder_;
}

bool THostPortalPlatform::PrintReport(const WideString& reportFile, const WideString& dataFile,
                                      const WideString& printerSettings, int32_t option1, int32_t option2,
                                      intptr_t appHandle, IMemDataSet* dataSet, IStringList* params,
                                      WideString& errorText, IStringList* pictureParams) {
    errorText.clear();
    try {
        // A refusal is used up by one call: this print fails with its text and the next one goes
        // ahead.
        if (!refusal_.empty()) {
            errorText = rtl::W(refusal_);
            refusal_.clear();
            return false;
        }
        const std::string report = rtl::U8(reportFile);
        // The bare template name, without folder and extension, serves for both the title and the
        // output file names.
        const std::string base = fs::path(report).stem().string();
        const auto parameters = Pairs(params);
        const auto pictures = Pairs(pictureParams);

        // The two options become an array, because nlohmann/json builds an object only from pairs
        // that start with a string.
        nlohmann::json record = {{"reportFile", report},
                                 {"dataFile", rtl::U8(dataFile)},
                                 {"printerSettings", rtl::U8(printerSettings)},
                                 {"options", {option1, option2}},
                                 {"appHandle", static_cast<int64_t>(appHandle)},
                                 {"params", PairsJson(parameters)},
                                 {"pictureParams", PairsJson(pictures)}};
        paint::TSheet sheet;
        sheet.title = TitleOf(base);
        for (const auto& [name, value] : parameters)
            sheet.rows.emplace_back(LabelOf(name), value);
        TPrintRecord printed;
        // Copied here, so the print record holds the labelled parameters but not the data set.
        printed.rows = sheet.rows;
        nlohmann::json fields = nlohmann::json::array(), rows = nlohmann::json::array();
        // Without a data set the record still gets empty fields and rows arrays, so its shape
        // stays the same.
        if (dataSet) {
            for (int32_t f = 0; f < dataSet->FieldCount(); ++f) {
                WideString name;
                dataSet->GetFieldName(f, name);
                fields.push_back(rtl::U8(name));
                sheet.tableHeader.push_back(LabelOf(rtl::U8(name)));
            }
            for (int32_t r = 0; r < dataSet->RecordCount(); ++r) {
                nlohmann::json row = nlohmann::json::array();
                std::vector<std::string> cells;
                // Cells follow the field order of the header loop above, which keeps values under
                // their columns.
                for (int32_t f = 0; f < dataSet->FieldCount(); ++f) {
                    WideString value;
                    dataSet->GetValue(r, f, value);
                    row.push_back(rtl::U8(value));
                    cells.push_back(rtl::U8(value));
                }
                rows.push_back(std::move(row));
                sheet.tableRows.push_back(std::move(cells));
            }
        }
        record["dataSet"] = {{"fields", fields}, {"rows", rows}};

        MakeUserOnlyFolder(OutputFolder());
        // Tells apart prints of one template within the same second, which would otherwise share a
        // file name. It is atomic and shared by the whole process, so two threads cannot draw the
        // same number.
        static std::atomic<int> counter{0};
        const std::string stem =
            base + "-" + rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()) + "-" + std::to_string(++counter);
        const fs::path folder(OutputFolder());
        printed.pdfPath = (folder / (stem + ".pdf")).string();
        printed.jsonPath = (folder / (stem + ".json")).string();
        record["pdf"] = printed.pdfPath;
        // Pictures are copied beside the record, so it stays readable after the files go.
        nlohmann::json copied = nlohmann::json::array();
        for (const auto& [name, value] : pictures) {
            std::error_code ec;
            // A folder (the picture parameter of a voucher without a QR code) names no picture.
            if (!fs::is_regular_file(value, ec)) continue;
            // The PDF uses the original picture, so a failed copy costs the record an entry but
            // does not stop the print.
            sheet.pictures.push_back(value);
            const fs::path target = folder / (stem + "-" + fs::path(value).filename().string());
            MakeUserOnlyFile(target.string());
            fs::copy_file(value, target, fs::copy_options::overwrite_existing, ec);
            // The copy takes the mode of its source.
            if (!ec) fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, ec);
            // Lists only copies whose permissions were set as well; `ec` holds the outcome of the
            // last step that ran.
            if (!ec) copied.push_back(target.string());
        }
        record["pictureFiles"] = copied;
        MakeUserOnlyFile(printed.pdfPath);
        MakeUserOnlyFile(printed.jsonPath);
        // The PDF comes before the record, so when it fails no JSON text is written and the print
        // is not added to prints_.
        if (!paint::SheetPdf(sheet, printed.pdfPath)) {
            errorText = rtl::W("报表文件无法写入：" + printed.pdfPath);
            return false;
        }
        // Invalid UTF-8 is written as replacement characters; the default handler would throw and
        // fail the print. Passing false keeps Chinese text readable instead of escaped.
        printed.json = record.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        std::ofstream out(printed.jsonPath, std::ios::binary);
        out << printed.json;
        if (!out) {
            errorText = rtl::W("报表记录无法写入：" + printed.jsonPath);
            return false;
        }
        out.close();
        prints_.push_back(std::move(printed));
        // Passes the stored record, since `printed` has been moved from. An exception from the
        // callback is caught below and reported as a failed print, though the record stays in
        // prints_.
        if (OnPrinted) OnPrinted(prints_.back());
        return true;
    } catch (const std::exception& e) {
        errorText = rtl::W(std::string("打印报表失败：") + e.what());
        return false;
    }
}

} // namespace host
