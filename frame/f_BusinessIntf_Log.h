// The five logging routines. All of them go to the host debugger at the level and with
// the extra text the caller gives (every caller passes 0 and ""); without a factory
// they do nothing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "rtl/Format.h"
#include "rtl/WideString.h"

void TraceEnter(std::string_view method, std::string_view extra = "");
void TraceLeave(std::string_view method, std::string_view extra = "");
// The same without extra text, for a trace that keeps its name's wide text between its enter and
// its leave: `wide` is made from `method` on first use, when it is still empty.
void TraceEnter(std::string_view method, rtl::WideString& wide);
void TraceLeave(std::string_view method, rtl::WideString& wide);
void DebugFmt(std::string_view fmt, std::initializer_list<rtl::FormatArg> args, int32_t level = 0,
              std::string_view extra = "");
void LogError(std::string_view msg, std::string_view extra = "", int32_t level = 0);
void LogDetail(std::string_view text, std::string_view msg, std::string_view extra = "", int32_t level = 0);
