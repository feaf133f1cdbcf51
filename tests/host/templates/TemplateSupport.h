// What the template tests share: a fresh folder of their own, file bytes, and the width in
// character cells that a text needs (wide characters take two).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "FileText.h"
#include "XlsxProbe.h"

namespace templatetest {

class TFreshFolder {
public:
    TFreshFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qor-templates-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TFreshFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TFreshFolder(const TFreshFolder&) = delete;
    TFreshFolder& operator=(const TFreshFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline double DisplayWidth(const std::string& utf8) {
    double width = 0;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        width += length >= 3 ? 2 : 1; // every three-byte character from U+0800 on is wide here
        i += length;
    }
    return width;
}

// The column letters of a reference: "AB12" -> column number 28.
inline int ColumnOf(const std::string& ref) {
    int col = 0;
    for (char c : ref) {
        if (c < 'A' || c > 'Z') break;
        col = col * 26 + (c - 'A' + 1);
    }
    return col;
}

// Fails for every cell outside a merged range whose column is narrower than its text.
inline void ExpectWidthsShowTheTexts(const xlsxprobe::TSheet& sheet) {
    for (const auto& [ref, text] : sheet.cells) {
        bool merged = false;
        for (const std::string& range : sheet.merges)
            merged = merged || range.substr(0, range.find(':')) == ref;
        if (merged || text.empty()) continue;
        auto width = sheet.widths.find(ColumnOf(ref));
        const double stored = width == sheet.widths.end() ? 8.43 : width->second;
        EXPECT_GE(stored, DisplayWidth(text)) << sheet.name << " " << ref << " " << text;
    }
}

} // namespace templatetest
