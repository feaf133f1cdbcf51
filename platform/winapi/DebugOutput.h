// The debugger output channel of the process. Goes to standard error unless a sink is set.
#pragma once

#include <functional>
#include <string>

#include "winapi/WinApiExport.h"

namespace winapi {

QOR_WINAPI void OutputDebugStringW(const char16_t* text);
// Replaces the sink (nullptr restores standard error); answers the previous one.
using DebugSink = std::function<void(const std::u16string&)>;
QOR_WINAPI DebugSink SetDebugOutputSink(DebugSink sink);

} // namespace winapi
