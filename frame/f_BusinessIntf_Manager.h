// What every payment manager keeps and does alike: the error information that the host shows
// after an operation, the current agent, and plain statements on the host database.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "com/ComPtr.h"
#include "f_BusinessIntf_Guard.h"
#include "f_CommonIntf.h"
#include "f_DBIntf.h"
#include "rtl/WideString.h"

class TManagerSupport {
public:
    TManagerSupport();

    // KJYWRID of the current withholding agent.
    int32_t AgentId();
    // Where the operation guard writes code 1000001 and the exception's text.
    OperationErrorSink ErrorSink();
    void SetError(int32_t code, const rtl::WideString& text);
    void SetError(int32_t code, std::string_view utf8Text);
    void SetErrorText(const rtl::WideString& text);
    void SetErrorText(std::string_view utf8Text);
    void ClearError();
    void AssignError(IErrorInfo* source);
    int32_t ErrorCode();
    rtl::WideString ErrorText();
    // Runs a select; false with the database's failure text in error.
    bool OpenQuery(const std::string& sql, com::ComPtr<IDBQuery>& query, std::string& error);
    // Runs a change; false with the database's failure text in error.
    bool ExecuteCommand(const std::string& sql, std::string& error);

protected:
    ~TManagerSupport() = default;

    com::ComPtr<IErrorInfo> FErrorInfo;
};
