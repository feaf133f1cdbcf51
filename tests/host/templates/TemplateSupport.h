// What the template tests share: the test's own folder, file bytes, and the width in
// character cells that a text needs (wide characters take two).
#pragma once

#include <filesystem>
#include <string>

#include "FileText.h"
#include "TestDir.h"
#include "XlsxProbe.h"

namespace templatetest {

// The test's own folder, with paths as text for the interfaces that take them so.
class TFreshFolder {
public:
    const std::filesystem::path& Path() const { return dir_.Path(); }
    std::string operator/(const std::string& name) const { return (dir_ / name).string(); }

private:
    testdir::TestDir dir_;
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
