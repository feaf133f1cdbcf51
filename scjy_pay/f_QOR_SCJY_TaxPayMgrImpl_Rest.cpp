// Helpers shared by the later roads of the payment manager.
#include "f_QOR_SCJY_TaxPayMgrImpl_Rest.h"

#include "f_GlobalAccessIntf.h"
#include "f_QOR_SCJY_HDXXIntf.h"
#include "f_TaxNsrIntf.h"
#include "rtl/Format.h"

using rtl::U8;

namespace scjy {

// These helpers carry the payment manager through one request and its aftermath: SendNow puts a
// JSON body on the network and waits, AnswerObject and Usable judge what came back, and the text
// helpers phrase amounts, log tags and skipped entries. The two guard classes tidy up in their
// destructors, which swallow exceptions because they may run during unwinding. A step's writes
// need Commit before the guard goes out of scope, or they are rolled back.
std::string LogTag(std::string_view name) {
    return "[" + std::string(name) + "]";
}

// The index counts from 0 and the user reads it from 1: index 0 gives "第1项".
std::string SkippedEntryLine(int32_t index) {
    return rtl::Format("列表第%d项不是缴款项目，已跳过。", {index + 1});
}

TStepTransaction::TStepTransaction() {
    GetDBMechanism(db_);
    open_ = db_ && db_->BeginTrans();
}

TStepTransaction::~TStepTransaction() {
    try {
        if (open_) db_->Rollback();
    } catch (...) {
    }
}

bool TStepTransaction::Commit() {
    if (!open_) return true;
    // Cleared before the commit, so that after the rollback below the destructor does not roll
    // back a second time.
    open_ = false;
    if (db_->Commit()) return true;
    db_->Rollback();
    return false;
}

TProgressClose::~TProgressClose() {
    // Runs during unwinding too: nothing may escape a destructor.
    try {
        if (view_) view_->Close();
    } catch (...) {
    }
}

WideString NetErrorText(INetManager* net) {
    com::ComPtr<IErrorInfo> error;
    net->GetLastError(error.ClearAndGetAddressOf());
    WideString text;
    if (error) error->GetMessage(text);
    return text;
}

bool SendNow(TSCJYTaxPayManager& manager, const char16_t* code, const WideString& body, WideString& answer,
             std::string_view logPrefix) {
    answer.clear();
    com::ComPtr<INetManager> net;
    GetNetManager(net);
    com::ComPtr<INetRequest> request;
    net->NewRequest(code, request.ClearAndGetAddressOf());
    request->SetRequestText(body);
    const int32_t sent = net->Send(request.Get());
    request->GetResponseText(answer);
    if (sent == 0) return true;
    com::ComPtr<IErrorInfo> error;
    net->GetLastError(error.ClearAndGetAddressOf());
    com::ComPtr<IErrorInfo> own;
    manager.GetErrorInfo(own.ClearAndGetAddressOf());
    // Copied before the log line is built, because ErrorText reads the manager's own error
    // information.
    if (error && own) own->Assign(error.Get());
    LogError(std::string(logPrefix) + U8(manager.ErrorText()));
    return false;
}

std::optional<json::Value> AnswerObject(const WideString& answer) {
    auto parsed = json::Parse(std::u16string_view(answer));
    if (!parsed || !parsed->IsObject()) return std::nullopt;
    return parsed;
}

bool Usable(const json::Value& value) {
    const std::string text = value.AsText();
    return !text.empty() && text != "null";
}

std::string ShortAmountText(rtl::Currency amount) {
    const int64_t raw = amount.Raw();
    const bool negative = raw < 0;
    // Negating in unsigned arithmetic keeps the smallest int64 value from overflowing.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    std::string text = std::to_string(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        // Leading zeros lost by to_string are put back: raw 10500 gives whole part 1 and fraction
        // 500, padded to "0500", trimmed to "05", so the text is "1.05".
        digits.insert(0, 4 - digits.size(), '0');
        while (digits.back() == '0')
            digits.pop_back();
        text += "." + digits;
    }
    return negative ? "-" + text : text;
}

TRecordPerson PersonOf(ISCJYJKJLCXItem* record) {
    com::ComPtr<IHDXXTZZItem> tzz;
    record->GetTZZItem(tzz.ClearAndGetAddressOf());
    if (tzz) return {tzz->GetXM(), tzz->GetZJLXDM(), tzz->GetZJHM()};
    com::ComPtr<ITaxNsrManager> manager;
    GetTaxNsrManager(manager);
    com::ComPtr<ITaxNsrItem> investor;
    if (manager) manager->FindNsrItem(record->GetNSRID(), investor.ClearAndGetAddressOf());
    if (investor) return {investor->GetXM(), investor->GetZJLXDM(), investor->GetZJHM()};
    return {};
}

} // namespace scjy
