// What the later roads of the withholding manager share: the progress window and the database
// transaction that close on every way out, one JSON exchange with the bureau, the claim of a
// batch before it is sent, and the texts the messages are made of.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "f_TaxPayG3Impl.h"
#include "f_UIIntf.h"
#include "json/Value.h"

namespace g3 {

// A progress window shown on construction and closed on every way out.
class TProgressGuard {
public:
    TProgressGuard(IProgressView* view, const WideString& caption, int32_t maximum = 100,
                   const WideString& title = u"进度");
    ~TProgressGuard();
    TProgressGuard(const TProgressGuard&) = delete;
    TProgressGuard& operator=(const TProgressGuard&) = delete;

    void Caption(const WideString& text);
    // Position, then the host window processes its pending messages.
    void Step(int32_t position);
    int32_t Position();
    IProgressView* View() const { return view_.Get(); }

private:
    com::ComPtr<IProgressView> view_;
};

// A database transaction rolled back on every way out unless End commits it.
class TDbTransaction {
public:
    TDbTransaction(); // raises when it cannot begin
    ~TDbTransaction();
    TDbTransaction(const TDbTransaction&) = delete;
    TDbTransaction& operator=(const TDbTransaction&) = delete;
    // Commits unless result is -1; answers result (raises when the commit fails).
    int32_t End(int32_t result);

private:
    com::ComPtr<IDBMechanism> db_;
    bool open_ = false;
};

// One JSON request: sent, and on a send that is not 0 the request service's last error copied
// into the manager's error information. The answer text stays readable either way.
struct TJsonExchange {
    int32_t result = -1;
    std::string answer; // UTF-8
};
TJsonExchange SendJson(TTaxPayG3Manager& manager, const WideString& code, const std::string& body);

// One file-exchange request with the file packed as its one package, sent. On a failing
// send (-1, 8001, 9001, 9002, 9999) the service's last error is copied into the manager's
// error information and the answer is -1; otherwise the send result. `sent`, when given,
// receives the send result itself (-1 as well when the package could not be made).
int32_t SendFilePackage(TTaxPayG3Manager& manager, const WideString& code, const std::string& file,
                        com::ComPtr<INetRequest>& request, int32_t* sent = nullptr);

// Claims a batch for sending to "sent, awaiting feedback" (compare and set on the stored row,
// exactly one row; an insert for a batch no row holds yet). Inside the caller's transaction.
// Invalid: the stored code is none of the debit codes, so nothing sure is known of the row.
enum class EClaim { Claimed, Lost, Invalid, Failed };
inline constexpr char kInvalidCodeText[] =
    "该报表的扣款返回代码无效，本次未发送扣款请求，请联系主管税务机关。";
// `replaced`, when given, receives the stored code the claim replaced (nullopt: it inserted
// the row).
EClaim ClaimBatch(int32_t agent, ITaxPayG3PCItem* batch, const WideString& sfxyh,
                  std::optional<WideString>* replaced = nullptr);

// "yyyy年MM月" of an income month, by the host.
WideString MonthText(const WideString& sdyf);
WideString TitleOf(const WideString& bblb);
WideString AgentDJXH();
WideString AgentNSRSBH();
WideString AgentSWJGDM();
// A name made of outside data, safe as a file name inside a folder: anything but letters,
// digits, "-" and "_" becomes "_"; never empty.
std::string SafeFileName(const std::string& text);
// A text member of a parsed answer, trimmed.
std::string Trimmed(const json::Value& object, const char* key);
// The batches of a list, in order.
std::vector<com::ComPtr<ITaxPayG3PCItem>> BatchesOf(ITaxPayG3PCItems* items);

// A levy detail merged into the batch's item of the same line number (a new one with the
// batch's WYSBH when none has it): `text` answers a member's text, nullopt when absent.
using TDetailReader = std::function<std::optional<std::string>(const char* name)>;
void MergeLevyDetail(ITaxPayG3PCItem* batch, const TDetailReader& text);

// The bureau's message for a batch that could not be named: no answer, a refusal...
inline constexpr char kNoResultText[] = "没有返回缴款结果。";

} // namespace g3
