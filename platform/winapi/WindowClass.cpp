/*
 * Keeps window class records in one mutex-guarded list. Registration appends a copy under a new
 * atom; lookup and removal scan from the oldest entry and stop at the first match of name and
 * instance.
 */
#include "winapi/WindowClass.h"

#include <mutex>
#include <string>
#include <vector>

namespace winapi {
namespace {

struct ClassEntry {
    std::u16string name;
    WNDCLASSW info;
    ATOM atom;
};

std::mutex g_mutex;
ATOM g_nextAtom = 0xC000;

// Callers hold g_mutex while they use the list. It is built on first use, so static initializers
// can register classes too.
std::vector<ClassEntry>& Classes() {
    static std::vector<ClassEntry> classes;
    return classes;
}

// Folds ASCII letters only: 'b' (98) becomes 'B' (66), while 'é' and 'É' stay different.
char16_t Fold(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

bool SameName(const std::u16string& a, const char16_t* b) {
    size_t i = 0;
    for (; i < a.size(); ++i)
        if (b[i] == 0 || Fold(a[i]) != Fold(b[i])) return false;
    // Rejects a longer b: "Edit" against "EditBox" leaves the loop at i = 4, where b holds 'B'.
    return b[i] == 0;
}

bool Visible(const ClassEntry& e, HINSTANCE instance) {
    return (e.info.style & CS_GLOBALCLASS) != 0 || e.info.hInstance == instance;
}

} // namespace

ATOM RegisterClassW(const WNDCLASSW& wc) {
    if (!wc.lpszClassName || !*wc.lpszClassName) return 0;
    std::lock_guard lock(g_mutex);
    // Two instances may each register the same name unless the earlier class is global.
    for (auto& e : Classes())
        if (SameName(e.name, wc.lpszClassName) && Visible(e, wc.hInstance)) return 0;
    ClassEntry entry{wc.lpszClassName, wc, g_nextAtom++};
    entry.info.lpszClassName = nullptr;
    Classes().push_back(std::move(entry));
    Classes().back().info.lpszClassName = Classes().back().name.c_str();
    return Classes().back().atom;
}

bool GetClassInfoW(HINSTANCE instance, const char16_t* className, WNDCLASSW* out) {
    if (!className || !out) return false;
    std::lock_guard lock(g_mutex);
    for (auto& e : Classes()) {
        if (SameName(e.name, className) && Visible(e, instance)) {
            *out = e.info;
            // Answers the caller's own pointer and spelling, valid as long as the caller's string.
            out->lpszClassName = className;
            return true;
        }
    }
    return false;
}

bool UnregisterClassW(const char16_t* className, HINSTANCE instance) {
    if (!className) return false;
    std::lock_guard lock(g_mutex);
    auto& classes = Classes();
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (SameName(it->name, className) &&
            (it->info.hInstance == instance || (it->info.style & CS_GLOBALCLASS))) {
            classes.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace winapi
