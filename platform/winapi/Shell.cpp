#include "winapi/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <string>

#include "rtl/WideString.h"

extern char** environ;

namespace winapi {
namespace {

std::mutex g_lock;
ShellOpener g_opener;

// xdg-open is started directly with the address as its one argument. The child is waited
// for: xdg-open hands the address to the browser and returns at once.
bool DesktopOpen(const std::string& file) {
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

intptr_t ShellExecuteW(HWND, const char16_t*, const char16_t* file, const char16_t*, const char16_t*,
                       int32_t) {
    constexpr intptr_t kFileNotFound = 2;
    constexpr intptr_t kOpened = 42;
    if (!file || !*file) return kFileNotFound;
    ShellOpener opener;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        opener = g_opener;
    }
    try {
        std::string target = rtl::U8(file);
        bool opened = opener ? opener(target) : DesktopOpen(target);
        return opened ? kOpened : kFileNotFound;
    } catch (...) {
        return kFileNotFound;
    }
}

ShellOpener SetShellOpener(ShellOpener opener) {
    std::lock_guard<std::mutex> guard(g_lock);
    ShellOpener former = std::move(g_opener);
    g_opener = std::move(opener);
    return former;
}

} // namespace winapi
