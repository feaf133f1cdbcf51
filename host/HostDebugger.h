// The host debugger: records every call in order, with an Active switch for the traces.
// The host adds its own steps to the same record so that a test sees one sequence.
#pragma once

#include <mutex>
#include <ostream>
#include <string>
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
    // Tests: every call raises std::runtime_error, as a debugger of a careless host might.
    void SetFailing(bool failing) { failing_ = failing; }

private:
    void Add(DebugEntry entry);

    mutable std::mutex mutex_;
    std::vector<DebugEntry> entries_;
    bool active_ = true;
    bool echo_ = false;
    bool failing_ = false;
};

} // namespace host
