// Orvane's view export: the host opens a payment view by its module code and gets the
// window handle of a new view form, which it then embeds through the view messages.
#pragma once

#include <cstdint>

#include "com/Interface.h"
#include "f_BusinessIntf_Exports.h"

// The module codes, compared exactly.
inline constexpr char kModuleSFXYJS[] = "15-01-00-00";
inline constexpr char kModuleYHDJK[] = "15-02-00-00";
inline constexpr char kModuleLSCX[] = "15-03-00-00";
inline constexpr char kModuleYLJK[] = "15-04-00-00";

// A new view's window handle, or -1 for an unknown code or a view that cannot be made.
QOR_EXPORT int32_t STDCALL ShowOrvane(int32_t param1, const char* moduleCode, int32_t param3);
using TShowOrvaneProc = int32_t(STDCALL*)(int32_t, const char*, int32_t);

int32_t STDCALL ShowSKJN(int32_t param);
int32_t STDCALL ShowYHDJK(int32_t param);
int32_t STDCALL ShowLSCX(int32_t param);
int32_t STDCALL ShowYLJK(int32_t param);

// The reference as a plain pointer, not counted.
void* InterfaceToPointer(com::IInterface* item);

// Unit start-up of the export: at the plug-in's stop the views still open are freed, while
// the host's factory and Brisco are still there for what they let go of.
void InitializeBriscoPublicUnit();
