#include "HostDebugger.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace host {
namespace {
std::string Narrow(const char* text) {
    return rtl::Cp936ToUtf8(text ? text : "");
}

// A logged text is one line whatever it holds: a line break in it would forge a line of its
// own, and a NUL would end the text early. The backslash is escaped too, so the line reads
// back to every byte of the text.
void AppendEscaped(std::string& line, const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\0':
            line += "\\0";
            break;
        default:
            line += c;
        }
    }
}
} // namespace

std::string LogLine(const DebugEntry& entry) {
    std::string line = "[" + entry.kind + "] ";
    AppendEscaped(line, entry.msg);
    if (!entry.extra.empty()) {
        line += ' ';
        AppendEscaped(line, entry.extra);
    }
    return line;
}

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
    std::vector<DebugEntry> out;
    out.reserve(count_);
    for (size_t i = 0; i < count_; ++i)
        out.push_back(At(i));
    return out;
}

std::vector<std::string> TRecordingDebugger::Messages(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (size_t i = 0; i < count_; ++i)
        if (At(i).kind == kind) out.push_back(At(i).msg);
    return out;
}

void TRecordingDebugger::Clear() {
    std::lock_guard lock(mutex_);
    ring_.clear();
    first_ = count_ = 0;
    tailBytes_ = 0;
}

namespace {
uint64_t SizeOf(const DebugEntry& e) {
    return e.kind.size() + e.msg.size() + e.extra.size();
}
} // namespace

void TRecordingDebugger::Add(DebugEntry entry) {
    if (failing_) throw std::runtime_error("debugger failed");
    std::lock_guard lock(mutex_);
    // The line is built only for a reader of it: most entries of a run only pass the memory.
    if (echo_ || log_) {
        const std::string line = LogLine(entry);
        if (echo_) std::fprintf(stderr, "%s\n", line.c_str());
        WriteLine(line);
    }
    const uint64_t size = SizeOf(entry);
    totalBytes_ += size;
    tailBytes_ += size;
    if (count_ == ring_.size()) {
        std::vector<DebugEntry> grown;
        grown.reserve(std::max<size_t>(64, 2 * ring_.size()));
        for (size_t i = 0; i < count_; ++i)
            grown.push_back(std::move(At(i)));
        grown.resize(grown.capacity());
        ring_.swap(grown);
        first_ = 0;
    }
    At(count_++) = std::move(entry);
    while (tailBytes_ > maxTailBytes_ && count_ > 1) {
        tailBytes_ -= SizeOf(At(0));
        At(0) = DebugEntry{};
        first_ = (first_ + 1) % ring_.size();
        --count_;
    }
}

void TRecordingDebugger::WriteLine(const std::string& line) {
    if (!log_) return;
    if (maxLogBytes_ > 0 && logBytes_ + line.size() + 1 > maxLogBytes_ && logBytes_ > 0) {
        std::fclose(log_);
        std::rename(logPath_.c_str(), (logPath_ + ".1").c_str());
        log_ = std::fopen(logPath_.c_str(), "a");
        logBytes_ = 0;
        if (!log_) return LoseLog(errno);
    }
    const size_t written = std::fwrite(line.data(), 1, line.size(), log_);
    logBytes_ += written;
    if (written != line.size() || std::fputc('\n', log_) == EOF) return LoseLog(errno);
    ++logBytes_;
    if (std::fflush(log_) != 0) LoseLog(errno);
}

// A log that cannot be written is said once, on the one channel left; the record in memory
// goes on.
void TRecordingDebugger::LoseLog(int error) {
    if (log_) std::fclose(log_);
    log_ = nullptr;
    logLost_ = true;
    std::fprintf(stderr, "qorhost: the log file %s cannot be written (%s); the log is lost from here on\n",
                 logPath_.c_str(), std::strerror(error));
}

bool TRecordingDebugger::LogLost() const {
    std::lock_guard lock(mutex_);
    return logLost_;
}

bool TRecordingDebugger::SetLogFile(const std::string& path, uint64_t maxBytes) {
    std::lock_guard lock(mutex_);
    if (log_) std::fclose(log_);
    log_ = std::fopen(path.c_str(), "a");
    logPath_ = path;
    maxLogBytes_ = maxBytes;
    logBytes_ = 0;
    logLost_ = false;
    if (!log_) return false;
    std::fseek(log_, 0, SEEK_END);
    const long at = std::ftell(log_);
    logBytes_ = at > 0 ? static_cast<uint64_t>(at) : 0;
    return true;
}

void TRecordingDebugger::SetTailBytes(uint64_t bytes) {
    std::lock_guard lock(mutex_);
    maxTailBytes_ = bytes;
}

uint64_t TRecordingDebugger::TotalBytes() const {
    std::lock_guard lock(mutex_);
    return totalBytes_;
}

TRecordingDebugger::~TRecordingDebugger() {
    if (log_) std::fclose(log_);
}

} // namespace host
