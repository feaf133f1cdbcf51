#include "HostTempFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "rtl/SysUtils.h"

namespace host {

std::string MakePrivateFolder(const std::string& base, const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path parent = base.empty() ? fs::temp_directory_path(ec) : fs::path(base);
    if (ec) parent = "/tmp";
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw rtl::Exception("无法创建临时文件目录：" + parent.string());
    return pattern;
}

void RemoveFolder(const std::string& folder) noexcept {
    if (folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace host
