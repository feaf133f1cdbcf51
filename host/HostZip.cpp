/*
 * Turns local files into a zip archive for sending and a received archive back into named byte
 * strings. Both directions report failure by False and leave the reason in error.
 */
#include "HostZip.h"

#include <fstream>
#include <sstream>

#include "rtl/WideString.h"
#include "zip/Archive.h"

namespace host {
namespace {

bool ReadLocalFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return !in.bad();
}

// Cuts at the last separator of either kind: "a/b\c.xml" gives "c.xml", and a path without one
// stays whole.
std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool PackFileItem(INetFileItem* item, bureau::TPackage& package, std::string& error) {
    WideString text;
    item->GetName(text);
    package.name = rtl::U8(text);
    std::vector<qorzip::TEntry> entries;
    for (int32_t k = 0; k < item->FileCount(); ++k) {
        item->GetFile(k, text);
        const std::string path = rtl::U8(text);
        qorzip::TEntry entry{FileNameOf(path), {}};
        // The first unreadable file ends the packing. The package then has its name already but no
        // new archive, so it must not be used.
        if (!ReadLocalFile(path, entry.bytes)) {
            error = "读取上传文件失败：" + path;
            return false;
        }
        entries.push_back(std::move(entry));
    }
    package.archive = qorzip::Pack(entries);
    return true;
}

bool UnpackAnswer(const std::string& archive, std::vector<bureau::TFile>& files, std::string& error) {
    std::vector<qorzip::TEntry> entries;
    if (!qorzip::Unpack(archive, entries, error)) return false;
    // The files are added behind those already in the list; a failed unpacking leaves the list as
    // it was.
    for (auto& entry : entries)
        files.push_back({std::move(entry.name), std::move(entry.bytes)});
    return true;
}

} // namespace host
