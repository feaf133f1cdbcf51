// A reader of saved .xlsx files for these tests that shares no code with the host's writer
// or reader: libzip opens the archive, libxml2's XPath reads the parts, and cells, merged
// ranges and widths come back exactly as the file spells them ("B3", "A1:G1", 14.7109375).
#pragma once

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <zip.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace xlsxprobe {

// Turns a saved workbook into plain maps and sets that tests can compare directly. Read takes the
// sheet list from the workbook part, follows each relationship id to the sheet's own part and
// collects cells, merges and widths from there. Entry fetches the bytes of a part, and TPart
// parses them and answers the XPath queries, which share one context whose current node is set
// anew by each call. A broken file is recorded as a test failure and yields fewer sheets, so a
// caller checks the number before indexing.
struct TSheet {
    std::string name;
    std::map<std::string, std::string> cells; // by reference, e.g. "B3"
    std::set<std::string> merges;             // e.g. "A1:G1"
    std::map<int, double> widths;             // stored width by column number from 1
    // The text of a cell, "" when the sheet has none there.
    std::string At(const std::string& ref) const {
        // Uses find because operator[] would add an empty cell and cannot be called on a const
        // map.
        auto it = cells.find(ref);
        return it == cells.end() ? std::string() : it->second;
    }
};

namespace detail {

// Gives nullopt when the entry is absent, cannot be opened or is read short, which keeps a missing
// part apart from one that is present but empty.
inline std::optional<std::string> Entry(zip_t* archive, const std::string& name) {
    zip_stat_t st;
    if (zip_stat(archive, name.c_str(), 0, &st) != 0) return std::nullopt;
    zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
    if (!file) return std::nullopt;
    std::string bytes(st.size, '\0');
    const zip_int64_t read = zip_fread(file, bytes.data(), st.size);
    zip_fclose(file);
    if (read != static_cast<zip_int64_t>(st.size)) return std::nullopt;
    return bytes;
}

// One parsed part with the namespaces of the format bound to short prefixes.
class TPart {
public:
    // Bytes that are not XML leave both pointers null and Ok() false. XML_PARSE_NONET keeps the
    // parser from fetching anything over the network.
    explicit TPart(const std::string& bytes)
        : doc_(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET),
               xmlFreeDoc),
          ctx_(doc_ ? xmlXPathNewContext(doc_.get()) : nullptr, xmlXPathFreeContext) {
        if (!ctx_) return;
        // In XPath 1.0 a name without a prefix matches only elements in no namespace, so even the
        // default namespace of a part needs a prefix here.
        Bind("m", "http://schemas.openxmlformats.org/spreadsheetml/2006/main");
        Bind("r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
        Bind("p", "http://schemas.openxmlformats.org/package/2006/relationships");
    }
    bool Ok() const { return ctx_ != nullptr; }
    // Call it only when Ok() holds, as the context is used unchecked. The nodes belong to the
    // document and are valid only as long as this TPart.
    std::vector<xmlNodePtr> Nodes(const char* path, xmlNodePtr at = nullptr) {
        std::vector<xmlNodePtr> nodes;
        ctx_->node = at ? at : xmlDocGetRootElement(doc_.get());
        xmlXPathObjectPtr found = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), ctx_.get());
        // The node set can be null when nothing matches, which gives an empty list.
        if (found && found->nodesetval)
            for (int i = 0; i < found->nodesetval->nodeNr; ++i)
                nodes.push_back(found->nodesetval->nodeTab[i]);
        xmlXPathFreeObject(found);
        return nodes;
    }
    // Gives the string value of the expression, so an attribute or element that is absent becomes
    // "" and not an error.
    std::string Text(const char* path, xmlNodePtr at) {
        ctx_->node = at;
        xmlXPathObjectPtr found = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), ctx_.get());
        xmlChar* text = found ? xmlXPathCastToString(found) : nullptr;
        std::string out = text ? reinterpret_cast<const char*>(text) : "";
        xmlFree(text);
        xmlXPathFreeObject(found);
        return out;
    }

private:
    void Bind(const char* prefix, const char* uri) {
        xmlXPathRegisterNs(ctx_.get(), reinterpret_cast<const xmlChar*>(prefix),
                           reinterpret_cast<const xmlChar*>(uri));
    }
    // Declared before the context, so it is built first and destroyed last; the context points
    // into the document.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc_;
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> ctx_;
};

} // namespace detail

// The sheets of the file in workbook order; a file that is no workbook fails the test.
inline std::vector<TSheet> Read(const std::string& fileName) {
    std::vector<TSheet> sheets;
    int error = 0;
    zip_t* archive = zip_open(fileName.c_str(), ZIP_RDONLY, &error);
    if (!archive) {
        ADD_FAILURE() << "no zip archive: " << fileName;
        return sheets;
    }
    // A missing part becomes empty text, which does not parse, so the caller sees it through Ok().
    auto entry = [&](const std::string& name) { return detail::Entry(archive, name).value_or(""); };
    detail::TPart book(entry("xl/workbook.xml")), rels(entry("xl/_rels/workbook.xml.rels"));
    std::vector<std::string> shared;
    // This part is optional: a workbook with only numbers or inline strings has none.
    if (auto strings = detail::Entry(archive, "xl/sharedStrings.xml")) {
        detail::TPart part(*strings);
        // string(.) joins all text below the item, so the runs "分" and "段" come out as "分段".
        for (xmlNodePtr si : part.Nodes("/m:sst/m:si"))
            shared.push_back(part.Text("string(.)", si));
    }
    if (!book.Ok() || !rels.Ok()) ADD_FAILURE() << "no workbook part in " << fileName;
    for (xmlNodePtr s :
         book.Ok() && rels.Ok() ? book.Nodes("/m:workbook/m:sheets/m:sheet") : std::vector<xmlNodePtr>{}) {
        TSheet sheet;
        sheet.name = book.Text("string(@name)", s);
        const std::string id = book.Text("string(@r:id)", s);
        std::string target;
        for (xmlNodePtr r : rels.Nodes("/p:Relationships/p:Relationship"))
            if (rels.Text("string(@Id)", r) == id) target = rels.Text("string(@Target)", r);
        // A target with a leading slash counts from the root of the archive, whose entry names
        // have no such slash; others are relative to xl/. So "/xl/worksheets/sheet2.xml" and
        // "worksheets/sheet2.xml" both give "xl/worksheets/sheet2.xml".
        target = !target.empty() && target[0] == '/' ? target.substr(1) : "xl/" + target;
        detail::TPart part(entry(target));
        if (!part.Ok()) {
            ADD_FAILURE() << "no part " << target << " for sheet " << sheet.name;
            continue;
        }
        for (xmlNodePtr c : part.Nodes("/m:worksheet/m:sheetData/m:row/m:c")) {
            const std::string type = part.Text("string(@t)", c);
            // Inline text lies under the is element, while every other type keeps its value in v.
            std::string text =
                type == "inlineStr" ? part.Text("string(m:is)", c) : part.Text("string(m:v)", c);
            // The value of a shared cell is an index from 0 into the table: 1 stands for the
            // second item. An index beyond the table throws.
            if (type == "s") text = shared.at(std::stoul(text));
            sheet.cells[part.Text("string(@r)", c)] = text;
        }
        for (xmlNodePtr m : part.Nodes("/m:worksheet/m:mergeCells/m:mergeCell"))
            sheet.merges.insert(part.Text("string(@ref)", m));
        for (xmlNodePtr col : part.Nodes("/m:worksheet/m:cols/m:col")) {
            const int min = std::stoi(part.Text("string(@min)", col)),
                      max = std::stoi(part.Text("string(@max)", col));
            // One col element covers a range: min 2 and max 3 store the width under 2 and 3. The
            // bound of 64 keeps a range that runs to the sheet's last column from filling the map.
            for (int k = min; k <= max && k <= 64; ++k)
                sheet.widths[k] = std::stod(part.Text("string(@width)", col));
        }
        sheets.push_back(std::move(sheet));
    }
    zip_close(archive);
    return sheets;
}

} // namespace xlsxprobe
