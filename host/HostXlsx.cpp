/*
 * Reads a zip file into memory, unpacks its entries through the central directory, and turns the
 * workbook's XML parts into cell texts per sheet. ReadXlsx builds on ReadZipEntries and first
 * collects the shared strings, because cells of type "s" hold only an index into them. Both give
 * nullopt on a structural failure, while a cell with an unusable reference is just skipped.
 */
#include "HostXlsx.h"

#include <zlib.h>

#include <cstdint>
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

// "B12" to (row 11, column 1).
bool CellRef(const std::string& ref, int& row, int& col) {
    size_t i = 0;
    col = 0;
    // Letters are digits of base 26 running from 1 to 26: "AB7" gives 1, then 1 * 26 + 2 = 28, and
    // the decrement below makes it column 27.
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z')
        col = col * 26 + (ref[i++] - 'A' + 1);
    // Both parts are needed: "12" has no letters and "AB" has no row.
    if (i == 0 || i == ref.size()) return false;
    row = std::atoi(ref.c_str() + i) - 1;
    --col;
    return row >= 0;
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
    std::vector<TXlsxSheet> sheets;
    size_t index = 0;
    for (const xml::Node& node : book.Root().Child("sheets").Children()) {
        if (node.Name() != "sheet") continue;
        TXlsxSheet sheet;
        sheet.name = node.Attribute("name");
        // Our writer and the usual ones number the sheet parts in workbook order.
        auto part = entries->find("xl/worksheets/sheet" + std::to_string(++index) + ".xml");
        // A sheet without its part is still added, with no cells, so the sheet order is kept.
        if (part != entries->end()) {
            xml::Document doc = xml::Document::Parse(part->second);
            if (!doc.HasRoot()) return std::nullopt;
            for (const xml::Node& row : doc.Root().Child("sheetData").Children()) {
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
                        // An index past the end of the shared strings gives an empty text.
                        text = k < shared.size() ? shared[k] : "";
                    } else {
                        text = c.Child("v").Text();
                    }
                    sheet.cells[r][col] = text;
                }
            }
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

} // namespace host
