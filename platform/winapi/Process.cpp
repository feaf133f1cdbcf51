/*
 * Casts the results of getpid and gettid to DWORD and keeps nothing.
 */
#include "winapi/Process.h"

#include <sys/types.h>
#include <unistd.h>

namespace winapi {

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(gettid());
}

} // namespace winapi
