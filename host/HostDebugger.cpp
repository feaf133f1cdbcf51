#include "HostDebugger.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace host {
namespace {
constexpr std::string_view kKinds[] = {"Enter", "Leave", "Debug", "Error", "ErrorW", "Detail", "Host"};

// The texts of an entry go into reused buffers: most are plain ASCII, which needs no
// conversion of its own.
void PutWide(std::string& to, std::u16string_view text) {
    to.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0x80) {
            to = rtl::U8(text);
            return;
        }
        to[i] = static_cast<char>(text[i]);
    }
}

void PutNarrow(std::string& to, const char* text) {
    to.assign(text ? text : "");
    for (char c : to)
        if (static_cast<unsigned char>(c) >= 0x80) {
            to = rtl::Cp936ToUtf8(to);
            return;
        }
}

// A logged text is one line whatever it holds: a line break in it would forge a line of its
// own, and a NUL would end the text early. The backslash is escaped too, so the line reads
// back to every byte of the text.
void AppendEscaped(std::string& line, std::string_view text) {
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

void BuildLine(std::string& line, std::string_view kind, std::string_view msg, std::string_view extra) {
    line.assign("[").append(kind).append("] ");
    AppendEscaped(line, msg);
    if (!extra.empty()) {
        line += ' ';
        AppendEscaped(line, extra);
    }
}
} // namespace

std::string LogLine(const DebugEntry& entry) {
    std::string line;
    BuildLine(line, entry.kind, entry.msg, entry.extra);
    return line;
}

void TRecordingDebugger::EnterMethod(const WideString& method, const WideString& extra) {
    if (failing_) throw std::runtime_error("debugger failed");
    std::lock_guard lock(mutex_);
    PutWide(msg_, method);
    PutWide(extra_, extra);
    AddLocked(TKind::Enter, 0);
}
void TRecordingDebugger::LeaveMethod(const WideString& method, const WideString& extra) {
    if (failing_) throw std::runtime_error("debugger failed");
    std::lock_guard lock(mutex_);
    PutWide(msg_, method);
    PutWide(extra_, extra);
    AddLocked(TKind::Leave, 0);
}
void TRecordingDebugger::WriteDebug(const char* msg, const char* extra, int32_t level) {
    if (failing_) throw std::runtime_error("debugger failed");
    std::lock_guard lock(mutex_);
    PutNarrow(msg_, msg);
    PutNarrow(extra_, extra);
    AddLocked(TKind::Debug, level);
}
void TRecordingDebugger::WriteError(const char* msg, const char* extra, int32_t level) {
    if (failing_) throw std::runtime_error("debugger failed");
    std::lock_guard lock(mutex_);
    PutNarrow(msg_, msg);
    PutNarrow(extra_, extra);
    AddLocked(TKind::Error, level);
}
void TRecordingDebugger::WriteDetail(const WideString& msg, const WideString& extra, int32_t level) {
    if (failing_) throw std::runtime_error("debugger failed");
    std::lock_guard lock(mutex_);
    PutWide(msg_, msg);
    PutWide(extra_, extra);
    AddLocked(TKind::Detail, level);
}
void TRecordingDebugger::WriteErrorW(const WideString& msg, const WideString& extra, int32_t level) {
    if (failing_) throw std::runtime_error("debugger failed");
    std::lock_guard lock(mutex_);
    PutWide(msg_, msg);
    PutWide(extra_, extra);
    AddLocked(TKind::ErrorW, level);
}

void TRecordingDebugger::RecordHostStep(const std::string& step) {
    if (failing_) throw std::runtime_error("debugger failed");
    std::lock_guard lock(mutex_);
    msg_ = step;
    extra_.clear();
    AddLocked(TKind::Host, 0);
}

std::string TRecordingDebugger::TextAt(size_t at, size_t size) const {
    std::string out;
    if (size == 0) return out;
    out.reserve(size);
    const size_t head = std::min(size, text_.size() - at);
    out.append(text_.data() + at, head);
    out.append(text_.data(), size - head);
    return out;
}

template <class F> void TRecordingDebugger::Visit(F&& visit) const {
    size_t at = textFirst_;
    const auto next = [&](size_t size) {
        const size_t from = at;
        if (!text_.empty()) at = (at + size) % text_.size();
        return from;
    };
    for (size_t i = 0; i < count_; ++i) {
        const TRecord& r = records_[(first_ + i) % records_.size()];
        const size_t msgAt = next(r.msg);
        visit(r, msgAt, next(r.extra));
    }
}

std::vector<DebugEntry> TRecordingDebugger::Entries() const {
    std::lock_guard lock(mutex_);
    std::vector<DebugEntry> out;
    out.reserve(count_);
    Visit([&](const TRecord& r, size_t msgAt, size_t extraAt) {
        out.push_back({std::string(kKinds[static_cast<size_t>(r.kind)]), TextAt(msgAt, r.msg),
                       TextAt(extraAt, r.extra), r.level});
    });
    return out;
}

std::vector<std::string> TRecordingDebugger::Messages(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    Visit([&](const TRecord& r, size_t msgAt, size_t) {
        if (kKinds[static_cast<size_t>(r.kind)] == kind) out.push_back(TextAt(msgAt, r.msg));
    });
    return out;
}

void TRecordingDebugger::Clear() {
    std::lock_guard lock(mutex_);
    records_ = {};
    text_ = {};
    first_ = count_ = textFirst_ = textUsed_ = 0;
    tailBytes_ = 0;
}

void TRecordingDebugger::DropOldest() {
    const TRecord& r = records_[first_];
    const size_t text = size_t{r.msg} + r.extra;
    tailBytes_ -= kKinds[static_cast<size_t>(r.kind)].size() + text;
    textUsed_ -= text;
    textFirst_ = textUsed_ == 0 ? 0 : (textFirst_ + text) % text_.size();
    first_ = (first_ + 1) % records_.size();
    --count_;
}

void TRecordingDebugger::PutText(std::string_view text) {
    if (text.empty()) return;
    const size_t end = (textFirst_ + textUsed_) % text_.size();
    const size_t head = std::min(text.size(), text_.size() - end);
    std::memcpy(text_.data() + end, text.data(), head);
    std::memcpy(text_.data(), text.data() + head, text.size() - head);
    textUsed_ += text.size();
}

void TRecordingDebugger::AddLocked(TKind kind, int32_t level) {
    const std::string_view kindName = kKinds[static_cast<size_t>(kind)];
    // The line is built only for a reader of it: most entries of a run only pass the memory.
    if (echo_ || log_) {
        BuildLine(line_, kindName, msg_, extra_);
        if (echo_) std::fprintf(stderr, "%s\n", line_.c_str());
        WriteLine(line_);
    }
    const uint64_t size = kindName.size() + msg_.size() + extra_.size();
    // The oldest leave before the newest comes in; the newest stays, however large. Room is made
    // before anything is counted, so that a failed allocation leaves the counts true to what is held.
    while (count_ > 0 && tailBytes_ + size > maxTailBytes_)
        DropOldest();
    if (count_ == records_.size()) {
        std::vector<TRecord> grown;
        grown.reserve(std::max<size_t>(64, 2 * records_.size()));
        for (size_t i = 0; i < count_; ++i)
            grown.push_back(records_[(first_ + i) % records_.size()]);
        grown.resize(grown.capacity());
        records_.swap(grown);
        first_ = 0;
    }
    const size_t text = msg_.size() + extra_.size();
    if (textUsed_ + text > text_.size()) {
        std::vector<char> grown(std::max({size_t{4096}, 2 * text_.size(), textUsed_ + text}));
        const size_t head = std::min(textUsed_, text_.size() - textFirst_);
        if (textUsed_ > 0) {
            std::memcpy(grown.data(), text_.data() + textFirst_, head);
            std::memcpy(grown.data() + head, text_.data(), textUsed_ - head);
        }
        text_.swap(grown);
        textFirst_ = 0;
    }
    totalBytes_ += size;
    tailBytes_ += size;
    records_[(first_ + count_) % records_.size()] =
        TRecord{kind, level, static_cast<uint32_t>(msg_.size()), static_cast<uint32_t>(extra_.size())};
    ++count_;
    PutText(msg_);
    PutText(extra_);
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
    // Takes effect at the next Add, which does the trimming.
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
