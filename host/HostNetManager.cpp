/*
 * Turns a caller's request into a bureau exchange, passes it to the transport and writes the
 * answer back onto the same request. Send does this in one call; a batch splits it into Enqueue,
 * which packs and admits a request, and GetFinished, which first sends what is unsent and then
 * hands back one answer per call. Both paths share ToExchange before the transport and Deliver
 * after it. Errors end up in lastError_, which Send, OpenBatch, Enqueue and GetFinished clear as
 * they start, so a caller has to read it before the next of these calls.
 */
#include "HostNetManager.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Bureau.h"
#include "HostErrorInfo.h"
#include "HostResponseFileName.h"
#include "HostTempFolder.h"
#include "HostZip.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "rtl/WideString.h"

namespace host {
namespace fs = std::filesystem;

namespace {
// The bureau took the request, but its answer could not be read or stored.
constexpr int32_t kAnswerLost = 9999;
} // namespace
using rtl::U8;
using rtl::W;

THostNetManager::THostNetManager(bureau::EChannel channel, std::shared_ptr<bureau::ITransport> transport)
    : channel_(channel), transport_(transport ? std::move(transport) : NewDefaultBureau()) {}

THostNetManager::~THostNetManager() {
    // folder_ is still empty here when no answer brought files. Callers were given paths into this
    // folder, so a file they want to keep has to be copied out first.
    RemoveFolder(folder_);
}

// The same number can differ by channel: 5 is a failure on Json and a success on File.
bool THostNetManager::IsFailure(int32_t result) const {
    if (channel_ == bureau::EChannel::Json) return result != 0;
    return result == -1 || result == 8001 || result == 9001 || result == 9002 || result == 9999;
}

// Returns the code it records, so a caller can fail and return in one statement. Fail(8001, "")
// records the default text ending in [8001].
int32_t THostNetManager::Fail(int32_t code, const std::string& text) {
    lastError_.code = code;
    lastError_.text = text.empty() ? rtl::Format("请求失败，返回值[%d]", {code}) : text;
    return code;
}

void THostNetManager::GetLastError(IErrorInfo** error) {
    if (!error) return;
    *error = nullptr;
    try {
        // The caller gets a copy, so an error object it keeps does not change with later calls.
        // The out pointer is set last and stays null if building the copy throws.
        com::ComPtr<TErrorInfo> copy(new TErrorInfo());
        copy->SetError(lastError_.code, W(lastError_.text));
        com::SetOut(error, copy);
    } catch (...) {
    }
}

void THostNetManager::NewRequest(const WideString& code, INetRequest** request) {
    if (!request) return;
    *request = nullptr;
    try {
        com::SetOut(request, new THostNetRequest(code));
    } catch (...) {
    }
}

THostNetRequest* THostNetManager::Own(INetRequest* request) {
    if (!request) {
        Fail(-1, "请求对象为空");
        return nullptr;
    }
    // This checks the type only: a request made by another manager of this class passes too.
    auto* own = dynamic_cast<THostNetRequest*>(request);
    if (!own) Fail(-1, "请求对象不是由本服务创建的");
    return own;
}

// The body is set before the files are packed. With `lend`, a packing failure therefore comes
// after the body has moved out, and the TQueued that owns the exchange gives it back when it is
// destroyed.
bool THostNetManager::ToExchange(THostNetRequest& request, bureau::TExchange& exchange, bool lend) {
    exchange.channel = channel_;
    exchange.code = U8(request.Code());
    if (lend)
        request.LendRequestUtf8(exchange.body);
    else
        exchange.body = request.RequestUtf8();
    exchange.requestId = U8(request.RequestId());
    WideString wysbh;
    request.Params().GetWYSBHList(wysbh);
    exchange.wysbhList = U8(wysbh);
    THostNetFileItems& files = request.Files();
    for (int32_t i = 0; i < files.Count(); ++i) {
        com::ComPtr<INetFileItem> item;
        files.GetItem(i, &item);
        bureau::TPackage package;
        std::string error;
        // One item that cannot be packed stops the whole request; nothing has been sent at this
        // point.
        if (!PackFileItem(item.Get(), package, error)) {
            Fail(-1, error);
            return false;
        }
        exchange.packages.push_back(std::move(package));
    }
    return true;
}

// Throws at the first file that cannot be stored and relies on Deliver to catch it and to drop the
// items already added.
void THostNetManager::WriteResponseFiles(THostNetRequest& request, const std::vector<bureau::TFile>& files) {
    if (files.empty()) return;
    if (folder_.empty()) {
        try {
            folder_ = MakePrivateFolder(base_, "qornet");
        } catch (const rtl::Exception&) {
            throw std::runtime_error("无法创建响应文件目录");
        }
    }
    // Each exchange gets a folder of its own, so files of earlier answers stay as they were.
    fs::path dir = fs::path(folder_) / std::to_string(++exchanges_);
    // The number rises even if a write below fails, so it is not reused: after a failure in folder
    // 1, the next answer with files goes to folder 2.
    fs::create_directory(dir);
    std::set<std::string> used;
    for (size_t i = 0; i < files.size(); ++i) {
        fs::path path = dir / ResponseFileName(files[i].name, i, used);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(files[i].bytes.data(), static_cast<std::streamsize>(files[i].bytes.size()));
        out.close();
        // Tested after close, because buffered bytes may reach the disk only then and a full disk
        // would otherwise go unnoticed.
        if (!out) throw std::runtime_error("保存响应文件失败：" + path.string());
        com::ComPtr<THostNetFileItem> item(new THostNetFileItem());
        item->SetName(W(path.filename().string()));
        item->AddFile(W(path.string()));
        request.ResponseFiles().Add(item.Get());
    }
}

bool THostNetManager::Deliver(THostNetRequest& request, bureau::TReply& reply) {
    // Text and id are stored before the result is looked at, so a refused request still carries
    // the bureau's answer. An empty id leaves the request's own in place.
    request.SetResponseUtf8(std::move(reply.text));
    if (!reply.requestId.empty()) request.SetRequestId(W(reply.requestId));
    // Without this, files from an earlier send of the same request would stand beside the new
    // answer.
    request.ResponseFiles().Clear();
    // True here means that nothing of the answer was lost, not that the request succeeded; callers
    // still have to check reply.result.
    if (channel_ != bureau::EChannel::File || IsFailure(reply.result)) return true;
    try {
        std::vector<bureau::TFile> files = std::move(reply.files);
        std::string error;
        if (!reply.package.empty() && !UnpackAnswer(reply.package, files, error))
            throw std::runtime_error("解压响应文件失败：" + error);
        WriteResponseFiles(request, files);
        return true;
    } catch (const std::exception& e) {
        // The request lists all files of an answer or none, even when some were already written.
        request.ResponseFiles().Clear();
        Fail(kAnswerLost, e.what());
        return false;
    }
}

int32_t THostNetManager::Send(INetRequest* request) {
    try {
        return SendImpl(request);
    } catch (const std::exception& e) {
        return Fail(-1, e.what());
    } catch (...) {
        return Fail(-1, "");
    }
}

// -1 says the request never left the host; once the bureau has it, a failure to read or store
// its answer is the bureau's answer lost (9999): the caller must not take it as not sent.
int32_t THostNetManager::SendImpl(INetRequest* request) {
    ClearError();
    THostNetRequest* own = Own(request);
    if (!own) return -1;
    bureau::TExchange exchange;
    if (!ToExchange(*own, exchange)) return -1;
    bureau::TReply reply;
    try {
        reply = transport_->Exchange(exchange);
    } catch (const std::exception& e) {
        return Fail(kAnswerLost, std::string("未收到税务局的应答：") + e.what());
    }
    if (!Deliver(*own, reply)) return lastError_.code;
    // The return value and the recorded code may differ: result 8001 with error code 12 returns
    // 8001 and records 12.
    if (IsFailure(reply.result)) Fail(reply.error.code ? reply.error.code : reply.result, reply.error.text);
    return reply.result;
}

int32_t THostNetManager::OpenBatch() {
    try {
        ClearError();
        int32_t id = nextBatch_++;
        // Indexing inserts the empty batch. Ids start at 1 because 0 on a request means that it
        // waits in no batch.
        batches_[id];
        return id;
    } catch (...) {
        return Fail(-1, "无法创建请求批次");
    }
}

int32_t THostNetManager::Enqueue(int32_t batch, INetRequest* request) {
    try {
        return EnqueueImpl(batch, request);
    } catch (const std::exception& e) {
        return Fail(-1, e.what());
    } catch (...) {
        return Fail(-1, "");
    }
}

int32_t THostNetManager::EnqueueImpl(int32_t batchId, INetRequest* request) {
    ClearError();
    auto it = batches_.find(batchId);
    if (it == batches_.end()) return Fail(-1, rtl::Format("请求批次[%d]不存在或已关闭", {batchId}));
    TBatch& batch = it->second;
    // The code is -1, not the batch's own, because this request was never sent.
    if (batch.failed) return Fail(-1, batch.failure.text);
    THostNetRequest* own = Own(request);
    if (!own) return -1;
    // A request has room for one batch id and one lent body, so it cannot wait twice, not even in
    // the same batch.
    if (own->Batch() != 0) return Fail(-1, "该请求已在请求批次中等待");
    // Kept on the heap for a fixed address: pending points to its exchange and the request to the
    // body inside it. Erasing from the deque moves the pointers, not the entries.
    auto queued = std::make_unique<TQueued>();
    queued->request = own;
    // Waiting in the batch, the body is read from the exchange: one copy of it, not two.
    if (!ToExchange(*own, queued->exchange, true)) return -1;
    bureau::TError refusal;
    // Asked before the batch is touched, so a refusal leaves the batch as it was. The refusal's
    // code goes to lastError_ while the call returns -1.
    if (!transport_->Admit(queued->exchange, refusal)) {
        Fail(refusal.code ? refusal.code : -1, refusal.text.empty() ? "请求未被接受" : refusal.text);
        return -1;
    }
    // The sequence number is no index: after two requests are queued and one is collected, the
    // next gets 2 but stands at position 1.
    batch.pending.push_back({batch.nextSeq++, &queued->exchange});
    batch.queued.push_back(std::move(queued));
    ++batch.unsent;
    own->SetBatch(batchId);
    return 0;
}

int32_t THostNetManager::GetFinished(int32_t batch, INetRequest** request, bool& morePending) {
    morePending = false;
    if (request) *request = nullptr;
    try {
        return GetFinishedImpl(batch, request, morePending);
    } catch (const std::exception& e) {
        // GetFinishedImpl may have set this to true before it threw.
        morePending = false;
        return Fail(-1, e.what());
    } catch (...) {
        morePending = false;
        return Fail(-1, "");
    }
}

// Every pending request goes to the transport in one call; the answers wait on their requests
// to be handed back one by one.
void THostNetManager::SendBatch(TBatch& batch) {
    // The unsent requests are the tail: with 5 pending and 2 unsent, first is 3, and replies 0 and
    // 1 later go to entries 3 and 4.
    const size_t first = batch.pending.size() - batch.unsent;
    bureau::TPendingList tail;
    if (first > 0)
        tail.assign(batch.pending.begin() + static_cast<std::ptrdiff_t>(first), batch.pending.end());
    const bureau::TPendingList& unsent = first > 0 ? tail : batch.pending;
    // Reset before the call, so no way out of it can lead to the same requests being sent twice.
    batch.unsent = 0;
    std::vector<bureau::TReply> replies;
    try {
        replies = transport_->ExchangeBatch(unsent);
    } catch (const std::exception& e) {
        // The requests left the host: what became of them is the bureau's to tell.
        FailBatch(batch, {kAnswerLost, std::string("未收到税务局的应答：") + e.what()});
        return;
    }
    // Replies are matched by position alone, so a wrong count leaves no way to tell whose they
    // are.
    if (replies.size() != unsent.size()) {
        FailBatch(batch, {kAnswerLost, "未收到税务局的应答"});
        return;
    }
    for (size_t i = 0; i < replies.size(); ++i)
        batch.queued[first + i]->reply = std::move(replies[i]);
}

void THostNetManager::FailBatch(TBatch& batch, bureau::TError failure) {
    // The batch stays in the map as failed, and GetFinished repeats this error until CloseBatch.
    batch.failed = true;
    batch.failure = {failure.code ? failure.code : -1,
                     failure.text.empty() ? "请求批次执行失败" : std::move(failure.text)};
    // Frees the requests to be queued again; clearing the entries below then gives back their lent
    // bodies.
    for (auto& queued : batch.queued)
        queued->request->SetBatch(0);
    batch.queued.clear();
    batch.pending.clear();
    batch.unsent = 0;
}

int32_t THostNetManager::GetFinishedImpl(int32_t batchId, INetRequest** request, bool& morePending) {
    ClearError();
    auto it = batches_.find(batchId);
    if (it == batches_.end()) return Fail(-1, rtl::Format("请求批次[%d]不存在或已关闭", {batchId}));
    TBatch& batch = it->second;
    if (batch.failed) return Fail(batch.failure.code, batch.failure.text);
    // Returning 0 with a null request is how an empty batch differs from a delivered answer.
    if (batch.pending.empty()) return 0;
    if (batch.unsent > 0) {
        SendBatch(batch);
        if (batch.failed) return Fail(batch.failure.code, batch.failure.text);
    }

    bureau::TPick pick = transport_->Pick(batch.pending, batch.finished);
    if (pick.failed) {
        // The bureau had every request: those not handed back are answered there all the same.
        FailBatch(batch, std::move(pick.error));
        return Fail(batch.failure.code, batch.failure.text);
    }
    // An index out of range falls back to the first entry, which exists because an empty list
    // returned above.
    size_t index = pick.index < batch.pending.size() ? pick.index : 0;
    // Taken out of both lists at the same index before delivery, so they stay parallel and an
    // answer that cannot be stored is not offered again.
    std::unique_ptr<TQueued> queued = std::move(batch.queued[index]);
    batch.queued.erase(batch.queued.begin() + static_cast<std::ptrdiff_t>(index));
    batch.pending.erase(batch.pending.begin() + static_cast<std::ptrdiff_t>(index));
    queued->request->SetBatch(0);

    bureau::TReply& reply = queued->reply;
    ++batch.finished;
    morePending = !batch.pending.empty();
    bool delivered = Deliver(*queued->request, reply);
    // Set on failure as well, so the caller can tell which request the error belongs to.
    if (request) com::SetOut(request, queued->request);
    if (!delivered) return lastError_.code;
    // Unlike Send, this reports success as 0: on the File channel a result of 5 comes back as 5
    // from Send and as 0 here.
    if (!IsFailure(reply.result)) return 0;
    Fail(reply.error.code ? reply.error.code : reply.result, reply.error.text);
    return reply.result;
}

// A batch closed before it was collected is still sent; its answers are dropped.
void THostNetManager::CloseBatch(int32_t batch) {
    auto it = batches_.find(batch);
    if (it == batches_.end()) return;
    // An exception must not skip the clean-up below, or requests would stay marked as waiting in a
    // batch that is being closed.
    try {
        if (it->second.unsent > 0) SendBatch(it->second);
    } catch (...) {
    }
    for (auto& queued : it->second.queued)
        queued->request->SetBatch(0);
    batches_.erase(it);
}

std::shared_ptr<bureau::TBureau> NewDefaultBureau() {
    return std::make_shared<bureau::TBureau>();
}

// With a null pointer each manager gets a separate bureau; pass one pointer to both factories to
// share it.
com::ComPtr<THostNetManager> NewNetManager(std::shared_ptr<bureau::ITransport> transport) {
    return com::ComPtr<THostNetManager>(new THostNetManager(bureau::EChannel::Json, std::move(transport)));
}

com::ComPtr<THostNetManager> NewFileNetManager(std::shared_ptr<bureau::ITransport> transport) {
    return com::ComPtr<THostNetManager>(new THostNetManager(bureau::EChannel::File, std::move(transport)));
}

} // namespace host
