// The operation convention that every manager, list, view and dialog operation follows:
// trace enter and leave on every way out, the failure value set before the work, and an
// exception turned into a log line "[Name]message" (and, for a manager, code 1000001 in
// its error information) instead of crossing into the caller.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "f_BusinessIntf_Log.h"
#include "rtl/SysUtils.h"

inline constexpr int32_t kUnexpectedErrorCode = 1000001;

// Traces entry now and leave when it goes out of scope. A failing trace is dropped: the
// destructor runs on every way out and may not raise, and the operation is not the trace.
// The name is not copied: it must outlive the trace (a literal, or the caller's argument). Its
// wide text is made once, for the enter, and kept for the leave.
class OperationTrace {
public:
    explicit OperationTrace(std::string_view name) : name_(name) {
        try {
            TraceEnter(name_, wide_);
        } catch (...) {
        }
    }
    explicit OperationTrace(const char* name) : OperationTrace(std::string_view(name)) {}
    explicit OperationTrace(std::string&&) = delete; // would be gone before the leave
    ~OperationTrace() {
        try {
            TraceLeave(name_, wide_);
        } catch (...) {
        }
    }
    OperationTrace(const OperationTrace&) = delete;
    OperationTrace& operator=(const OperationTrace&) = delete;

private:
    std::string_view name_;
    rtl::WideString wide_;
};

// Receives code and text of a failure; a manager stores them in its error information.
using OperationErrorSink = std::function<void(int32_t code, const std::string& text)>;

// Logs "[name]message" and hands it to the sink with code 1000001. Answers the text.
std::string ReportOperationFailure(std::string_view name, std::string_view message,
                                   const OperationErrorSink& sink);

// Runs work() inside the convention; answers work()'s result, or `failure` when it raised.
template <class Result, class Work>
Result GuardedOperation(std::string_view name, Result failure, Work&& work,
                        const OperationErrorSink& sink = {}) {
    OperationTrace trace(name);
    try {
        return work();
    } catch (const std::exception& e) {
        ReportOperationFailure(name, rtl::ExceptionMessage(e), sink);
    } catch (...) {
        ReportOperationFailure(name, "unknown exception", sink);
    }
    return failure;
}

// For operations without a result.
template <class Work>
void GuardedProcedure(std::string_view name, Work&& work, const OperationErrorSink& sink = {}) {
    GuardedOperation(
        name, 0,
        [&] {
            work();
            return 0;
        },
        sink);
}
