// Identifiers of the running process and of the calling thread, as the system gives them.
#pragma once

#include "winapi/Types.h"
#include "winapi/WinApiExport.h"

namespace winapi {

QOR_WINAPI DWORD GetCurrentProcessId();
QOR_WINAPI DWORD GetCurrentThreadId();

} // namespace winapi
