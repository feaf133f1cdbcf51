// The view export. No payment view is built into this library yet, so every module code
// answers -1, the answer for a code that matches no view.
#include "f_BusinessIntf_Exports.h"

QOR_EXPORT int32_t STDCALL ShowOrvane(int32_t param1, const char* moduleCode, int32_t param3) {
    return -1;
}
