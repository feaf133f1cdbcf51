// The application window of this module. Each plug-in links its own copy of this library,
// so each keeps its own value, as each module of the original had its own application object.
#pragma once

#include <cstdint>

namespace rtl {

intptr_t ModuleApplicationHandle();
void SetModuleApplicationHandle(intptr_t handle);

} // namespace rtl
