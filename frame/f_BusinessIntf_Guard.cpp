#include "f_BusinessIntf_Guard.h"

std::string ReportOperationFailure(std::string_view name, std::string_view message,
                                   const OperationErrorSink& sink) {
    std::string text = "[" + std::string(name) + "]" + std::string(message);
    // Logging must not turn a handled failure into a new one.
    try {
        LogError(text);
    } catch (...) {
    }
    if (sink) sink(kUnexpectedErrorCode, text);
    return text;
}
