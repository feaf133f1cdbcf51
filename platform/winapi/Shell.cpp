#include "winapi/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>

#include "rtl/WideString.h"

extern char** environ;

namespace winapi {
namespace {

std::mutex g_lock;
ShellOpener g_opener;

// xdg-open is started directly with the address as its one argument. It may run for as long
// as the browser does, so the caller (the main thread) does not wait: a thread of its own
// reaps the child. A program that cannot be started is still told (posix_spawnp reports a
// failed exec).
bool DesktopOpen(const std::string& file) {
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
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
