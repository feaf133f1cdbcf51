/*
 * Keeps an error-information object for a manager and runs SQL on the host's database. The guard's
 * sink and the setters write to that object, and ErrorCode and ErrorText read it back. Statement
 * failures go another way: OpenQuery and ExecuteCommand hand the database's text to the caller and
 * leave the error information untouched.
 */
#include "f_BusinessIntf_Manager.h"

#include "f_GlobalAccessIntf.h"
#include "f_KjywrInfoIntf.h"

using rtl::W;

TManagerSupport::TManagerSupport() {
    NewErrorInfo(FErrorInfo);
}

int32_t TManagerSupport::AgentId() {
    com::ComPtr<IKjywrInfo> info;
    GetKjywrInfo(info);
    return info->GetKJYWRID();
}

OperationErrorSink TManagerSupport::ErrorSink() {
    // The sink captures this, so it must not outlive the manager.
    return [this](int32_t code, const std::string& text) { SetError(code, text); };
}

void TManagerSupport::SetError(int32_t code, const rtl::WideString& text) {
    if (FErrorInfo) FErrorInfo->SetError(code, text);
}
void TManagerSupport::SetError(int32_t code, std::string_view utf8Text) {
    SetError(code, W(utf8Text));
}
void TManagerSupport::SetErrorText(const rtl::WideString& text) {
    if (FErrorInfo) FErrorInfo->SetMessage(text);
}
void TManagerSupport::SetErrorText(std::string_view utf8Text) {
    SetErrorText(W(utf8Text));
}
void TManagerSupport::ClearError() {
    if (FErrorInfo) FErrorInfo->Clear();
}
void TManagerSupport::AssignError(IErrorInfo* source) {
    if (FErrorInfo && source) FErrorInfo->Assign(source);
}
int32_t TManagerSupport::ErrorCode() {
    // Without an error object the code reads as 0, and what the setters are given is dropped.
    return FErrorInfo ? FErrorInfo->GetCode() : 0;
}
rtl::WideString TManagerSupport::ErrorText() {
    rtl::WideString text;
    if (FErrorInfo) FErrorInfo->GetMessage(text);
    return text;
}

bool TManagerSupport::OpenQuery(const std::string& sql, com::ComPtr<IDBQuery>& query, std::string& error) {
    error.clear();
    com::ComPtr<IDBMechanism> db;
    GetDBMechanism(db);
    db->CreateQuery(0, &query);
    // The query object is handed out even when opening fails; the result tells whether it opened.
    if (query->OpenSQL(W(sql))) return true;
    rtl::WideString text;
    query->GetLastError(text);
    error = rtl::U8(text);
    return false;
}

bool TManagerSupport::ExecuteCommand(const std::string& sql, std::string& error) {
    error.clear();
    com::ComPtr<IDBMechanism> db;
    GetDBMechanism(db);
    com::ComPtr<IDBCommand> command;
    db->CreateCommand(nullptr, &command);
    if (command->ExecuteSQL(W(sql))) return true;
    rtl::WideString text;
    command->GetLastError(text);
    error = rtl::U8(text);
    return false;
}
