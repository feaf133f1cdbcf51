#include "HostXlsx.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "xml/Document.h"

namespace host {
namespace {

// Reads two bytes, low byte first: 0x50 0x4B gives 0x4B50. The casts to uint8_t keep bytes from
// 0x80 up from being sign-extended. There is no range check, so the caller must know that at + 1
// lies inside b.
uint32_t U16(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}
uint32_t U32(const std::string& b, size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

// Unpacks in one call into a buffer of the size the directory states, so that size must be exact.
bool Inflate(const std::string& in, size_t size, std::string& out) {
    out.assign(size, '\0');
    z_stream z{};
    // Negative window bits select raw deflate data, which zip entries hold without a zlib header
    // or checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    // A stream that needs more room than size, or ends short of it, counts as a failure.
    return r == Z_STREAM_END && z.total_out == size;
}

// The text of an <si> or <is>: its <t> children, rich runs included.
std::string StringItem(const xml::Node& item) {
    std::string text;
    for (const xml::Node& child : item.Children()) {
        // Children with other names, such as phonetic runs, add nothing to the text.
        if (child.Name() == "t") text += child.Text();
        if (child.Name() == "r") text += child.Child("t").Text();
    }
    return text;
}

constexpr int kMaxColumns = 16384, kMaxRows = 1048576; // the format's own bounds

// "B12" to (row 11, column 1); "$B$12" reads the same.
bool CellRef(const std::string& ref, int& row, int& col) {
    size_t i = 0;
    col = 0;
    if (i < ref.size() && ref[i] == '$') ++i;
    const size_t first = i;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && col <= kMaxColumns)
        col = col * 26 + (ref[i++] - 'A' + 1);
    if (i < ref.size() && ref[i] == '$') ++i;
    if (i == first || i == ref.size() || col > kMaxColumns) return false;
    const long number = std::strtol(ref.c_str() + i, nullptr, 10);
    if (number < 1 || number > kMaxRows) return false;
    row = static_cast<int>(number) - 1;
    --col;
    return true;
}

// "A1:C2"; a single cell is no merged range.
bool RangeRef(const std::string& ref, TXlsxRange& range) {
    const size_t colon = ref.find(':');
    if (colon == std::string::npos) return false;
    if (!CellRef(ref.substr(0, colon), range.firstRow, range.firstCol) ||
        !CellRef(ref.substr(colon + 1), range.lastRow, range.lastCol))
        return false;
    if (range.lastRow < range.firstRow || range.lastCol < range.firstCol) return false;
    return range.lastRow > range.firstRow || range.lastCol > range.firstCol;
}

// A stored column width back in characters: the file holds the text width plus the cell's
// padding, in whole pixels of a 7-pixel digit (5 pixels of padding; less under one character).
double CharacterWidth(double stored) {
    const double pixels = std::round(stored * 7);
    return pixels >= 12 ? (pixels - 5) / 7 : pixels / 12;
}

// The part names of the workbook's sheets by relationship id ("rId1" -> "xl/worksheets/...").
std::map<std::string, std::string> SheetParts(const std::map<std::string, std::string>& entries) {
    std::map<std::string, std::string> parts;
    auto it = entries.find("xl/_rels/workbook.xml.rels");
    if (it == entries.end()) return parts;
    xml::Document rels = xml::Document::Parse(it->second);
    if (!rels.HasRoot()) return parts;
    for (const xml::Node& r : rels.Root().Children()) {
        std::string target = r.Attribute("Target");
        if (target.empty()) continue;
        target = target.front() == '/' ? target.substr(1) : "xl/" + target;
        parts[r.Attribute("Id")] = target;
    }
    return parts;
}

void ReadSheetPart(const xml::Node& root, const std::vector<std::string>& shared, TXlsxSheet& sheet) {
    for (const xml::Node& row : root.Child("sheetData").Children()) {
        for (const xml::Node& c : row.Children()) {
            if (c.Name() != "c") continue;
            int r = 0, col = 0;
            if (!CellRef(c.Attribute("r"), r, col)) continue;
            const std::string type = c.Attribute("t");
            std::string text;
            if (type == "inlineStr") {
                text = StringItem(c.Child("is"));
            } else if (type == "s") {
                const size_t k = static_cast<size_t>(std::atoi(c.Child("v").Text().c_str()));
                text = k < shared.size() ? shared[k] : "";
            } else {
                text = c.Child("v").Text();
            }
            sheet.cells[r][col] = text;
        }
    }
    for (const xml::Node& m : root.Child("mergeCells").Children()) {
        TXlsxRange range{};
        if (m.Name() == "mergeCell" && RangeRef(m.Attribute("ref"), range)) sheet.merges.push_back(range);
    }
    for (const xml::Node& col : root.Child("cols").Children()) {
        if (col.Name() != "col" || col.Attribute("hidden") == "1" || !col.HasAttribute("width")) continue;
        const int min = std::atoi(col.Attribute("min").c_str()),
                  max = std::atoi(col.Attribute("max").c_str());
        const double width = CharacterWidth(std::atof(col.Attribute("width").c_str()));
        if (min < 1 || max < min || width <= 0) continue;
        for (int c = min; c <= std::min(max, kMaxColumns); ++c)
            sheet.widths[c - 1] = width;
    }
}

} // namespace

std::optional<std::map<std::string, std::string>> ReadZipEntries(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    const std::string b = all.str();
    if (b.size() < 22) return std::nullopt;
    // The end record is 22 bytes long without its comment. A comment may follow it, so the search
    // starts at the last possible place and goes backwards until the signature matches.
    size_t end = b.size() - 22;
    while (end > 0 && U32(b, end) != 0x06054b50)
        --end;
    if (U32(b, end) != 0x06054b50) return std::nullopt;
    const uint32_t count = U16(b, end + 10);
    // The end record gives the number of entries at offset 10 and the start of the central
    // directory at offset 16.
    size_t at = U32(b, end + 16);
    std::map<std::string, std::string> entries;
    for (uint32_t i = 0; i < count; ++i) {
        // 46 is the fixed part of a directory header; the name, extra field and comment follow it,
        // and their lengths lead to the next header.
        if (at + 46 > b.size() || U32(b, at) != 0x02014b50) return std::nullopt;
        const uint32_t method = U16(b, at + 10), packed = U32(b, at + 20), size = U32(b, at + 24);
        const uint32_t nameLen = U16(b, at + 28), extraLen = U16(b, at + 30), commentLen = U16(b, at + 32);
        const uint32_t local = U32(b, at + 42);
        const std::string name = b.substr(at + 46, nameLen);
        if (local + 30 > b.size()) return std::nullopt;
        // The name and extra lengths are read again from the local header, because its extra field
        // may differ in length from the directory's.
        const size_t data = local + 30 + U16(b, local + 26) + U16(b, local + 28);
        if (data + packed > b.size()) return std::nullopt;
        const std::string raw = b.substr(data, packed);
        std::string content;
        if (method == 0) {
            content = raw;
        } else if (method != 8 || !Inflate(raw, size, content)) {
            // One entry that is neither stored nor deflated, or does not unpack, fails the whole
            // file.
            return std::nullopt;
        }
        // Of two entries with the same name the later one stays.
        entries[name] = std::move(content);
        at += 46 + nameLen + extraLen + commentLen;
    }
    return entries;
}

std::optional<std::vector<TXlsxSheet>> ReadXlsx(const std::string& fileName) {
    auto entries = ReadZipEntries(fileName);
    if (!entries || !entries->count("xl/workbook.xml")) return std::nullopt;
    std::vector<std::string> shared;
    if (auto it = entries->find("xl/sharedStrings.xml"); it != entries->end()) {
        xml::Document doc = xml::Document::Parse(it->second);
        if (doc.HasRoot())
            for (const xml::Node& si : doc.Root().Children())
                if (si.Name() == "si") shared.push_back(StringItem(si));
    }
    xml::Document book = xml::Document::Parse(entries->at("xl/workbook.xml"));
    if (!book.HasRoot()) return std::nullopt;
    const std::map<std::string, std::string> parts = SheetParts(*entries);
    std::vector<TXlsxSheet> sheets;
    size_t index = 0;
    for (const xml::Node& node : book.Root().Child("sheets").Children()) {
        if (node.Name() != "sheet") continue;
        TXlsxSheet sheet;
        sheet.name = node.Attribute("name");
        ++index;
        // The relationship names the part; without one, the usual numbering in workbook order.
        auto named = parts.find(node.Attribute("r:id"));
        auto part = entries->find(
            named != parts.end() ? named->second : "xl/worksheets/sheet" + std::to_string(index) + ".xml");
        if (part != entries->end()) {
            xml::Document doc = xml::Document::Parse(part->second);
            if (!doc.HasRoot()) return std::nullopt;
            ReadSheetPart(doc.Root(), shared, sheet);
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

} // namespace host
