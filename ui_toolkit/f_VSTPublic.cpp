#include "f_VSTPublic.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "f_GlobalAccessIntf.h"
#include "f_SysConfigIntf.h"
#include "f_UIIntf.h"
#include "rtl/WideString.h"

namespace {

// The result file is deleted after it was shown, but only a file in the host's temporary
// folder: the message comes from the error information, which any caller can fill.
bool InHostTempFolder(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    com::ComPtr<ISysConfig> config;
    GetSysConfig(config);
    std::string folder = rtl::WideToUtf8(config->GetTempDir());
    if (folder.empty()) return false;
    std::error_code ec;
    fs::path base = fs::weakly_canonical(fs::path(folder), ec);
    if (ec) return false;
    // The folder is given with its closing separator, which would count as one more part.
    if (base.filename().empty()) base = base.parent_path();
    fs::path target = fs::weakly_canonical(file, ec);
    if (ec) return false;
    auto [b, t] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return b == base.end() && t != target.end();
}

} // namespace

void ShowOperationResult(const WideString& Caption, IErrorInfo* AResult, const WideString& CloseCaption) {
    WideString message;
    AResult->GetMessage(message);
    com::ComPtr<IUIService> ui;
    if (AResult->GetCode() != 2) {
        if (message.empty()) return;
        GetUIService(ui);
        ui->ShowMessage(message, 0);
        return;
    }
    if (message.empty()) return;
    GetUIService(ui);
    com::ComPtr<IFileViewer> viewer;
    ui->GetFileViewer(viewer.ClearAndGetAddressOf());
    viewer->ShowFile(message, CloseCaption, Caption);
    std::filesystem::path file(rtl::WideToUtf8(message));
    if (!InHostTempFolder(file)) return;
    std::error_code ec;
    std::filesystem::remove(file, ec); // a file that cannot go is left
}
