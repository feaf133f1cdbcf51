// Requests of the host's request service and the file lists they carry.
#pragma once

#include <string>
#include <vector>

#include "com/ComPtr.h"
#include "f_NetIntf.h"

namespace host {

// One name with any number of file paths. For answers, the manager makes one item per file, named
// after the file as saved.
class THostNetFileItem : public com::Implements<INetFileItem> {
public:
    // Gives the first path only, or an empty text without files; FileCount and GetFile reach the
    // others.
    void STDCALL GetFileName(WideString& path) override;
    void STDCALL SetName(const WideString& name) override { name_ = name; }
    void STDCALL AddFile(const WideString& path) override { files_.push_back(path); }
    void STDCALL GetName(WideString& name) override { name = name_; }
    int32_t STDCALL FileCount() override { return static_cast<int32_t>(files_.size()); }
    void STDCALL GetFile(int32_t index, WideString& path) override;

private:
    WideString name_;
    std::vector<WideString> files_;
};

class THostNetFileItems : public com::Implements<INetFileItems> {
public:
    int32_t STDCALL Count() override { return static_cast<int32_t>(items_.size()); }
    void STDCALL GetItem(int32_t index, INetFileItem** item) override;
    void STDCALL Add(INetFileItem* item) override;
    void STDCALL NewItem(INetFileItem** item) override;

    // Drops the list's references only; files on disk stay, and an item a caller still holds
    // remains usable.
    void Clear() { items_.clear(); }

private:
    std::vector<com::ComPtr<INetFileItem>> items_;
};

class THostNetParams : public com::Implements<INetParams> {
public:
    void STDCALL SetWYSBHList(const WideString& list) override { wysbh_ = list; }
    void STDCALL GetWYSBHList(WideString& list) override { list = wysbh_; }

private:
    WideString wysbh_;
};

class THostNetRequest : public com::Implements<INetRequest> {
public:
    explicit THostNetRequest(WideString code);

    void STDCALL GetFiles(INetFileItems** files) override;
    void STDCALL GetParams(INetParams** params) override;
    void STDCALL GetResponseFiles(INetFileItems** files) override;
    void STDCALL GetResponseText(WideString& text) override;
    void STDCALL GetRequestText(WideString& text) override;
    void STDCALL SetRequestText(const WideString& text) override;
    void STDCALL GetRequestId(WideString& id) override { id = requestId_; }
    void STDCALL SetRequestId(const WideString& id) override { requestId_ = id; }
    void STDCALL GetCode(WideString& code) override { code = code_; }
    void STDCALL SetRequestUtf8(const std::string& text) override;
    void STDCALL GetResponseUtf8(std::string& text) override;

    // The manager's side.
    const WideString& Code() const { return code_; }
    // The body as UTF-8, converted when it was given as UTF-16.
    std::string RequestUtf8() const;
    // While the request waits in a batch its UTF-8 body lives in the batch's exchange: moved
    // there rather than copied, read there, and handed back when the batch lets it go. A body
    // set meanwhile is the request's own again and is kept.
    void LendRequestUtf8(std::string& to);
    void ReturnRequestUtf8(std::string& from);
    const WideString& RequestId() const { return requestId_; }
    THostNetFileItems& Files() { return *files_; }
    THostNetFileItems& ResponseFiles() { return *responseFiles_; }
    THostNetParams& Params() { return *params_; }
    // The answer as it came (UTF-8); converted only for a caller that reads UTF-16.
    void SetResponseUtf8(std::string text) { responseText_ = std::move(text); }
    // The batch the request waits in; 0 when it waits in none.
    int32_t Batch() const { return batch_; }
    void SetBatch(int32_t batch) { batch_ = batch; }

private:
    WideString code_, requestText_, requestId_;
    // The body in the form it was given: one of the two is set.
    std::string requestUtf8_;
    bool requestIsUtf8_ = false;
    const std::string* lent_ = nullptr;
    std::string responseText_;
    // Created in the constructor and never replaced, so the reference accessors can dereference
    // them without a check.
    com::ComPtr<THostNetFileItems> files_, responseFiles_;
    com::ComPtr<THostNetParams> params_;
    int32_t batch_ = 0;
};

} // namespace host
