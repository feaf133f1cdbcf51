// The global atom table of the process: names (compared without regard to ASCII case) for
// 16-bit values from 0xC000, counted by every module that adds them.
#pragma once

#include <string>

#include "winapi/Types.h"
#include "winapi/WinApiExport.h"

namespace winapi {

// The name's atom, counted once more; 0 for an empty name, a name longer than 255
// characters or a full table (the reason in GetLastError()).
QOR_WINAPI ATOM GlobalAddAtomW(const char16_t* name);
// Counts the atom once less and drops it at none; answers 0, or the atom when it is not in
// the table.
QOR_WINAPI ATOM GlobalDeleteAtom(ATOM atom);
// The name's atom without counting it, or 0.
QOR_WINAPI ATOM GlobalFindAtomW(const char16_t* name);
// The atom's name as it was first added, or empty.
QOR_WINAPI std::u16string GlobalGetAtomNameW(ATOM atom);

} // namespace winapi
