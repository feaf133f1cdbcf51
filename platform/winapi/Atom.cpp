/*
 * Keeps one mutex-guarded map from atom values to names with use counts. Adding and finding check
 * the name first, then scan the map linearly under the lock, ignoring ASCII case. Adding raises
 * the count of a match or takes a free value; deleting lowers the count and frees the value for
 * reuse at zero.
 */
#include "winapi/Atom.h"

#include <map>
#include <mutex>

#include "winapi/Window.h"

namespace winapi {
namespace {

constexpr ATOM kFirstAtom = 0xC000;
constexpr size_t kMaxName = 255;

struct AtomEntry {
    // The spelling of the first add; a later add that differs only in case leaves it alone.
    std::u16string name;
    uint32_t count = 0;
};

std::mutex g_mutex;

std::map<ATOM, AtomEntry>& Atoms() {
    static std::map<ATOM, AtomEntry> atoms;
    return atoms;
}

char16_t Fold(char16_t c) {
    // Only a to z are folded, so other letters must match exactly.
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Called with the lock held.
ATOM Lookup(const std::u16string& name) {
    for (const auto& [atom, entry] : Atoms())
        if (SameName(entry.name, name)) return atom;
    return 0;
}

bool ValidName(const char16_t* name) {
    if (!name || !*name || std::char_traits<char16_t>::length(name) > kMaxName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

} // namespace

ATOM GlobalAddAtomW(const char16_t* name) {
    if (!ValidName(name)) return 0;
    std::lock_guard lock(g_mutex);
    auto& atoms = Atoms();
    if (ATOM atom = Lookup(name)) {
        ++atoms[atom].count;
        return atom;
    }
    // The lowest free value; the map is ordered, so the first gap.
    uint32_t next = kFirstAtom;
    // With 0xC000 and 0xC002 taken, the second entry differs from 0xC001 and the loop stops there.
    // next is 32 bits wide so that a full table shows as 0x10000 instead of wrapping to 0.
    for (const auto& entry : atoms) {
        if (entry.first != next) break;
        ++next;
    }
    if (next > 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    const auto atom = static_cast<ATOM>(next);
    atoms[atom] = AtomEntry{name, 1};
    return atom;
}

ATOM GlobalDeleteAtom(ATOM atom) {
    std::lock_guard lock(g_mutex);
    auto& atoms = Atoms();
    auto it = atoms.find(atom);
    if (it == atoms.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return atom;
    }
    if (--it->second.count == 0) atoms.erase(it);
    return 0;
}

ATOM GlobalFindAtomW(const char16_t* name) {
    if (!ValidName(name)) return 0;
    std::lock_guard lock(g_mutex);
    ATOM atom = Lookup(name);
    if (!atom) SetLastError(ERROR_FILE_NOT_FOUND);
    return atom;
}

std::u16string GlobalGetAtomNameW(ATOM atom) {
    std::lock_guard lock(g_mutex);
    auto it = Atoms().find(atom);
    return it == Atoms().end() ? std::u16string() : it->second.name;
}

} // namespace winapi
