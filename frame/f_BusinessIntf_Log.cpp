/*
 * Carries the frame's traces, debug lines and errors to the host's debugger, which is looked up
 * through the service factory on each call. Traces and debug lines go through ActiveDebugger and
 * are dropped while the debugger is not active. Errors and details go through Debugger and need
 * only that one exists. Texts come in as UTF-8 and leave either wide or as code page 936,
 * depending on the debugger method called.
 */
#include "f_BusinessIntf_Log.h"

#include <string>

#include "f_ServiceIntf.h"

namespace {

// The debugger, or nil without a factory. Fetched afresh on every call: nothing is cached.
// One look for the factory answers both whether there is one and which it is.
com::ComPtr<IDebugger> Debugger() {
    com::ComPtr<IDebugger> debugger;
    com::ComPtr<IServiceFactory> factory;
    GetServiceFactory(factory);
    if (factory) factory->GetDebugger(debugger.ClearAndGetAddressOf());
    return debugger;
}

// The active state is asked on each call, so tracing switched on inside an operation can show a
// leave without its enter.
com::ComPtr<IDebugger> ActiveDebugger() {
    auto debugger = Debugger();
    if (debugger && !debugger->GetActive()) debugger = nullptr;
    return debugger;
}

// Names of operations are plain ASCII: those need no decoding of their own.
WideString Widen(std::string_view text) {
    WideString out(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The first byte above ASCII drops the work so far and decodes the whole text, since
        // widening UTF-8 byte by byte would make one character of each byte.
        if (c >= 0x80) return rtl::W(text);
        out[i] = c;
    }
    return out;
}

const WideString& WideOnce(std::string_view method, WideString& wide) {
    if (wide.empty()) wide = Widen(method);
    return wide;
}

// Only the pair CR LF becomes a space: "a\r\nb" gives "a b", while a lone CR or LF stays.
std::string ReplaceLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

void TraceEnter(std::string_view method, std::string_view extra) {
    if (auto debugger = ActiveDebugger()) debugger->EnterMethod(rtl::W(method), rtl::W(extra));
}

void TraceLeave(std::string_view method, std::string_view extra) {
    if (auto debugger = ActiveDebugger()) debugger->LeaveMethod(rtl::W(method), rtl::W(extra));
}

void TraceEnter(std::string_view method, WideString& wide) {
    if (auto debugger = ActiveDebugger()) debugger->EnterMethod(WideOnce(method, wide), WideString());
}

void TraceLeave(std::string_view method, WideString& wide) {
    if (auto debugger = ActiveDebugger()) debugger->LeaveMethod(WideOnce(method, wide), WideString());
}

void DebugFmt(std::string_view fmt, std::initializer_list<rtl::FormatArg> args, int32_t level,
              std::string_view extra) {
    auto debugger = ActiveDebugger();
    // Leaving before the formatting keeps a debug line cheap while the debugger is not active.
    if (!debugger) return;
    std::string text = rtl::Format(fmt, args);
    debugger->WriteDebug(rtl::Utf8ToCp936(text).c_str(), rtl::Utf8ToCp936(extra).c_str(), level);
}

void LogError(std::string_view msg, std::string_view extra, int32_t level) {
    auto debugger = Debugger();
    if (!debugger) return;
    // The "[name]message" lines of ReportOperationFailure go out wide, other messages in code page
    // 936.
    if (!msg.empty() && msg.front() == '[')
        debugger->WriteErrorW(rtl::W(msg), rtl::W(extra), level);
    else
        debugger->WriteError(rtl::Utf8ToCp936(msg).c_str(), rtl::Utf8ToCp936(extra).c_str(), level);
}

void LogDetail(std::string_view text, std::string_view msg, std::string_view extra, int32_t level) {
    auto debugger = Debugger();
    if (!debugger) return;
    // Only the text in the brackets loses its line breaks; the message after it is passed on as
    // given.
    std::string line = rtl::Format("【%s】:%s", {ReplaceLineBreaks(text), std::string(msg)});
    debugger->WriteDetail(rtl::W(line), rtl::W(extra), level);
}
