// Payment results (J147): the bureau's settlement state of declarations written into the
// payment items, one request at once for a single item or a short list, one batch from ten
// items on, with a result line per item for the user.
#include <string>
#include <unordered_map>
#include <vector>

#include "f_GlobalAccessIntf.h"
#include "f_KjywrInfoIntf.h"
#include "f_QOR_SCJY_TaxPayMgrImpl_Rest.h"
#include "rtl/Format.h"
#include "rtl/StrUtils.h"
#include "winapi/MessagePump.h"
#include "json/Writer.h"

using rtl::U8;
using rtl::W;

namespace {

// Asks the bureau for the payment state of declarations and writes it into the payment items.
// BuildRequest makes the J147 body, ParseResponse applies the answer to the item, and the item is
// then saved; DoGetResult joins the first two with a waiting send, while RunBatch queues the
// requests and picks up answers as they finish. Failure reasons travel in the manager's one error
// information, which saving may overwrite, so callers copy the reason before a save and put it
// back before TResultLines reads it.
constexpr char kGetTaxPaymentResult[] = "TSCJYTaxPayManager.GetTaxPaymentResult";
constexpr char kDoGetTaxPaymentResult[] = "TSCJYTaxPayManager.DoGetTaxPaymentResult";
constexpr char kBuildPayTaxResultRequest[] = "TSCJYTaxPayManager.BuildPayTaxResultRequest";
constexpr char kParsePayTaxResultResponse[] = "TSCJYTaxPayManager.ParsePayTaxResultResponse";
constexpr char kGetTaxPaymentResultsWithThread[] = "TSCJYTaxPayManager.GetTaxPaymentResultsWithThread";

constexpr char kNoResult[] = "没有返回明细状态。";
// A "data" without a readable amount (missing, empty or no number) says nothing about the
// debit: marking the item paid would hide tax still owed, so the item keeps its status.
constexpr char kNoAmount[] = "没有返回应补（退）税额，缴款状态未变更。";
// Each result line is preceded by LF CR.
constexpr char kResultLineStart[] = "\n\r";
constexpr int32_t kBatchFrom = 10;

using scjy::LogTag;

// Dispatching messages lets the progress window repaint while the work holds this thread; handlers
// of other messages can therefore run in the middle of an operation.
void Pump(IProgressView* view, int32_t position) {
    view->SetPosition(position);
    winapi::ProcessMessages();
}

bool SameTextIgnoringCase(const std::string& a, std::string_view b) {
    return rtl::AnsiSameText(a, b);
}

// Returns 0 with the body filled, or -1 with it empty when the item has no investor. The "sbxh"
// written here is also the key by which FindItemBySBXH later recognises the request, so both must
// use the same member name.
int32_t BuildRequest(TSCJYTaxPayManager& manager, ISCJYTaxPayItem* item, WideString& body) {
    return GuardedOperation(
        kBuildPayTaxResultRequest, -1,
        [&] {
            body.clear();
            com::ComPtr<ITaxNsrItem> investor = manager.FindInvestorOrReport(item, kBuildPayTaxResultRequest);
            if (!investor) return -1;
            com::ComPtr<IKjywrInfo> agent;
            GetKjywrInfo(agent);
            json::Writer writer(json::Escaping::QuoteAndBackslash);
            writer.BeginObject()
                .Member("nsrlx", "0")
                .Member("btzdwdjxh", agent->GetDJXH())
                .Member("nsrdah", investor->GetNSRDAH())
                .Member("sbxh", item->GetSBXH())
                .EndObject();
            body = W(writer.Text());
            return 0;
        },
        manager.ErrorSink());
}

// The J147 answer applied to the item (not saved).
int32_t ParseResponse(TSCJYTaxPayManager& manager, ISCJYTaxPayItem* item, const WideString& text) {
    return GuardedOperation(
        kParsePayTaxResultResponse, -1,
        [&] {
            std::optional<json::Value> answer = scjy::AnswerObject(text);
            const json::Value empty;
            const json::Value& data = answer ? (*answer)["data"] : empty;
            if (!scjy::Usable(data)) {
                manager.SetError(scjy::kBusinessCode, kNoResult);
                LogError(LogTag(kParsePayTaxResultResponse) + kNoResult);
                return -1;
            }
            const std::string ybtye = rtl::Trim(data["ybtye"].AsText());
            std::optional<rtl::Currency> parsed;
            try {
                parsed = json::ParseAmount(ybtye);
            } catch (const std::exception&) {
                parsed.reset();
            }
            if (!parsed) {
                manager.SetError(scjy::kBusinessCode, kNoAmount);
                LogError(LogTag(kParsePayTaxResultResponse) + kNoAmount);
                return -1;
            }
            // Rounded to cents as the host rounds.
            com::ComPtr<IBaseFuncs> funcs;
            GetBaseFuncs(funcs);
            const rtl::Currency amount = rtl::Currency::FromDouble(funcs->RoundTo(parsed->ToDouble(), 2));
            if (amount <= rtl::Currency()) {
                item->SetJKZT(SCJYJKZT::Paid);
                return 0;
            }
            // A sent payment waits for the debit verdict: a settlement query may say it is paid,
            // never make it payable again, which would let it be paid twice.
            const int32_t earlier = item->GetJKZT();
            const bool waiting = earlier == SCJYJKZT::AwaitingFeedback || earlier == SCJYJKZT::Undetermined;
            bool a1 = false, a3 = false;
            WideString jksj = item->GetJKSJ();
            for (const json::Value& entry : data["spList"].Items()) {
                const std::string code = entry["jsztDm"].AsText();
                a1 = a1 || SameTextIgnoringCase(code, "A1");
                a3 = a3 || SameTextIgnoringCase(code, "A3");
                const WideString jkrq = entry["jkrq"].AsWide();
                if (jkrq.empty() || rtl::AnsiSameText(U8(jkrq), "null")) continue;
                if (jksj.empty() || jkrq < jksj) jksj = jkrq;
            }
            item->SetJKSJ(jksj);
            if (!waiting)
                item->SetJKZT(a1 ? SCJYJKZT::NotPaid : a3 ? SCJYJKZT::Undetermined : SCJYJKZT::NotPaid);
            return 0;
        },
        manager.ErrorSink());
}

// Build, send and parse for one item; -1 from whichever step fails first, with the later steps not
// run. The item is changed in memory and its saving is left to the caller.
int32_t DoGetResult(TSCJYTaxPayManager& manager, ISCJYTaxPayItem* item) {
    return GuardedOperation(
        kDoGetTaxPaymentResult, -1,
        [&] {
            WideString body;
            if (BuildRequest(manager, item, body) != 0) return -1;
            WideString answer;
            if (!scjy::SendNow(manager, u"J147", body, answer, LogTag(kDoGetTaxPaymentResult) + "  "))
                return -1;
            return ParseResponse(manager, item, answer);
        },
        manager.ErrorSink());
}

// The result lines and the count of items not paid.
struct TResultLines {
    std::string text;
    // Counts failed, unpaid and undetermined items alike; GetTaxPaymentResultsWithThread derives
    // its return value from it.
    int32_t notPaid = 0;

    void Append(TSCJYTaxPayManager& manager, ISCJYTaxPayItem* item, int32_t r) {
        // The reason first: the description may overwrite the error information.
        const WideString reason = manager.ErrorText();
        const std::string who = U8(manager.GetNsrInfoStr(item));
        std::string phrase;
        if (r == -1) {
            ++notPaid;
            phrase = " 缴款失败，原因：" + U8(reason);
        } else if (item->GetJKZT() == SCJYJKZT::NotPaid) {
            ++notPaid;
            phrase = " 当前还未缴款，请先缴款后再获取反馈";
        } else if (item->GetJKZT() == SCJYJKZT::AwaitingFeedback) {
            // Still waiting for the debit verdict (our wording, as the payment check says it).
            ++notPaid;
            phrase =
                " 缴款状态为：" + U8(manager.GetJKZTMC(SCJYJKZT::AwaitingFeedback)) + ",请先获取缴款反馈。";
        } else if (item->GetJKZT() == SCJYJKZT::Undetermined) {
            ++notPaid;
            phrase = " 缴款状态为【状态不明】，需等待系统后台处理，可隔天再重新获取反馈或与主管税务机关确认缴"
                     "款结果，"
                     "尽可能避免产生滞纳金";
        } else {
            phrase = " 缴款成功。";
        }
        text += kResultLineStart + who + phrase;
    }
    // An entry that is no payment item: not known to be paid.
    void Skip(const std::string& line) {
        ++notPaid;
        text += kResultLineStart + line;
    }
};

com::ComPtr<ISCJYTaxPayItem> ItemAt(ISCJYTaxPayItems* items, int32_t i) {
    com::ComPtr<ISCJYTaxPayItem> item;
    items->GetItem(i, item.ClearAndGetAddressOf());
    return item;
}

// The first position of each declaration number among the items.
using TPositions = std::unordered_map<WideString, int32_t>;

// FindItemBySBXH: the position of the first item whose SBXH is the body's "sbxh"; -1 when
// none or when the body cannot be read.
int32_t FindItemBySBXH(const TPositions& positions, INetRequest* request) {
    WideString text;
    request->GetRequestText(text);
    std::optional<json::Value> body = scjy::AnswerObject(text);
    if (!body) return -1;
    auto it = positions.find((*body)["sbxh"].AsWide());
    return it == positions.end() ? -1 : it->second;
}

// The items whose results a run fetched, saved together once it is over (a save that fails
// leaves the stored row as it was, and the next run asks again).
using TResults = std::vector<com::ComPtr<ISCJYTaxPayItem>>;

void SaveResults(TSCJYTaxPayManager& manager, const TResults& results, IProgressView* view) {
    if (results.empty()) return;
    const int32_t code = manager.ErrorCode();
    const WideString reason = manager.ErrorText();
    scjy::TStepTransaction transaction;
    for (const auto& item : results)
        manager.SaveTaxPayItem(item.Get(), view);
    if (!transaction.Commit()) LogError(LogTag(kGetTaxPaymentResultsWithThread) + "Commit");
    manager.SetError(code, reason);
}

void RunSequential(TSCJYTaxPayManager& manager, ISCJYTaxPayItems* items, IProgressView* view,
                   TResultLines& lines, TResults& results) {
    const int32_t n = items->Count();
    for (int32_t i = 0; i < n; ++i) {
        Pump(view, 10 + (i + 1) * 90 / n);
        std::string skipped;
        com::ComPtr<ISCJYTaxPayItem> item = scjy::EntryAt<ISCJYTaxPayItem>(items, i, skipped);
        if (!item) {
            lines.Skip(skipped);
            continue;
        }
        const int32_t r = DoGetResult(manager, item.Get());
        lines.Append(manager, item.Get(), r);
        results.push_back(item);
    }
}

// The batch path; false when the batch failed (the reason in the error information).
bool RunBatch(TSCJYTaxPayManager& manager, ISCJYTaxPayItems* items, IProgressView* view, TResultLines& lines,
              TResults& results) {
    const int32_t n = items->Count();
    com::ComPtr<INetManager> net;
    GetNetManager(net);
    TNetBatchGuard batch(net.Get());
    auto copyNetError = [&] {
        com::ComPtr<IErrorInfo> error;
        net->GetLastError(error.ClearAndGetAddressOf());
        com::ComPtr<IErrorInfo> own;
        manager.GetErrorInfo(own.ClearAndGetAddressOf());
        if (error) own->Assign(error.Get());
        LogError(std::string(kGetTaxPaymentResultsWithThread) + "  " + U8(manager.ErrorText()));
    };
    TPositions positions;
    std::vector<bool> answered(n, false);
    int32_t position = 0;
    int32_t queued = 0;
    for (int32_t i = 0; i < n; ++i) {
        std::string skipped;
        com::ComPtr<ISCJYTaxPayItem> item = scjy::EntryAt<ISCJYTaxPayItem>(items, i, skipped);
        position = 10 + (i + 1) * 40 / n;
        Pump(view, position);
        if (!item) {
            lines.Skip(skipped);
            answered[i] = true;
            continue;
        }
        positions.emplace(item->GetSBXH(), i);
        WideString body;
        if (BuildRequest(manager, item.Get(), body) != 0) {
            answered[i] = true; // skipped: no request, no line, not counted
            continue;
        }
        com::ComPtr<INetRequest> request;
        net->NewRequest(u"J147", request.ClearAndGetAddressOf());
        request->SetRequestText(body);
        if (net->Enqueue(batch.Handle(), request.Get()) == -1) {
            copyNetError();
            return false;
        }
        ++queued;
    }
    try {
        while (queued > 0) {
            com::ComPtr<INetRequest> done;
            bool morePending = false;
            const int32_t verdict =
                net->GetFinished(batch.Handle(), done.ClearAndGetAddressOf(), morePending);
            if (!done) {
                manager.SetError(scjy::kUnexpectedCode, scjy::NetErrorText(net.Get()));
                return false;
            }
            --queued;
            WideString answer;
            done->GetResponseText(answer);
            if (verdict != 0) {
                if (answer.empty()) {
                    copyNetError();
                    return false;
                }
                continue;
            }
            position += 50 / n;
            Pump(view, position);
            if (answer.empty()) continue;
            const int32_t found = FindItemBySBXH(positions, done.Get());
            if (found < 0) continue;
            answered[found] = true;
            com::ComPtr<ISCJYTaxPayItem> item = ItemAt(items, found);
            const int32_t r = ParseResponse(manager, item.Get(), answer);
            lines.Append(manager, item.Get(), r);
            results.push_back(item);
        }
    } catch (const std::exception& e) {
        LogError(LogTag(kGetTaxPaymentResultsWithThread) + rtl::ExceptionMessage(e));
        manager.SetError(scjy::kUnexpectedCode, scjy::NetErrorText(net.Get()));
        return false;
    }
    // An item that the batch told nothing about is not paid as far as anyone knows: the
    // sequential path gives it a line too.
    for (int32_t i = 0; i < n; ++i) {
        if (answered[i]) continue;
        manager.SetErrorText(kNoResult);
        lines.Append(manager, ItemAt(items, i).Get(), -1);
    }
    return true;
}

} // namespace

int32_t STDCALL TSCJYTaxPayManager::GetTaxPaymentResult(ISCJYTaxPayItem* item, IProgressView* view) {
    return GuardedOperation(
        kGetTaxPaymentResult, -1,
        [&] {
            ClearError();
            if (!item) return -1;
            com::ComPtr<IProgressView> progress = EnsureProgressView(view);
            progress->Show(u"正在获取税款明细状态", 100, u"进度");
            scjy::TProgressFinish finish(progress.Get());
            Pump(progress.Get(), 20);
            const int32_t r = DoGetResult(*this, item);
            const WideString reason = ErrorText();
            const int32_t code = ErrorCode();
            // Saved whatever the outcome. Code and text are put back afterwards so that the caller
            // sees the result of the query and not that of the save.
            SaveTaxPayItem(item, progress.Get());
            SetError(code, reason);
            return r;
        },
        ErrorSink());
}

int32_t STDCALL TSCJYTaxPayManager::GetTaxPaymentResultsWithThread(ISCJYTaxPayItems* items,
                                                                   IProgressView* view) {
    return GuardedOperation(
        kGetTaxPaymentResultsWithThread, -1,
        [&] {
            ClearError();
            if (!items || items->Count() == 0) return -1;
            com::ComPtr<IProgressView> progress = EnsureProgressView(view);
            progress->Show(u"正在获取缴款反馈信息", 100, u"进度");
            scjy::TProgressFinish finish(progress.Get());
            Pump(progress.Get(), 10);
            TResultLines lines;
            const int32_t n = items->Count();
            TResults results;
            bool ran = true;
            if (n < kBatchFrom)
                RunSequential(*this, items, progress.Get(), lines, results);
            else
                ran = RunBatch(*this, items, progress.Get(), lines, results);
            SaveResults(*this, results, progress.Get());
            if (!ran) return -1;
            SetError(scjy::kBusinessCode, lines.text);
            if (lines.notPaid == 0) return 0;
            return lines.notPaid == n ? -1 : 1;
        },
        ErrorSink());
}
