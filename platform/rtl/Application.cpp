/*
 * Keeps one integer handle in a file-local variable, zero until set.
 */
#include "rtl/Application.h"

namespace rtl {
namespace {
intptr_t g_applicationHandle = 0;
}

intptr_t ModuleApplicationHandle() {
    return g_applicationHandle;
}
void SetModuleApplicationHandle(intptr_t handle) {
    g_applicationHandle = handle;
}

} // namespace rtl
