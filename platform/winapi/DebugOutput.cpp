/*
 * Sends a debug string to the sink that is set, or as a UTF-8 line to standard error when there is
 * none.
 */
#include "winapi/DebugOutput.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "rtl/WideString.h"

namespace winapi {
namespace {
std::mutex g_mutex;
DebugSink g_sink;

void WriteUtf8(const std::u16string& text) {
    std::fprintf(stderr, "%s\n", rtl::WideToUtf8(text).c_str());
}
} // namespace

void OutputDebugStringW(const char16_t* text) {
    std::u16string s = text ? text : u"";
    // Copied under the lock and called after it, so a sink may itself call into this code without
    // deadlock.
    DebugSink sink;
    {
        std::lock_guard lock(g_mutex);
        sink = g_sink;
    }
    if (sink)
        sink(s);
    else
        WriteUtf8(s);
}

DebugSink SetDebugOutputSink(DebugSink sink) {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_sink, std::move(sink));
}

} // namespace winapi
