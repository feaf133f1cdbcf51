#include "HostErrorInfo.h"

namespace host {

void TErrorInfo::Assign(IErrorInfo* source) {
    // Nothing to copy from a nil record.
    if (!source || source == this) return;
    WideString text;
    source->GetMessage(text);
    SetError(source->GetCode(), text);
}

void STDCALL NewErrorInfo(IErrorInfo** errorInfo) {
    if (!errorInfo) return;
    *errorInfo = nullptr;
    com::SetOut(errorInfo, new TErrorInfo());
}

} // namespace host
