// Helpers shared by the later roads of the payment manager (results, vouchers, card
// network, records and export): sending one request at once, reading answers, amount texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "f_QOR_SCJY_TaxPayItemIntf.h"
#include "f_QOR_SCJY_TaxPayMgrImpl.h"
#include "rtl/Currency.h"
#include "json/Value.h"

namespace scjy {

std::string LogTag(std::string_view name);

// On every way out: the progress view closed, its position left where the road put it.
class TProgressClose {
public:
    explicit TProgressClose(IProgressView* view) : view_(view) {}
    ~TProgressClose();
    TProgressClose(const TProgressClose&) = delete;
    TProgressClose& operator=(const TProgressClose&) = delete;

private:
    IProgressView* view_;
};
// The writes of one step of a batch (the claims before anything is sent, the saves of one
// collection) in one transaction, so that they reach the disk together. Without a transaction
// of its own (the caller holds one, or it cannot begin) each write stands alone.
class TStepTransaction {
public:
    TStepTransaction();
    ~TStepTransaction();
    TStepTransaction(const TStepTransaction&) = delete;
    TStepTransaction& operator=(const TStepTransaction&) = delete;
    // True when the writes of the step are stored; a failed commit is rolled back.
    bool Commit();

private:
    com::ComPtr<IDBMechanism> db_;
    bool open_ = false;
};

// The request service's last failure text.
WideString NetErrorText(INetManager* net);
// Sends one JSON request and waits. A failed send copies the request service's error into the
// manager's error information and logs `logPrefix` followed by its text.
bool SendNow(TSCJYTaxPayManager& manager, const char16_t* code, const WideString& body, WideString& answer,
             std::string_view logPrefix);
// The answer as a JSON object; nothing when it is no JSON object.
std::optional<json::Value> AnswerObject(const WideString& answer);
// A member that holds something: its text is neither empty nor "null".
bool Usable(const json::Value& value);
// The shortest decimal text of an amount: up to four decimals, no thousands separator
// (1234.5, 0, -12.3456).
std::string ShortAmountText(rtl::Currency amount);

// Who a payment record is about: from its investor record, else from the taxpayer manager's
// investor with its NSRID, else empty texts (a record without either must still be shown).
struct TRecordPerson {
    WideString xm, zjlxdm, zjhm;
};
TRecordPerson PersonOf(ISCJYJKJLCXItem* record);

} // namespace scjy
