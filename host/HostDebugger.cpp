#include "HostDebugger.h"

#include <stdexcept>

#include <cstdio>

namespace host {
namespace {
std::string Narrow(const char* text) {
    return rtl::Cp936ToUtf8(text ? text : "");
}
} // namespace

void TRecordingDebugger::EnterMethod(const WideString& method, const WideString& extra) {
    Add({"Enter", rtl::U8(method), rtl::U8(extra), 0});
}
void TRecordingDebugger::LeaveMethod(const WideString& method, const WideString& extra) {
    Add({"Leave", rtl::U8(method), rtl::U8(extra), 0});
}
void TRecordingDebugger::WriteDebug(const char* msg, const char* extra, int32_t level) {
    Add({"Debug", Narrow(msg), Narrow(extra), level});
}
void TRecordingDebugger::WriteError(const char* msg, const char* extra, int32_t level) {
    Add({"Error", Narrow(msg), Narrow(extra), level});
}
void TRecordingDebugger::WriteDetail(const WideString& msg, const WideString& extra, int32_t level) {
    Add({"Detail", rtl::U8(msg), rtl::U8(extra), level});
}
void TRecordingDebugger::WriteErrorW(const WideString& msg, const WideString& extra, int32_t level) {
    Add({"ErrorW", rtl::U8(msg), rtl::U8(extra), level});
}

void TRecordingDebugger::RecordHostStep(const std::string& step) {
    Add({"Host", step, "", 0});
}

std::vector<DebugEntry> TRecordingDebugger::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> TRecordingDebugger::Messages(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& e : entries_)
        if (e.kind == kind) out.push_back(e.msg);
    return out;
}

void TRecordingDebugger::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void TRecordingDebugger::Add(DebugEntry entry) {
    if (failing_) throw std::runtime_error("debugger failed");
    if (echo_) std::fprintf(stderr, "[%s] %s\n", entry.kind.c_str(), entry.msg.c_str());
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

} // namespace host
