// Payment by tripartite agreement: J100 requests through one batch of the request service,
// then J101 feedback through another, each answer mapped onto its item and saved.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "f_CodeDictIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_QOR_SCJY_TaxPayItemImpl.h"
#include "f_QOR_SCJY_TaxPayMgrImpl.h"
#include "f_QOR_SCJY_TaxPayMgrImpl_Rest.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/Format.h"
#include "winapi/MessagePump.h"
#include "json/Value.h"
#include "json/Writer.h"

using rtl::U8;
using rtl::W;

namespace {

constexpr char kPayTax_SFXY[] = "TSCJYTaxPayManager.PayTax_SFXY";
constexpr char kFeedBack_SFXY[] = "TSCJYTaxPayManager.FeedBack_SFXY";
constexpr char kDoPayTax_SFXY[] = "TSCJYTaxPayManager.DoPayTax_SFXY";
constexpr char kParseFeedback[] = "TSCJYTaxPayManager.ParseSFXYFeedbackResponse";
constexpr char kGetNsrInfoStr[] = "TSCJYTaxPayManager.GetNsrInfoStr";

constexpr char kNoPayResult[] = "没有返回缴款结果。";
// Worded for the user when an answer says nothing about the debit: the item waits for
// feedback, since marking it failed would let a debited payment be paid again.
constexpr char kFetchAgain[] = "请稍后再次点击【获取反馈】获取。";
// A debit result code that is none of the bureau's verdicts (our wording).
constexpr char kUnknownResult[] = "未返回明确的扣款结果[%s]。";
// When the request service hands back nothing while requests are outstanding and says no more.
constexpr char kNoFinishedRequest[] = "请求服务未返回请求结果。";

using scjy::LogTag;
using scjy::NetErrorText;
using scjy::TStepTransaction;

// The answer as a JSON object, or nothing when it is none.
std::optional<json::Value> AnswerOf(INetRequest* request) {
    WideString text;
    request->GetResponseText(text);
    return scjy::AnswerObject(text);
}

using scjy::TPayState;

// The requests of one batch still to be collected, and the progress of the collection:
// the bar grows by Trunc(50 / n) per answer from where the queueing left it.
class TBatchRun {
public:
    TBatchRun(INetManager* net, IProgressView* progress, int32_t itemCount)
        : net_(net), progress_(progress), guard_(net), step_(50 / itemCount) {}

    int32_t Handle() const { return guard_.Handle(); }
    void Queued(const com::ComPtr<ISCJYTaxPayItem>& item) {
        ++outstanding_;
        queued_.push_back(item);
    }
    bool Outstanding() const { return outstanding_ > 0; }
    // The items in the order their requests were queued.
    const std::vector<com::ComPtr<ISCJYTaxPayItem>>& QueuedItems() const { return queued_; }

    // The next finished request with the batch's verdict; nil when the service gave none
    // although requests are outstanding.
    com::ComPtr<INetRequest> Next(int32_t& verdict) {
        position_ += step_;
        progress_->SetPosition(position_);
        winapi::ProcessMessages();
        com::ComPtr<INetRequest> request;
        bool morePending = false;
        verdict = net_->GetFinished(guard_.Handle(), request.ClearAndGetAddressOf(), morePending);
        if (request) --outstanding_;
        return request;
    }

private:
    INetManager* net_;
    IProgressView* progress_;
    TNetBatchGuard guard_;
    int32_t step_;
    int32_t position_ = 20;
    int32_t outstanding_ = 0;
    std::vector<com::ComPtr<ISCJYTaxPayItem>> queued_;
};

// Per-item lines, each followed by CR LF, and whether the request service failed on the way.
struct TRunLines {
    std::string text;
    bool serviceFailed = false;

    void Add(const std::string& line) { text += line + scjy::kLineEnd; }
    // The service's own words when it gave any.
    void AddServiceFailure(const std::string& reason, const std::string& fallback) {
        serviceFailed = true;
        Add(reason.empty() ? fallback : reason);
    }
};

// A run that the request service cut short keeps the lines gathered so far, under the
// code of a service failure; otherwise any line makes the business result.
int32_t FinishRun(TSCJYTaxPayManager& manager, const TRunLines& lines) {
    if (lines.serviceFailed) {
        manager.SetError(scjy::kUnexpectedCode, lines.text);
        return -1;
    }
    if (lines.text.empty()) return 0;
    manager.SetError(scjy::kBusinessCode, lines.text);
    return -1;
}

// One finished J101 request mapped onto its item (found by the caller): 0 paid, 1 not yet
// finished, 6 undetermined, -1 failed.
int32_t MapFeedback(TSCJYTaxPayManager& manager, ISCJYTaxPayItem* item, INetRequest* request) {
    std::optional<json::Value> answer = AnswerOf(request);
    if (!answer) {
        // No readable answer is no verdict on the debit: the item keeps waiting.
        const std::string text = std::string(kNoPayResult) + kFetchAgain;
        manager.SetError(scjy::kBusinessCode, text);
        LogError(LogTag(kParseFeedback) + text + "（LResponse = nil）");
        return 1;
    }
    const std::string errorCode = (*answer)["errorCode"].AsText();
    const WideString errorMessage = (*answer)["errorMessage"].AsWide();
    if (errorCode == "10042") {
        manager.SetError(scjy::kBusinessCode, errorMessage);
        LogError(LogTag(kParseFeedback) + U8(errorMessage));
        return 1;
    }
    if (errorCode == "10043") {
        manager.MarkPayFailed(item, errorMessage);
        manager.SetError(scjy::kBusinessCode, errorMessage);
        LogError(LogTag(kParseFeedback) + U8(errorMessage));
        return -1;
    }
    // Only a refusal of the serial number (above) or a debit verdict changes the status: an
    // answer without one (a busy gateway, "{}", no usable data, a code we do not know) leaves
    // the item waiting, since marking it failed would let a debited payment be paid again.
    auto noVerdict = [&](const std::string& reason, const char* logged) {
        const std::string text = reason + kFetchAgain;
        manager.SetError(scjy::kBusinessCode, text);
        LogError(LogTag(kParseFeedback) + text + logged);
        return 1;
    };
    const json::Value& data = (*answer)["data"];
    if (!data.IsArray() || data.Count() == 0)
        return noVerdict(errorMessage.empty() ? std::string(kNoPayResult) : U8(errorMessage), "（data = '）");
    const json::Value& first = data[0];
    const std::string code = first["code"].AsText();
    if (code != "SUCCESS" && code != "FAIL" && code != "ZTBM")
        return noVerdict(rtl::Format(kUnknownResult, {code}), "");
    item->SetJKFKXX(first["message"].AsWide());
    if (code == "SUCCESS") {
        item->SetJKZT(SCJYJKZT::Paid);
        item->SetJKSJ(W(rtl::FormatDateTime("yyyy-mm-dd", rtl::Date())));
        return 0;
    }
    if (code == "ZTBM") {
        item->SetJKZT(SCJYJKZT::Undetermined);
        return 6;
    }
    item->SetJKZT(SCJYJKZT::Failed);
    manager.SetError(scjy::kBusinessCode, item->GetJKFKXX());
    return -1;
}

// The items of a run by the identifiers of their requests, so that each finished request
// finds its item at once. Our identifiers are ASCII; the key is their upper-case form, the
// first item of a key wins, and any other identifier is left to FindItemByRequestId.
// Answers mostly come back in the order their requests were queued: the next queued item is
// tried first, and the table of every item is built at the first answer that is not that
// one. A queued item's identifier is new to this run, so no other item holds it.
class TRequestIndex {
public:
    TRequestIndex(TSCJYTaxPayManager& manager, ISCJYTaxPayItems* items,
                  const std::vector<com::ComPtr<ISCJYTaxPayItem>>& queued)
        : manager_(manager), items_(items), queued_(queued) {}

    com::ComPtr<ISCJYTaxPayItem> Find(INetRequest* request) {
        WideString id, key;
        request->GetRequestId(id);
        if (!Key(id, key)) return manager_.FindItemByRequestId(items_, request);
        if (!built_ && next_ < queued_.size()) {
            const com::ComPtr<ISCJYTaxPayItem>& item = queued_[next_];
            WideString own;
            if (Key(item->GetRequestId(), own) && own == key) {
                ++next_;
                return item;
            }
        }
        Build();
        auto it = byId_.find(key);
        return it == byId_.end() ? nullptr : it->second;
    }

private:
    void Build() {
        if (built_) return;
        built_ = true;
        for (int32_t i = 0; i < items_->Count(); ++i) {
            com::ComPtr<ISCJYTaxPayItem> item;
            items_->GetItem(i, item.ClearAndGetAddressOf());
            WideString key;
            if (item && Key(item->GetRequestId(), key)) byId_.emplace(std::move(key), item);
        }
    }

    static bool Key(const WideString& id, WideString& key) {
        key = id;
        for (char16_t& c : key) {
            if (c == 0 || c > 0x7F) return false;
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        }
        return true;
    }

    TSCJYTaxPayManager& manager_;
    ISCJYTaxPayItems* items_;
    const std::vector<com::ComPtr<ISCJYTaxPayItem>>& queued_;
    size_t next_ = 0;
    bool built_ = false;
    std::unordered_map<WideString, com::ComPtr<ISCJYTaxPayItem>> byId_;
};

// What the steps of one run share: the host's services, the progress view, the batch of
// requests and the lines gathered for the user.
struct TRun {
    TRun(TSCJYTaxPayManager& owner, ISCJYTaxPayItems* runItems, com::ComPtr<IProgressView>& view,
         com::ComPtr<INetManager>& netManager, com::ComPtr<IBaseFuncs>& baseFuncs)
        : manager(owner), items(runItems), progress(view), net(netManager), funcs(baseFuncs),
          count(runItems->Count()), batch(netManager.Get(), view.Get(), count) {}

    TSCJYTaxPayManager& manager;
    ISCJYTaxPayItems* items;
    com::ComPtr<IProgressView>& progress;
    com::ComPtr<INetManager>& net;
    com::ComPtr<IBaseFuncs>& funcs;
    const int32_t count;
    TBatchRun batch;
    TRunLines lines;
};

using TQueueStep = std::function<bool(const com::ComPtr<ISCJYTaxPayItem>&)>;
using TAnswerStep = std::function<void(ISCJYTaxPayItem*, INetRequest*, int32_t verdict)>;

// Queues the request of each item in turn; the step returns false when the request service
// refused one, and queueing stops there. A nil or foreign entry is skipped with a line.
void QueueRequests(TRun& run, const TQueueStep& queue) {
    for (int32_t i = 0; i < run.count; ++i) {
        std::string skipped;
        com::ComPtr<ISCJYTaxPayItem> item = scjy::EntryAt<ISCJYTaxPayItem>(run.items, i, skipped);
        run.progress->SetPosition(20);
        winapi::ProcessMessages();
        if (!item) {
            run.lines.Add(skipped);
            continue;
        }
        if (!queue(item)) return;
    }
}

// Queues the request under its identifier, kept on its item too: false when the request
// service refuses it.
bool EnqueueIdentified(TRun& run, const com::ComPtr<ISCJYTaxPayItem>& item, INetRequest* request) {
    WideString id;
    request->GetRequestId(id);
    item->SetRequestId(id);
    if (run.net->Enqueue(run.batch.Handle(), request) == -1) return false;
    run.batch.Queued(item);
    return true;
}

// Gives the request a fresh identifier and queues it.
bool Enqueue(TRun& run, const com::ComPtr<ISCJYTaxPayItem>& item, INetRequest* request) {
    request->SetRequestId(run.funcs->NewID());
    return EnqueueIdentified(run, item, request);
}

// Hands each finished request with its item to the step until none is outstanding. The
// service handing back nothing, or failing, ends the collection with its reason.
void CollectAnswers(TRun& run, std::string_view operation, const TAnswerStep& act) {
    try {
        TRequestIndex index(run.manager, run.items, run.batch.QueuedItems());
        while (run.batch.Outstanding()) {
            int32_t verdict = 0;
            com::ComPtr<INetRequest> done = run.batch.Next(verdict);
            if (!done) {
                const std::string reason = U8(NetErrorText(run.net.Get()));
                LogError(std::string(operation) + " " + reason);
                run.lines.AddServiceFailure(reason, kNoFinishedRequest);
                return;
            }
            com::ComPtr<ISCJYTaxPayItem> item = index.Find(done.Get());
            if (item) act(item.Get(), done.Get(), verdict);
        }
    } catch (const std::exception& e) {
        const std::string text = LogTag(operation) + rtl::ExceptionMessage(e);
        LogError(text);
        run.lines.AddServiceFailure(U8(NetErrorText(run.net.Get())), text);
    }
}

// Saves a payment item; a failure becomes a line (the reason read before the description).
bool SavePayItem(TRun& run, ISCJYTaxPayItem* item) {
    if (run.manager.SaveTaxPayItem(item, run.progress.Get()) == 0) return true;
    const WideString reason = run.manager.ErrorText();
    run.lines.Add(
        rtl::Format("%s 保存缴款信息失败，失败原因[%s]", {run.manager.GetNsrInfoStr(item), reason}));
    return false;
}

// An item claimed for payment: the state its row held before the claim, the claimed state and
// its request, queued once every claim of the batch is stored.
struct TClaimedItem {
    com::ComPtr<ISCJYTaxPayItem> item;
    std::optional<TPayState> stored;
    TPayState earlier;
    TPayState sent;
    com::ComPtr<INetRequest> request;
};

// The item's J100 body is built under a new serial number and the item claimed in the payment
// table (sent, awaiting feedback). An item that is not claimed goes back to the state of its
// stored row, and that row is left as it was.
void ClaimPayItem(TRun& run, const com::ComPtr<ISCJYTaxPayItem>& item, std::vector<TClaimedItem>& claimed) {
    TSCJYTaxPayManager& manager = run.manager;
    const std::optional<TPayState> stored = scjy::StoredPayState(item.Get());
    // The view sets the channel before its check; the row may still hold another.
    const TPayState earlier = stored.value_or(TPayState::Of(item.Get()));
    const TPayState sent{SCJYJKLX::Agreement, SCJYJKZT::AwaitingFeedback, run.funcs->NewID()};
    sent.RestoreTo(item.Get());
    const std::string body = manager.DoPayTax_SFXY(item.Get());
    if (body.empty()) {
        run.lines.Add(U8(manager.ErrorText()));
        earlier.RestoreTo(item.Get());
        return;
    }
    std::string error;
    switch (manager.ClaimTaxPayItem(item.Get(), stored, sent, error)) {
    case scjy::EClaim::Claimed:
        break;
    case scjy::EClaim::Lost:
        earlier.RestoreTo(item.Get());
        run.lines.Add(rtl::Format(scjy::kPaidElsewhere, {manager.GetNsrInfoStr(item.Get())}));
        return;
    case scjy::EClaim::Failed:
        earlier.RestoreTo(item.Get());
        manager.SetError(scjy::kDatabaseCode, scjy::kDatabaseFailText);
        run.lines.Add(rtl::Format("%s 保存缴款信息失败，失败原因[%s]",
                                  {manager.GetNsrInfoStr(item.Get()), std::string(scjy::kDatabaseFailText)}));
        return;
    }
    com::ComPtr<INetRequest> request;
    run.net->NewRequest(u"J100", request.ClearAndGetAddressOf());
    request->SetRequestUtf8(body);
    request->SetRequestId(run.funcs->NewID());
    claimed.push_back({item, stored, earlier, sent, std::move(request)});
}

// The claims from `from` on never left the host: their rows go back to what they held before
// the claim, in one commit. A row that cannot be put back stays waiting under a serial number
// the bureau never saw; its feedback then makes it payable again.
void PutBackClaims(TRun& run, const std::vector<TClaimedItem>& claimed, size_t from) {
    if (from >= claimed.size()) return;
    std::vector<size_t> back;
    TStepTransaction transaction;
    for (size_t i = from; i < claimed.size(); ++i) {
        const TClaimedItem& c = claimed[i];
        std::string error;
        if (run.manager.ClaimTaxPayItem(c.item.Get(), c.sent, c.earlier, error) == scjy::EClaim::Claimed)
            back.push_back(i);
    }
    if (transaction.Commit()) return;
    LogError(LogTag(kPayTax_SFXY) + "Commit");
    for (size_t i : back) {
        claimed[i].sent.RestoreTo(claimed[i].item.Get());
        scjy::RememberStoredPayState(claimed[i].item.Get());
    }
}

// The requests of the stored claims queued in turn. A refusal stops the queueing there: that
// item is not paid and saved so, and the claims after it are put back.
void QueuePayRequests(TRun& run, const std::vector<TClaimedItem>& claimed) {
    for (size_t i = 0; i < claimed.size(); ++i) {
        ISCJYTaxPayItem* item = claimed[i].item.Get();
        if (EnqueueIdentified(run, claimed[i].item, claimed[i].request.Get())) continue;
        const WideString reason = NetErrorText(run.net.Get());
        const std::string line =
            rtl::Format("%s 发送缴款请求失败，失败原因为[%s]。", {run.manager.GetNsrInfoStr(item), reason});
        run.lines.Add(line);
        run.lines.serviceFailed = true;
        LogError(LogTag(kPayTax_SFXY) + " " + line);
        item->SetJKLX(SCJYJKLX::None);
        item->SetJKZT(SCJYJKZT::NotPaid);
        SavePayItem(run, item);
        PutBackClaims(run, claimed, i + 1);
        // What was queued before the refusal goes out all the same: collect it.
        return;
    }
}

// The claims of the batch were rolled back: every item goes back to the state of its row.
// Nothing was queued, so nothing is sent.
void ClaimsNotStored(TRun& run, const std::vector<TClaimedItem>& claimed) {
    LogError(LogTag(kPayTax_SFXY) + "Commit");
    run.manager.SetError(scjy::kDatabaseCode, scjy::kDatabaseFailText);
    for (const TClaimedItem& c : claimed) {
        c.earlier.RestoreTo(c.item.Get());
        scjy::RestoreStoredPayState(c.item.Get(), c.stored);
        run.lines.Add(
            rtl::Format("%s 保存缴款信息失败，失败原因[%s]",
                        {run.manager.GetNsrInfoStr(c.item.Get()), std::string(scjy::kDatabaseFailText)}));
    }
}

// The saves of one collection, made together once it is over: the database is not held while
// the bureau answers, and the verdicts reach the disk in one commit. A line of a save that
// failed goes right after the line of its item. When the commit fails, every item goes back to
// the state it held before its answer (its row still waits) and is asked again later.
class TCollectedSaves {
public:
    // After the item's line, with the state it held before its answer.
    void Add(TRun& run, ISCJYTaxPayItem* item, const TPayState& before) {
        pending_.push_back({item, before, run.lines.text.size()});
    }

    void Store(TRun& run) {
        if (pending_.empty()) return;
        std::vector<std::pair<size_t, std::string>> failures;
        std::vector<bool> saved(pending_.size(), false);
        TStepTransaction transaction;
        for (size_t i = 0; i < pending_.size(); ++i) {
            ISCJYTaxPayItem* item = pending_[i].item.Get();
            saved[i] = run.manager.SaveTaxPayItem(item, run.progress.Get()) == 0;
            // The reason first: the description may overwrite the error information.
            if (!saved[i])
                failures.push_back({pending_[i].at, SaveFailedLine(run, item, run.manager.ErrorText())});
        }
        if (!transaction.Commit()) {
            LogError(LogTag("TSCJYTaxPayManager.SaveTaxPayItem") + "Commit");
            run.manager.SetError(scjy::kDatabaseCode, scjy::kDatabaseFailText);
            for (size_t i = 0; i < pending_.size(); ++i) {
                if (!saved[i]) continue;
                ISCJYTaxPayItem* item = pending_[i].item.Get();
                pending_[i].before.RestoreTo(item);
                scjy::RememberStoredPayState(item);
                failures.push_back(
                    {pending_[i].at, SaveFailedLine(run, item, WideString(W(scjy::kDatabaseFailText)))});
            }
        }
        std::stable_sort(failures.begin(), failures.end(),
                         [](const auto& x, const auto& y) { return x.first > y.first; });
        for (const auto& [at, line] : failures)
            run.lines.text.insert(at, line + scjy::kLineEnd);
    }

private:
    static std::string SaveFailedLine(TRun& run, ISCJYTaxPayItem* item, const WideString& reason) {
        return rtl::Format("%s 保存缴款信息失败，失败原因[%s]", {run.manager.GetNsrInfoStr(item), reason});
    }
    struct TPending {
        com::ComPtr<ISCJYTaxPayItem> item;
        TPayState before;
        size_t at;
    };
    std::vector<TPending> pending_;
};

// A J100 answer: accepted, the item waits for feedback; refused, it is not paid and the line
// gives the service's reason.
void ActOnPayAnswer(TRun& run, TCollectedSaves& saves, ISCJYTaxPayItem* item, INetRequest* done,
                    int32_t verdict) {
    TSCJYTaxPayManager& manager = run.manager;
    if (verdict == 0) {
        run.lines.Add(rtl::Format("%s 缴款请求发送成功，请稍后点击【获取反馈】按钮获取获取反馈。",
                                  {manager.GetNsrInfoStr(item)}));
        return;
    }
    std::optional<json::Value> answer = AnswerOf(done);
    const WideString message = answer ? (*answer)["errorMessage"].AsWide() : WideString();
    const std::string line =
        rtl::Format("%s 发送缴款请求失败，失败原因为[%s]。", {manager.GetNsrInfoStr(item), message});
    run.lines.Add(line);
    // The line just added: the whole text again would grow the log with the square of the batch.
    LogError(LogTag(kPayTax_SFXY) + " " + line);
    const TPayState before = TPayState::Of(item);
    item->SetJKLX(SCJYJKLX::None);
    item->SetJKZT(SCJYJKZT::NotPaid);
    saves.Add(run, item, before);
}

// The J101 request of the item queued.
bool QueueFeedbackRequest(TRun& run, const com::ComPtr<ISCJYTaxPayItem>& item) {
    com::ComPtr<INetRequest> request;
    run.net->NewRequest(u"J101", request.ClearAndGetAddressOf());
    request->SetRequestUtf8(run.manager.BuildFeedbackRequest(item.Get()));
    if (Enqueue(run, item, request.Get())) return true;
    // A local refusal says nothing about the debit: the item keeps waiting for feedback
    // rather than being marked failed.
    const WideString reason = NetErrorText(run.net.Get());
    const std::string line = rtl::Format("%s 获取缴款反馈失败，失败原因为[%s]。",
                                         {run.manager.GetNsrInfoStr(item.Get()), reason}) +
                             kFetchAgain;
    run.lines.Add(line);
    run.lines.serviceFailed = true;
    LogError(LogTag(kFeedBack_SFXY) + " " + line);
    return false;
}

// The outcomes of a feedback run, for its summary.
struct TFeedbackTally {
    int32_t paid = 0;
    int32_t undetermined = 0;
    int32_t unfinished = 0;
};

// A J101 answer mapped onto its item, told in a line, and the item saved.
void ActOnFeedbackAnswer(TRun& run, TFeedbackTally& tally, TCollectedSaves& saves, ISCJYTaxPayItem* item,
                         INetRequest* done) {
    TSCJYTaxPayManager& manager = run.manager;
    const TPayState before = TPayState::Of(item);
    // ParseSFXYFeedbackResponse, with the item already found.
    const int32_t r = GuardedOperation(
        kParseFeedback, -1, [&] { return MapFeedback(manager, item, done); }, manager.ErrorSink());
    // The reason first: the description may overwrite the error information.
    const WideString reason = manager.ErrorText();
    const WideString who = manager.GetNsrInfoStr(item);
    switch (r) {
    case 0:
        ++tally.paid;
        run.lines.Add(rtl::Format("%s 缴款成功。", {who}));
        break;
    case 1:
        ++tally.unfinished;
        run.lines.Add(rtl::Format("%s 缴款未完成，原因为[%s]", {who, reason}));
        break;
    case 6:
        ++tally.undetermined;
        run.lines.Add(rtl::Format("%s 暂无法获取到明确缴款状态，请隔天再次点击【获取反馈】获取。", {who}));
        break;
    default:
        run.lines.Add(rtl::Format("%s 缴款失败，失败原因为[%s]", {who, reason}));
        break;
    }
    // A result that could not be stored is asked again by the next feedback.
    saves.Add(run, item, before);
}

} // namespace

com::ComPtr<ITaxNsrItem> TSCJYTaxPayManager::FindInvestorOrReport(ISCJYTaxPayItem* item,
                                                                  std::string_view name) {
    const WideString nsrid = item->GetNSRID();
    com::ComPtr<ITaxNsrItem> investor = FindInvestor(nsrid);
    if (investor) return investor;
    const std::string text = "在纳税人信息找不到投资人。" + rtl::Format("NSRID:%s", {nsrid});
    SetError(scjy::kBusinessCode, text);
    LogError(LogTag(name) + text);
    return nullptr;
}

WideString TSCJYTaxPayManager::GetNsrInfoStr(ISCJYTaxPayItem* item) {
    com::ComPtr<ITaxNsrItem> investor = FindInvestorOrReport(item, kGetNsrInfoStr);
    if (!investor) return {};
    com::ComPtr<IZZLXCodeDict> idTypes;
    GetZZLXCodeDict(idTypes);
    return rtl::FormatW(u"%s[%s：%s]",
                        {item->GetXM(), idTypes->GetMCByDM(investor->GetZJLXDM()), investor->GetZJHM()});
}

com::ComPtr<ISCJYTaxPayItem> TSCJYTaxPayManager::FindItemByRequestId(ISCJYTaxPayItems* items,
                                                                     INetRequest* request) {
    if (!items || !request) return nullptr;
    WideString id;
    request->GetRequestId(id);
    for (int32_t i = 0; i < items->Count(); ++i) {
        com::ComPtr<ISCJYTaxPayItem> item;
        items->GetItem(i, item.ClearAndGetAddressOf());
        if (item && scjy::SameKeyText(item->GetRequestId(), id)) return item;
    }
    return nullptr;
}

void TSCJYTaxPayManager::MarkPayFailed(ISCJYTaxPayItem* item, const WideString& text) {
    item->SetJKLX(SCJYJKLX::None);
    item->SetJKZT(SCJYJKZT::Failed);
    item->SetJKFKXX(text);
}

std::string TSCJYTaxPayManager::DoPayTax_SFXY(ISCJYTaxPayItem* item) {
    // Guarded, so that a body that cannot be built sends nothing and the caller puts the
    // item back, instead of ending the whole payment with the item left as sent.
    return GuardedOperation(
        kDoPayTax_SFXY, std::string(),
        [&]() -> std::string {
            com::ComPtr<ITaxNsrItem> investor = FindInvestorOrReport(item, kDoPayTax_SFXY);
            if (!investor) return {};
            com::ComPtr<ISCJYSFXYItems> agreements;
            item->GetSCJYSFXYItems(agreements.ClearAndGetAddressOf());
            com::ComPtr<ISCJYSFXYItem> agreement;
            if (agreements)
                agreements->FindBySFXYDJUUID(item->GetSFXYDJUUID(), agreement.ClearAndGetAddressOf());
            if (!agreement) {
                const WideString uuid = item->GetSFXYDJUUID();
                const std::string text =
                    rtl::Format("%s 找不到对应的三方协议[%s]。", {GetNsrInfoStr(item), uuid});
                SetError(scjy::kBusinessCode, text);
                LogError(LogTag(kDoPayTax_SFXY) + text);
                return {};
            }
            com::ComPtr<ISCJYQSXXItem> arrears;
            item->GetSCJYQSXXItem(arrears.ClearAndGetAddressOf());
            com::ComPtr<IBaseFuncs> funcs;
            GetBaseFuncs(funcs);

            json::Writer body;
            body.BeginObject()
                .Member("yblsh", item->GetYBLSH())
                .Member("requestId", funcs->NewID())
                .Member("nsrdah", investor->GetNSRDAH())
                .Member("jyqdDm", "13");
            body.Key("sfxyInfoDTO")
                .BeginObject()
                .Member("djxh", agreement->GetDJXH())
                .Member("skssswjgdm", agreement->GetSKSSSWJGDM())
                .Member("sfxyh", agreement->GetSFXYH())
                .Member("yhhbdm", agreement->GetYHHBDM())
                .Member("yhyywddm", agreement->GetYHYYWDDM())
                .Member("xzqhszdm", agreement->GetXZQHSZDM())
                .Member("qsyhhh", agreement->GetQSYHHH())
                .Member("khyhhh", agreement->GetKHYHHH())
                .Member("jkzh", agreement->GetJKZH())
                .Member("jkzhmc", agreement->GetJKZHMC())
                .Member("sfxyztdm", agreement->GetSFXYZTDM())
                .Member("sfxyyzxx", agreement->GetSFXYYZXX())
                .Member("sfxyyztgrq", agreement->GetSFXYYZTGRQ())
                .Member("pkbz", agreement->GetPKBZ())
                .EndObject();
            body.Key("kpSkDTOs").BeginArray().BeginObject().Member("sbxh", item->GetSBXH());
            body.Member("ybtskxh", arrears->GetYBTSKXH());
            body.Key("sjje").Amount(arrears->GetYBTYE());
            body.Key("znj").Amount(arrears->GetZNJ());
            body.Member("skssswjgDm", agreement->GetSKSSSWJGDM()).Member("version", arrears->GetVERSION());
            body.EndObject().EndArray().EndObject();
            return body.Text();
        },
        ErrorSink());
}

std::string TSCJYTaxPayManager::BuildFeedbackRequest(ISCJYTaxPayItem* item) {
    json::Writer body;
    body.BeginObject().Member("yblsh", item->GetYBLSH()).EndObject();
    return body.Text();
}

int32_t TSCJYTaxPayManager::PayTax_SFXY(ISCJYTaxPayItems* items, IProgressView* view) {
    return GuardedOperation(
        kPayTax_SFXY, -1,
        [&] {
            ClearError();
            if (!items || items->Count() == 0) return -1;
            com::ComPtr<IProgressView> progress = EnsureProgressView(view);
            progress->Show(u"正在发送缴款请求", 100, u"进度");
            scjy::TProgressFinish finish(progress.Get());
            com::ComPtr<ICAManager> certificates;
            GetCAManager(certificates);
            certificates->SetState(1);
            com::ComPtr<INetManager> net;
            GetNetManager(net);
            com::ComPtr<IBaseFuncs> funcs;
            GetBaseFuncs(funcs);

            TRun run(*this, items, progress, net, funcs);
            // The claims of the batch are stored together before any of its requests is queued:
            // the request service sends a batch when it is collected or closed, and nothing may
            // leave before its claim is durable.
            std::vector<TClaimedItem> claimed;
            claimed.reserve(static_cast<size_t>(run.count));
            {
                TStepTransaction claims;
                QueueRequests(run, [&](const com::ComPtr<ISCJYTaxPayItem>& item) {
                    ClaimPayItem(run, item, claimed);
                    return true;
                });
                if (!claims.Commit()) {
                    ClaimsNotStored(run, claimed);
                    return FinishRun(*this, run.lines);
                }
            }
            QueuePayRequests(run, claimed);
            // A crash before this collection's writes are stored leaves its items waiting.
            TCollectedSaves saves;
            CollectAnswers(run, kPayTax_SFXY, [&](ISCJYTaxPayItem* item, INetRequest* done, int32_t verdict) {
                ActOnPayAnswer(run, saves, item, done, verdict);
            });
            saves.Store(run);
            return FinishRun(*this, run.lines);
        },
        ErrorSink());
}

int32_t TSCJYTaxPayManager::FeedBack_SFXY(ISCJYTaxPayItems* items, IProgressView* view) {
    return GuardedOperation(
        kFeedBack_SFXY, -1,
        [&] {
            ClearError();
            if (!items || items->Count() == 0) return -1;
            com::ComPtr<IProgressView> progress = EnsureProgressView(view);
            progress->Show(u"正在获取缴款反馈信息", 100, u"进度");
            scjy::TProgressFinish finish(progress.Get());
            progress->SetPosition(20);
            winapi::ProcessMessages();
            com::ComPtr<INetManager> net;
            GetNetManager(net);
            com::ComPtr<IBaseFuncs> funcs;
            GetBaseFuncs(funcs);

            TRun run(*this, items, progress, net, funcs);
            TFeedbackTally tally;
            QueueRequests(run, [&](const com::ComPtr<ISCJYTaxPayItem>& item) {
                return QueueFeedbackRequest(run, item);
            });
            // One durable write for the verdicts of the collection; a crash before it leaves the
            // items waiting, and the next feedback asks for them again.
            TCollectedSaves saves;
            CollectAnswers(run, kFeedBack_SFXY, [&](ISCJYTaxPayItem* item, INetRequest* done, int32_t) {
                ActOnFeedbackAnswer(run, tally, saves, item, done);
            });
            saves.Store(run);
            if (run.lines.serviceFailed) return FinishRun(*this, run.lines);
            const std::string summary = rtl::Format(
                "本次共获取%d条缴款记录反馈，其中缴款成功%d条，缴款失败%d条，状态不明%d条。具体记录如下：",
                {run.count, tally.paid, run.count - tally.paid - tally.undetermined - tally.unfinished,
                 tally.undetermined});
            SetError(scjy::kBusinessCode, summary + scjy::kLineEnd + run.lines.text);
            return 0;
        },
        ErrorSink());
}

int32_t TSCJYTaxPayManager::ParseSFXYFeedbackResponse(ISCJYTaxPayItems* items, INetRequest* request) {
    return GuardedOperation(
        kParseFeedback, -1,
        [&] {
            com::ComPtr<ISCJYTaxPayItem> item = FindItemByRequestId(items, request);
            if (!item) return -1;
            return MapFeedback(*this, item.Get(), request);
        },
        ErrorSink());
}

scjy::TProgressFinish::~TProgressFinish() {
    // Runs during unwinding too: nothing may escape a destructor.
    try {
        if (!view_) return;
        view_->SetPosition(100);
        winapi::ProcessMessages();
        view_->Close();
    } catch (...) {
    }
}
