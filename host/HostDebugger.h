// The host debugger: records every call in order, with an Active switch for the traces.
// The host adds its own steps to the same record so that a test sees one sequence. Only a
// bounded tail stays in memory; the host program also writes every line to a log file,
// rotated by size, where a user finds the database's own reason behind a short message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "f_DebugIntf.h"

namespace host {

struct DebugEntry {
    std::string kind; // Enter, Leave, Debug, Error, ErrorW, Detail, or Host for the host's own steps
    std::string msg;  // UTF-8
    std::string extra;
    int32_t level = 0;

    bool operator==(const DebugEntry&) const = default;
};

// Readable test failures.
inline std::ostream& operator<<(std::ostream& os, const DebugEntry& e) {
    return os << e.kind << "(" << e.msg << ")";
}

// The line of the log file for an entry: "[kind] msg extra", with a backslash, CR, LF and NUL
// in the texts written as \\, \r, \n and \0, so that one entry is always one line.
std::string LogLine(const DebugEntry& entry);

class TRecordingDebugger : public com::Implements<IDebugger> {
public:
    bool STDCALL GetActive() override { return active_; }
    void STDCALL EnterMethod(const WideString& method, const WideString& extra) override;
    void STDCALL LeaveMethod(const WideString& method, const WideString& extra) override;
    void STDCALL WriteDebug(const char* msg, const char* extra, int32_t level) override;
    void STDCALL WriteError(const char* msg, const char* extra, int32_t level) override;
    void STDCALL WriteDetail(const WideString& msg, const WideString& extra, int32_t level) override;
    void STDCALL WriteErrorW(const WideString& msg, const WideString& extra, int32_t level) override;

    void SetActive(bool active) { active_ = active; }
    void RecordHostStep(const std::string& step);
    std::vector<DebugEntry> Entries() const;
    // Only the entries of one kind, their messages in order.
    std::vector<std::string> Messages(const std::string& kind) const;
    void Clear();
    // Echo every entry to standard error as it comes (the host program's log).
    void SetEcho(bool echo) { echo_ = echo; }
    // Writes every entry from now on as a line to the file (LogLine), which is moved to
    // path + ".1" (the one before that dropped) when it would grow past maxBytes. False when
    // the file cannot be opened; the record in memory goes on either way. A write that fails
    // (a full device) stops the file and says so once on standard error.
    bool SetLogFile(const std::string& path, uint64_t maxBytes);
    // Whether a write to the log file failed since it was set.
    bool LogLost() const;
    // Entries beyond this many bytes of text, the oldest first, leave the memory.
    void SetTailBytes(uint64_t bytes);
    // Bytes of text of every entry ever added (what a log file of them all would hold).
    uint64_t TotalBytes() const;

    ~TRecordingDebugger() override;
    // Tests: every call raises std::runtime_error, as a debugger of a careless host might.
    void SetFailing(bool failing) { failing_ = failing; }

private:
    enum class TKind : uint8_t { Enter, Leave, Debug, Error, ErrorW, Detail, Host };
    // An entry in memory: its texts are the next msg + extra bytes of text_.
    struct TRecord {
        TKind kind;
        int32_t level;
        uint32_t msg, extra;
    };

    // The texts arrive in msg_ and extra_ (UTF-8), under the lock.
    void AddLocked(TKind kind, int32_t level);
    void DropOldest();
    void PutText(std::string_view text);
    std::string TextAt(size_t at, size_t size) const;
    // Calls visit(record, where its msg starts, where its extra starts) for each entry, the oldest first.
    template <class F> void Visit(F&& visit) const;
    void WriteLine(const std::string& line);
    void LoseLog(int error);

    mutable std::mutex mutex_;
    // The entries in memory, the oldest at first_, and their texts in one ring of bytes, the
    // oldest at textFirst_: a long run adds and drops entries without allocating, and keeps no
    // small blocks of its own scattered among everyone else's.
    std::vector<TRecord> records_;
    size_t first_ = 0, count_ = 0;
    std::vector<char> text_;
    size_t textFirst_ = 0, textUsed_ = 0;
    std::string msg_, extra_, line_;     // reused for each entry
    uint64_t tailBytes_ = 0;             // text bytes held (kind, msg and extra of each entry)
    uint64_t maxTailBytes_ = 4ull << 20; // a long run keeps its last 4 MiB in memory (the log file has all)
    uint64_t totalBytes_ = 0;
    std::FILE* log_ = nullptr;
    std::string logPath_;
    uint64_t logBytes_ = 0, maxLogBytes_ = 0; // bytes written to the file, and its bound
    bool logLost_ = false;
    bool active_ = true;
    bool echo_ = false;
    bool failing_ = false;
};

} // namespace host
